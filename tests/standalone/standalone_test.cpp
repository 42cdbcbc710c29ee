// The standalone velkor run as a program: its command line and session file without a JACK
// server, then against a private dummy JACK server (notes in, audio out compared with
// velkor-render, auto-connection, the server going away and coming back), and its top-level
// window under Xvfb. The JACK cases skip, saying why, when jackd cannot start.
#include <gtest/gtest.h>
// After gtest, whose names Xlib's macros (None, Bool) would otherwise replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <jack/jack.h>
#include <signal.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/standalone/child_process.h"
#include "tests/standalone/jack_dummy_server.h"
#include "tests/standalone/jack_test_client.h"
#include "tests/support/temp_folder.h"
#include "tests/x11/xvfb_server.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;
using test::JackDummyServer;
using test::JackTestClient;

constexpr const char* kProgram = "Drawbar Organ Bars";

// libjack reports every refused connection on stderr; the tests say what matters themselves.
const bool kQuietJack = [] {
  jack_set_error_function([](const char*) {});
  jack_set_info_function([](const char*) {});
  return true;
}();
constexpr int kRate = 48000;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test gets its own folder holding HOME (so its own user folder) and the children's logs,
// and its own JACK server name, so that no test meets another's server or a desktop's.
class StandaloneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string tag = std::to_string(::getpid()) + "-" + info->name();
    server_ = "velkor-test-" + tag;
  }

  fs::path sessionFile() const { return dir_ / "Documents/Velkor/standalone.state"; }
  fs::path log(int n) const { return dir_ / ("velkor-" + std::to_string(n) + ".log"); }

  // Starts velkor with arguments; its output goes to log(n).
  void start(ChildProcess& child, int n, std::vector<std::string> arguments, bool display = false) {
    arguments.insert(arguments.begin(), VELKOR_STANDALONE);
    std::vector<std::pair<std::string, std::string>> env{
        {"HOME", dir_.string()},
        {"XDG_CONFIG_HOME", (dir_ / ".config").string()},
        {"JACK_DEFAULT_SERVER", server_},
        {"JACK_NO_AUDIO_RESERVATION", "1"}};
    if (!display) env.emplace_back("DISPLAY", "");
    ASSERT_TRUE(child.start(arguments, env, log(n).string()));
  }

  // Waits until log(n) contains text (the child got past start-up).
  bool waitForLog(int n, const std::string& text, double seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (readText(log(n)).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  test::TempFolder folder_{"standalone"};
  fs::path dir_ = folder_.path();
  std::string server_;
};

// ---- command line and session, no server needed ----

TEST_F(StandaloneTest, RefusedStartsExitWithStatusTwoAndSayWhy) {
  std::ofstream(dir_ / "garbage.state") << "not a chunk";
  struct Case {
    std::vector<std::string> arguments;
    const char* hint;
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--headless", "--program"}, "--program needs a value"},
      {{"--headless", "stray"}, "unexpected argument"},
      {{"--headless", "--program", "0", "--state", "x"}, "exclude each other"},
      {{"--headless", "--program", "No Such Program"}, "no program named"},
      {{"--headless", "--program", "100000"}, "outside 0"},
      {{"--headless", "--state", (dir_ / "missing.state").string()}, "cannot read state"},
      {{"--headless", "--state", (dir_ / "garbage.state").string()}, "not a plug-in state chunk"},
      {{"--headless", "--write-state", (dir_ / "no/such/folder/x.state").string()}, "cannot write state"},
      {{}, "cannot open the X display"},  // a window without DISPLAY
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint);
    ChildProcess child;
    start(child, ++n, c.arguments);
    EXPECT_EQ(child.waitForExit(60), 2);
    EXPECT_NE(readText(log(n)).find(c.hint), std::string::npos) << readText(log(n));
  }
  EXPECT_FALSE(fs::exists(sessionFile()));  // a refused start saves no session
}

TEST_F(StandaloneTest, SessionIsSavedOnQuitAndRestoredOnTheNextStart) {
  // Without a server the application waits for one, and quits cleanly on a signal.
  ChildProcess first;
  start(first, 1, {"--headless", "--program", kProgram});
  ASSERT_TRUE(waitForLog(1, "retrying every 2 s")) << readText(log(1));
  first.signal(SIGTERM);
  ASSERT_EQ(first.waitForExit(30), 0) << readText(log(1));
  const std::string saved = readText(sessionFile());
  ASSERT_NE(saved.find(kProgram), std::string::npos);

  // The next start takes the saved session; --write-state shows what it restored.
  ChildProcess second;
  start(second, 2, {"--headless", "--write-state", (dir_ / "restored.state").string()});
  ASSERT_TRUE(waitForLog(2, "retrying every 2 s")) << readText(log(2));
  EXPECT_EQ(readText(dir_ / "restored.state"), saved);
  second.signal(SIGINT);
  ASSERT_EQ(second.waitForExit(30), 0) << readText(log(2));

  // A damaged session file is reported and replaced; the application still starts.
  std::ofstream(sessionFile(), std::ios::trunc) << "not a chunk";
  ChildProcess third;
  start(third, 3, {"--headless"});
  ASSERT_TRUE(waitForLog(3, "retrying every 2 s")) << readText(log(3));
  third.signal(SIGTERM);
  ASSERT_EQ(third.waitForExit(30), 0);
  EXPECT_NE(readText(log(3)).find("starting afresh"), std::string::npos) << readText(log(3));
  EXPECT_EQ(readText(sessionFile()).rfind("VELKORSTATE=1", 0), 0u);
}

// ---- against a dummy JACK server ----

// A one-note Standard MIDI File: key at velocity from 0 s, released after seconds (120 BPM, 480
// ticks per beat, so 960 ticks per second).
void writeOneNoteMidi(const fs::path& path, int key, int velocity, double seconds) {
  const int ticks = static_cast<int>(seconds * 960);
  std::string track = {0, char(0xFF), 0x51, 3, 0x07, char(0xA1), 0x20};
  track += {0, char(0x90), char(key), char(velocity)};
  std::string delta;
  for (int v = ticks, first = 1; first || v > 0; v >>= 7, first = 0) {
    delta.insert(delta.begin(), char((v & 0x7F) | (first ? 0 : 0x80)));
  }
  track += delta + std::string{char(0x80), char(key), 0};
  track += {0, char(0xFF), 0x2F, 0};
  const auto be32 = [](size_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  std::ofstream out(path, std::ios::binary);
  out << "MThd" << be32(6) << std::string{0, 0, 0, 1, 0x01, char(0xE0)} << "MTrk"
      << be32(track.size()) << track;
}

// A stereo WAV as its two channels.
std::pair<std::vector<float>, std::vector<float>> readWav(const fs::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr || info.channels != 2) return {};
  std::vector<float> frames(static_cast<size_t>(info.frames * 2));
  sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  std::vector<float> left, right;
  for (size_t i = 0; i < frames.size(); i += 2) {
    left.push_back(frames[i]);
    right.push_back(frames[i + 1]);
  }
  return {left, right};
}

// The steady part of a note, both channels summed (the program pans its layers with a
// modulation that runs freely, so one channel alone varies with the start time): from 0.2 s to
// 0.9 s after its first audible sample.
std::vector<float> steadyPart(const std::vector<float>& left, const std::vector<float>& right) {
  size_t onset = 0;
  while (onset < left.size() && std::fabs(left[onset]) + std::fabs(right[onset]) < 1e-4f) ++onset;
  const size_t from = onset + kRate / 5, to = onset + kRate * 9 / 10;
  if (to > left.size() || to > right.size()) return {};
  std::vector<float> sum;
  for (size_t i = from; i < to; ++i) sum.push_back(left[i] + right[i]);
  return sum;
}

double rmsDb(const std::vector<float>& x) {
  double sum = 0;
  for (float v : x) sum += double(v) * v;
  return 10 * std::log10(sum / double(x.size()) + 1e-30);
}

// The fundamental in Hz from the normalised autocorrelation: the first lag (40 Hz…2 kHz) that
// comes within 90 % of the strongest one.
double pitchHz(const std::vector<float>& x) {
  const int minLag = kRate / 2000, maxLag = kRate / 40;
  const int n = static_cast<int>(x.size()) - maxLag;
  std::vector<double> r(static_cast<size_t>(maxLag + 2), 0.0);
  double best = 0;
  for (int lag = minLag; lag <= maxLag + 1; ++lag) {
    double s = 0;
    for (int i = 0; i < n; ++i) s += double(x[size_t(i)]) * x[size_t(i + lag)];
    r[size_t(lag)] = s;
    if (lag <= maxLag) best = std::max(best, s);
  }
  for (int lag = minLag + 1; lag <= maxLag; ++lag) {
    const double a = r[size_t(lag - 1)], b = r[size_t(lag)], c = r[size_t(lag + 1)];
    if (b >= 0.9 * best && b >= a && b >= c) {
      const double shift = (a - c) / (2 * (a - 2 * b + c));  // parabolic refinement
      return kRate / (lag + (std::isfinite(shift) ? shift : 0.0));
    }
  }
  return 0;
}

class StandaloneJackTest : public StandaloneTest {
 protected:
  void SetUp() override {
    StandaloneTest::SetUp();
#if defined(__SANITIZE_THREAD__)
    // Under ThreadSanitizer velkor renders several times slower than real time, and the JACK
    // server drops a client that misses its cycles, so these timing-bound runs cannot pass.
    GTEST_SKIP() << "JACK drops clients as slow as a ThreadSanitizer build";
#endif
    std::string whyNot;
    if (!jack_.start(server_, whyNot)) GTEST_SKIP() << "no JACK server for the test: " << whyNot;
  }
  void TearDown() override {
    jack_.stop();
    StandaloneTest::TearDown();
  }
  JackDummyServer jack_;
};

TEST_F(StandaloneJackTest, PlaysNotesAsVelkorRenderDoesAcrossBufferSizes) {
  ChildProcess velkor;
  start(velkor, 1, {"--headless", "--no-connect", "--program", kProgram});
  JackTestClient client;
  ASSERT_TRUE(client.open(server_));
  ASSERT_TRUE(client.waitForPort("velkor:out_R", 60)) << readText(log(1));
  // --no-connect: nothing but ours is connected to velkor.
  jack_client_t* probe = jack_client_open("probe", jack_options_t(JackNoStartServer | JackServerName),
                                          nullptr, server_.c_str());
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(jack_port_connected(jack_port_by_name(probe, "velkor:out_L")), 0);
  ASSERT_TRUE(client.connect("velkor:midi_in", "velkor:out_L", "velkor:out_R"));

  constexpr int kKey = 69;  // A4, 440 Hz
  writeOneNoteMidi(dir_ / "note.mid", kKey, 100, 1.0);
  const std::string render = std::string(VELKOR_RENDER) + " --rate 48000 --block 256 --program \"" +
                             kProgram + "\" --tail 0.5 " + (dir_ / "note.mid").string() + " " +
                             (dir_ / "note.wav").string() + " >/dev/null";
  ASSERT_EQ(std::system(render.c_str()), 0);
  const auto [referenceLeft, referenceRight] = readWav(dir_ / "note.wav");
  const std::vector<float> reference = steadyPart(referenceLeft, referenceRight);
  ASSERT_FALSE(reference.empty());
  const double referenceDb = rmsDb(reference), referenceHz = pitchHz(reference);
  ASSERT_GT(referenceDb, -40.0);
  // The organ's lowest drawbar may lie octaves below the key.
  ASSERT_NEAR(std::log2(referenceHz / 440.0), std::round(std::log2(referenceHz / 440.0)), 0.02);

  // The first note comes after more than 4 s of silence, when the idle application has
  // stopped rendering; then a larger block size the application prepares for on the fly.
  std::this_thread::sleep_for(std::chrono::seconds(5));
  for (const jack_nframes_t block : {256u, 1024u}) {
    SCOPED_TRACE(block);
    ASSERT_EQ(jack_set_buffer_size(probe, block), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(client.playAndRecord(kKey, 100, kRate, kRate * 3 / 2, 20));
    const std::vector<float> played = steadyPart(client.left, client.right);
    ASSERT_FALSE(played.empty()) << "the recording is silent";
    EXPECT_NEAR(rmsDb(played), referenceDb, 1.5);
    EXPECT_NEAR(pitchHz(played) / referenceHz, 1.0, 0.005);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the release dies away
  }
  jack_client_close(probe);
  EXPECT_TRUE(velkor.running());
  velkor.signal(SIGTERM);
  EXPECT_EQ(velkor.waitForExit(30), 0) << readText(log(1));
}

TEST_F(StandaloneJackTest, ConnectsToPhysicalPortsAndSurvivesTheServerGoingAway) {
  ChildProcess velkor;
  start(velkor, 1, {"--headless"});
  ASSERT_TRUE(waitForLog(1, "running as JACK client \"velkor\" at 48000 Hz, 256 frames"))
      << readText(log(1));
  const auto connectedTo = [&](const char* port) {
    jack_client_t* probe = jack_client_open("probe", jack_options_t(JackNoStartServer | JackServerName),
                                            nullptr, server_.c_str());
    if (probe == nullptr) return std::string("(no server)");
    std::string names;
    if (const char** ports = jack_port_get_all_connections(probe, jack_port_by_name(probe, port))) {
      for (int i = 0; ports[i] != nullptr; ++i) names += std::string(ports[i]) + " ";
      jack_free(ports);
    }
    jack_client_close(probe);
    return names;
  };
  EXPECT_EQ(connectedTo("velkor:out_L"), "system:playback_1 ");
  EXPECT_EQ(connectedTo("velkor:out_R"), "system:playback_2 ");

  jack_.stop();
  ASSERT_TRUE(waitForLog(1, "the JACK server went away; retrying every 2 s", 20)) << readText(log(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(velkor.running()) << readText(log(1));

  std::string whyNot;
  ASSERT_TRUE(jack_.start(server_, whyNot)) << whyNot;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (connectedTo("velkor:out_L").empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(connectedTo("velkor:out_L"), "system:playback_1 ") << readText(log(1));
  velkor.signal(SIGTERM);
  EXPECT_EQ(velkor.waitForExit(30), 0) << readText(log(1));
  EXPECT_TRUE(fs::exists(sessionFile()));
}

// ---- the window ----

Window findTopLevel(Display* d, const char* title) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) != 0 && name != nullptr) {
      if (std::string(name) == title) found = children[i];
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

TEST_F(StandaloneTest, WindowRescalesTheEditorAndClosingItQuitsAndSaves) {
  if (!test::xvfbRunning()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
  ChildProcess velkor;
  start(velkor, 1, {"--program", kProgram}, true);
  Display* d = XOpenDisplay(test::xvfbDisplay().c_str());
  ASSERT_NE(d, nullptr);
  Window top = 0;
  for (int tries = 0; tries < 600 && top == 0; ++tries) {
    top = findTopLevel(d, "Velkor");
    if (top == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(top, 0u) << readText(log(1));
  // The window gets its name before it is mapped; a drag started before the editor inside it is
  // on screen would land on the root window.
  XWindowAttributes a{};
  for (int tries = 0; tries < 600; ++tries) {
    XGetWindowAttributes(d, top, &a);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XWindowAttributes e{};
    const bool editorShown = XQueryTree(d, top, &root, &parent, &children, &count) != 0 && count > 0 &&
                             XGetWindowAttributes(d, children[0], &e) != 0 && e.map_state == IsViewable;
    if (children != nullptr) XFree(children);
    if (a.map_state == IsViewable && editorShown) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(a.map_state, IsViewable);
  EXPECT_EQ(a.width, 1200);
  EXPECT_EQ(a.height, 790);
  XClassHint hint{};
  ASSERT_NE(XGetClassHint(d, top, &hint), 0);
  EXPECT_STREQ(hint.res_class, "Velkor");
  XFree(hint.res_name);
  XFree(hint.res_class);

  // The editor's resize grip (bottom right) dragged about 1.25 times further out resizes the
  // top-level window with it. Without a window manager the window sits at the root's origin.
  const auto pointer = [&](int x, int y) {
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  };
  pointer(1191, 781);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  pointer(1191 + 150, 781 + 100);
  pointer(1191 + 297, 781 + 195);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
  // A slow run (ThreadSanitizer) may still be working through the drag's motion events, so
  // wait for the size of the final position rather than for the first change.
  for (int tries = 0; tries < 400 && std::abs(a.width - 1500) > 30; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XGetWindowAttributes(d, top, &a);
  }
  EXPECT_NEAR(a.width, 1500, 30);
  EXPECT_NEAR(a.height * 1200.0 / a.width, 790, 2);

  // A size the window manager gives (wider than the editor's proportions) rescales the editor
  // to that width, and the window takes the editor's height.
  XResizeWindow(d, top, 600, 500);
  XSync(d, False);
  Window child = 0;
  for (int tries = 0; tries < 100; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(d, top, &root, &parent, &children, &count);
    child = count > 0 ? children[0] : 0;
    if (children != nullptr) XFree(children);
    XWindowAttributes c{};
    XGetWindowAttributes(d, top, &a);
    if (child != 0 && XGetWindowAttributes(d, child, &c) != 0 && c.width == 600 && a.height == 395) break;
  }
  XWindowAttributes c{};
  ASSERT_NE(child, 0u);
  XGetWindowAttributes(d, child, &c);
  EXPECT_EQ(c.width, 600);
  EXPECT_EQ(c.height, 395);
  EXPECT_EQ(a.height, 395);

  // The window manager's close button: WM_DELETE_WINDOW.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = top;
  close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  XSendEvent(d, top, False, NoEventMask, &close);
  XFlush(d);
  EXPECT_EQ(velkor.waitForExit(30), 0) << readText(log(1));
  EXPECT_NE(readText(sessionFile()).find(kProgram), std::string::npos);
  XCloseDisplay(d);
}

}  // namespace
}  // namespace velkor
