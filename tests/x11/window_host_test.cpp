// The editor in a host's window under a private Xvfb: what the window shows, the gestures
// that reach the editor through real X input, menus, the warning box, the WAV choosers,
// resizing, keys, and opening and closing without leftovers.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "cli/png_file.h"
#include "editor/controls.h"
#include "editor/editor_ui.h"
#include "editor/hit_region.h"
#include "editor/x11/qz_window.h"
#include "editor/x11/wav_chooser.h"
#include "editor/x11/x11_popup_menu.h"
#include "editor/x11/x11_warning_box.h"
#include "engine/qz_engine.h"
#include "library/options.h"
#include "library/program_library.h"
#include "library/session.h"
#include "params/param_registry.h"
#include "params/param_rows.h"
#include "tests/x11/snapshot_reference.h"
#include "tests/x11/x11_test_host.h"
#include "tests/x11/xvfb_server.h"

namespace velkor::test {
namespace {

// A host for a second, headless editor that paints the reference picture.
struct HeadlessHost final : EditorHost {
  int popupMenu(const std::vector<MenuItem>&, float, float) override { return 0; }
  void requestResize(int, int) override {}
  float scale() override { return 1; }
  bool chooseWavFile(std::string&) override { return false; }
  void showWarning(const std::string&, const std::string&) override {}
};

// A 0.1 s mono 16-bit WAV.
void writeWav(const std::string& path) {
  const int frames = 4410;
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + frames * 2);
  f.write("WAVEfmt ", 8);
  u32(16); u16(1); u16(1); u32(44100); u32(88200); u16(2); u16(16);
  f.write("data", 4);
  u32(frames * 2);
  for (int i = 0; i < frames; ++i) u16(uint16_t(int16_t(8000 * std::sin(i * 0.0627))));
}

// With VELKOR_X11_SHOTS set, saves what a window shows as a PNG there (for looking at it).
void saveShot(X11TestHost& host, const char* name, Window w, int width, int height) {
  const char* dir = std::getenv("VELKOR_X11_SHOTS");
  if (!dir) return;
  const std::vector<uint32_t> shot = host.screenshot(w, width, height);
  if (!shot.empty()) writePng(std::string(dir) + "/" + name + ".png", shot.data(), width, height, width);
}

int openFileCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfbRunning()) GTEST_SKIP() << "Xvfb is not installed";
    Options::instance().scale = 1.0f;
    host = std::make_unique<X11TestHost>();
    ASSERT_NE(host->display(), nullptr);
    engine = std::make_unique<QzEngine>(Session::shared());
    window = std::make_unique<QzWindow>(*engine);
    // Park the pointer away from where the editors open.
    XWarpPointer(host->display(), None, DefaultRootWindow(host->display()), 0, 0, 0, 0, 2390, 1590);
    XSync(host->display(), False);
  }
  void TearDown() override {
    window.reset();
    engine.reset();
    host.reset();
    Options::instance().scale = 1.0f;
  }

  Window editorWindow() const { return Window(window->windowId()); }
  // The last region of a kind (and id, unless −1) in the last paint.
  const HitRegion* region(int kind, int id = -1) const {
    for (auto it = window->editor().regions.rbegin(); it != window->editor().regions.rend(); ++it)
      if (it->kind == kind && (id < 0 || it->id == id)) return &*it;
    return nullptr;
  }
  // The region a page painted, or (while no page paints one) the same kind pushed the way a
  // page would push it after the last paint. Input must then reach it through deliver().
  HitRegion regionOrPushed(int kind, int id, float x, float y, float w, float h) {
    if (const HitRegion* r = region(kind, id)) return *r;
    window->editor().pushRegion(x, y, w, h, kind, id);
    return window->editor().regions.back();
  }
  void clickRegion(const HitRegion& r, int button = 1) {
    const float s = window->scale();
    host->click(editorWindow(), dev(r.x + r.w / 2, s), dev(r.y + r.h / 2, s), button);
  }
  // Renders one block so that MIDI the editor queued reaches the engine.
  void renderBlock() {
    float l[64], r[64];
    engine->processBlock(l, r, 64, nullptr, 0, 120.0);
  }

  std::unique_ptr<X11TestHost> host;
  std::unique_ptr<QzEngine> engine;
  std::unique_ptr<QzWindow> window;
};

// What the window shows is the editor's paint, pixel for pixel, at 1.0 and 1.5: the same
// picture as a second editor painted headless in the same state, and as velkor-snapshot's.
TEST_F(WindowHostTest, ScreenshotEqualsHeadlessPaintAtEachScale) {
  for (float scale : {1.0f, 1.5f}) {
    SCOPED_TRACE(scale);
    Options::instance().scale = scale;
    window = std::make_unique<QzWindow>(*engine);
    ASSERT_TRUE(window->open(host->parent()));
    host->pump(*window, 150);
    const int w = window->width(), h = window->height();
    EXPECT_EQ(w, int(1200 * scale + 0.5f));
    EXPECT_EQ(h, int(790 * scale + 0.5f));
    int x, y, gw, gh;
    host->geometry(editorWindow(), x, y, gw, gh);
    EXPECT_EQ(gw, w);
    EXPECT_EQ(gh, h);

    HeadlessHost headlessHost;
    EditorUI reference(*engine, headlessHost);
    reference.tab = window->editor().tab;
    reference.mouseX = window->editor().mouseX;
    reference.mouseY = window->editor().mouseY;
    Canvas canvas;
    canvas.resize(1200, 790, scale);
    reference.paint(canvas);

    const std::vector<uint32_t> shot = host->screenshot(editorWindow(), w, h);
    ASSERT_EQ(shot.size(), canvas.pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i < shot.size(); ++i) differing += shot[i] != canvas.pixels[i];
    EXPECT_EQ(differing, 0u);
    int sw = 0, sh = 0;
    const std::vector<uint32_t> snapshot = snapshotPixels(scale, 0, sw, sh);
    EXPECT_EQ(sw, w);
    EXPECT_EQ(sh, h);
    EXPECT_TRUE(snapshot == shot) << "the window differs from velkor-snapshot";
    char name[64];
    std::snprintf(name, sizeof name, "editor-x11-%.1f", double(scale));
    saveShot(*host, name, editorWindow(), w, h);
    // The window announces itself to an XEmbed embedder: version 0, mapped.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Atom info = XInternAtom(host->display(), "_XEMBED_INFO", False);
    ASSERT_EQ(XGetWindowProperty(host->display(), editorWindow(), info, 0, 2, False, info, &type,
                                 &format, &count, &after, &data), Success);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(reinterpret_cast<long*>(data)[1], 1);
    XFree(data);
    window->close();
  }
}

// Partial repaints leave the window showing a whole paint of the same state: meters, voices and
// keys moving and a knob dragged through XTest each change part of the picture, at 1.0 and 1.5
// (the window fits the host's parent). An editor where nothing changes sends nothing.
TEST_F(WindowHostTest, PartialRepaintsShowTheWholePaint) {
  for (float scale : {1.0f, 1.5f}) {
    SCOPED_TRACE(scale);
    Options::instance().scale = scale;
    window.reset();  // the editor tells its engine its tab when it goes
    engine = std::make_unique<QzEngine>(Session::shared());
    window = std::make_unique<QzWindow>(*engine);
    ASSERT_TRUE(window->open(host->parent()));
    host->pump(*window, 150);
    const unsigned long settled = window->repaintCount();
    host->pump(*window, 200);
    EXPECT_EQ(window->repaintCount(), settled) << "nothing changed";

    engine->peakL.store(0.5f);
    engine->peakR.store(0.2f);
    engine->activeVoices.store(4);
    engine->keyDown[60].store(true);
    ASSERT_TRUE(host->pumpUntil(*window, [&] { return window->repaintCount() > settled; }));
    const HitRegion* knob = region(kRegionKnob);
    ASSERT_NE(knob, nullptr);
    const int row = knob->id;
    const int kx = dev(knob->x + 23, scale), ky = dev(knob->y + 20, scale);
    engine->setParamNormalized(row, 0.2f);
    host->moveTo(editorWindow(), kx, ky);
    host->button(1, true);
    host->deliver(*window);
    for (int step = 1; step <= 4; ++step) {
      host->moveTo(editorWindow(), kx, ky - dev(10.0f * float(step), scale));
      host->pump(*window, 40);
    }
    host->button(1, false);
    ASSERT_TRUE(host->pumpUntil(*window, [&] { return !window->editor().dragging; }));
    EXPECT_NEAR(engine->getParamNormalized(row), 0.4f, 1e-4);

    const auto wholePaint = [&] {
      HeadlessHost headlessHost;
      EditorUI reference(*engine, headlessHost);
      reference.tab = window->editor().tab;
      reference.mouseX = window->editor().mouseX;
      reference.mouseY = window->editor().mouseY;
      reference.hoverRow = window->editor().hoverRow;
      Canvas canvas;
      canvas.resize(1200, 790, scale);
      reference.paint(canvas);
      return canvas.pixels;
    };
    const int w = window->width(), h = window->height();
    // The release's repaint comes with a later tick.
    EXPECT_TRUE(host->pumpUntil(*window, [&] {
      return host->screenshot(editorWindow(), w, h) == wholePaint();
    }, 5000));
    window.reset();
  }
}

// Real pointer input: a tab click, a knob drag (with its edit bracket), a key on the strip and
// the wheel, each as the editor's input rules say.
TEST_F(WindowHostTest, PointerGesturesReachTheEditor) {
  std::vector<std::pair<char, int>> brackets;
  engine->callbacks.onBeginEdit = [&](int row) { brackets.push_back({'B', row}); };
  engine->callbacks.onEndEdit = [&](int row) { brackets.push_back({'E', row}); };
  ASSERT_TRUE(window->open(host->parent()));
  host->pump(*window, 100);

  const HitRegion* tab = region(kRegionTab, 3);
  ASSERT_NE(tab, nullptr);
  clickRegion(*tab);
  ASSERT_TRUE(host->pumpUntil(*window, [&] { return window->editor().tab == 3; }));

  // The mod wheel follows a drag from its bottom to its top.
  host->moveTo(editorWindow(), 75, 740);
  host->button(1, true);
  host->pump(*window, 40);
  host->moveTo(editorWindow(), 75, 600);
  host->pump(*window, 40);
  host->button(1, false);
  host->pump(*window, 40);
  EXPECT_FLOAT_EQ(window->editor().modWheel, 1.0f);

  // A knob dragged 40 units up gains 0.2, inside one edit bracket.
  const int row = kRowLfo1Dly;
  engine->setParamNormalized(row, 0.2f);
  host->pump(*window, 60);
  const HitRegion knob = regionOrPushed(kRegionKnob, row, 300, 200, 46, 54);
  const int kx = dev(knob.x + 23, 1), ky = dev(knob.y + 20, 1);
  brackets.clear();
  host->moveTo(editorWindow(), kx, ky);
  host->button(1, true);
  host->deliver(*window);
  ASSERT_TRUE(window->editor().dragging);
  host->moveTo(editorWindow(), kx, ky - 40);
  host->pump(*window, 50);
  host->button(1, false);
  host->pump(*window, 50);
  EXPECT_NEAR(engine->getParamNormalized(row), 0.4f, 1e-4);
  ASSERT_EQ(brackets.size(), 2u);
  EXPECT_EQ(brackets.front(), std::make_pair('B', row));
  EXPECT_EQ(brackets.back(), std::make_pair('E', row));
  EXPECT_FALSE(window->editor().dragging);

  // A white key near its bottom edge: held while the button is down, released after.
  host->moveTo(editorWindow(), 150 + 28 * 2 + 14, 765);
  host->button(1, true);
  ASSERT_TRUE(host->pumpUntil(*window, [&] { return window->editor().heldNote >= 0; }));
  const int note = window->editor().heldNote;
  renderBlock();
  EXPECT_TRUE(engine->keyDown[size_t(note)].load());
  host->button(1, false);
  ASSERT_TRUE(host->pumpUntil(*window, [&] { return window->editor().heldNote < 0; }));
  renderBlock();
  EXPECT_FALSE(engine->keyDown[size_t(note)].load());

  // One wheel notch up on the knob: one step of its row, bracketed.
  brackets.clear();
  regionOrPushed(kRegionKnob, row, 300, 200, 46, 54);
  host->click(editorWindow(), kx, ky, 4);
  host->deliver(*window);
  EXPECT_NEAR(engine->getParamNormalized(row), 0.42f, 1e-4);
  EXPECT_EQ(brackets.size(), 2u);
}

// The grip asks the host for a new size at the 1200 : 790 aspect and the window follows; a
// size the host sets is taken as the new scale without asking back.
TEST_F(WindowHostTest, ResizeGripAndHostResize) {
  std::vector<std::pair<int, int>> asked;
  window->resizeCallback = [&](int w, int h) { asked.push_back({w, h}); };
  ASSERT_TRUE(window->open(host->parent()));
  host->pump(*window, 100);
  host->moveTo(editorWindow(), 1191, 781);
  host->button(1, true);
  host->pump(*window, 40);
  host->moveTo(editorWindow(), 1191 + 297, 781 + 195);  // about 1.25 times further out
  host->pump(*window, 80);
  host->button(1, false);
  host->pump(*window, 80);
  ASSERT_FALSE(asked.empty());
  const auto [w, h] = asked.back();
  EXPECT_NEAR(window->scale(), 1.25f, 0.02f);
  EXPECT_EQ(w, window->width());
  EXPECT_EQ(h, window->height());
  int x, y, gw, gh;
  host->geometry(editorWindow(), x, y, gw, gh);
  EXPECT_EQ(gw, w);
  EXPECT_EQ(gh, h);
  EXPECT_NEAR(Options::instance().scale.load(), window->scale(), 1e-6);

  asked.clear();
  window->hostResized(600);
  host->pump(*window, 60);
  EXPECT_TRUE(asked.empty());
  EXPECT_FLOAT_EQ(window->scale(), 0.5f);
  host->geometry(editorWindow(), x, y, gw, gh);
  EXPECT_EQ(gw, 600);
  EXPECT_EQ(gh, 395);
  EXPECT_EQ(window->picture().pixelWidth, 600);

  // Larger than the screen (2400 × 1600 with no window manager): the screen bounds the size.
  window->requestResize(4000, 2600);
  EXPECT_FLOAT_EQ(window->scale(), 2.0f);
  EXPECT_EQ(asked.back(), std::make_pair(2400, 1580));
  EXPECT_EQ(window->picture().pixelWidth, 2400);

  // A window manager's work area of the current desktop (the second) bounds it further.
  Display* d = host->display();
  const Window root = DefaultRootWindow(d);
  const Atom workArea = XInternAtom(d, "_NET_WORKAREA", False);
  const Atom desktop = XInternAtom(d, "_NET_CURRENT_DESKTOP", False);
  const long areas[8] = {0, 0, 2400, 1600, 0, 30, 1600, 1000};
  const long current = 1;
  XChangeProperty(d, root, workArea, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(areas), 8);
  XChangeProperty(d, root, desktop, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&current), 1);
  XSync(d, False);
  window->hostResized(1200);
  window->requestResize(4000, 2600);
  XDeleteProperty(d, root, workArea);
  XDeleteProperty(d, root, desktop);
  XSync(d, False);
  EXPECT_LE(asked.back().first, 1600);
  EXPECT_LE(asked.back().second, 1000);  // from the window's top (y 0, clamped to 30) down
  EXPECT_GE(asked.back().second, 998);
  host->pump(*window, 60);
  host->geometry(editorWindow(), x, y, gw, gh);
  EXPECT_EQ(std::make_pair(gw, gh), asked.back());
  EXPECT_EQ(std::make_pair(window->picture().pixelWidth, window->picture().pixelHeight), asked.back());
}

// A window sized by someone else shows the whole picture stretched onto it until the host
// reports the size; then the picture is drawn at the new scale, 1:1 again.
TEST_F(WindowHostTest, ForeignSizeIsStretchedUntilTheHostResizes) {
  Options::instance().scale = 1.25f;
  window = std::make_unique<QzWindow>(*engine);
  ASSERT_TRUE(window->open(host->parent()));
  host->pump(*window, 100);
  ASSERT_EQ(window->width(), 1500);
  XResizeWindow(host->display(), editorWindow(), 1400, 922);
  host->pump(*window, 100);
  const std::vector<uint32_t> shot = host->screenshot(editorWindow(), 1400, 922);
  const Canvas& c = window->picture();
  auto near = [](uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) return false;
    return true;
  };
  // Points well inside flat areas: the page background, the top bar and the key bed's foot.
  for (auto [fx, fy] : {std::pair{0.5f, 0.45f}, std::pair{0.02f, 0.01f}, std::pair{0.5f, 0.995f}}) {
    const uint32_t want = c.pixels[size_t(int(fy * c.pixelHeight)) * c.pixelWidth + size_t(fx * c.pixelWidth)];
    const uint32_t got = shot[size_t(int(fy * 922)) * 1400 + size_t(fx * 1400)];
    EXPECT_TRUE(near(got, want)) << std::hex << got << " vs " << want << " at " << fx << "," << fy;
  }
  window->hostResized(1400);
  host->pump(*window, 60);
  EXPECT_FLOAT_EQ(window->scale(), 1400.0f / 1200.0f);
  ASSERT_EQ(window->picture().pixelWidth, 1400);
  EXPECT_TRUE(host->screenshot(editorWindow(), 1400, window->height()) == window->picture().pixels);
}

// A host's content scale multiplies the user's scale (within 0.5…3) and leaves the user's
// own setting in the options as it was.
TEST_F(WindowHostTest, ContentScaleMultipliesTheUsersScale) {
  Options::instance().scale = 1.25f;
  window = std::make_unique<QzWindow>(*engine);
  std::vector<std::pair<int, int>> asked;
  window->resizeCallback = [&](int w, int h) { asked.push_back({w, h}); };
  ASSERT_TRUE(window->open(host->parent()));
  window->setContentScale(2.0f);
  EXPECT_FLOAT_EQ(window->scale(), 2.5f);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), std::make_pair(3000, 1975));
  window->setContentScale(4.0f);
  EXPECT_FLOAT_EQ(window->scale(), 3.0f);
  EXPECT_FLOAT_EQ(Options::instance().scale.load(), 1.25f);
  window->setContentScale(1.0f);
  EXPECT_FLOAT_EQ(window->scale(), 1.25f);
  host->pump(*window, 60);
  int x, y, w, h;
  host->geometry(editorWindow(), x, y, w, h);
  EXPECT_EQ(w, 1500);
  EXPECT_EQ(h, 988);
}

// The drawn menu, driven by a second client as a user would: a greyed item does nothing, a
// submenu opens on hover and its item is chosen; a press outside or Escape dismisses.
TEST_F(WindowHostTest, PopupMenuSubmenusGreyedItemsAndDismissal) {
  ASSERT_TRUE(window->open(host->parent()));
  host->pump(*window, 60);
  std::vector<MenuItem> menu(4);
  menu[0].text = "First";
  menu[0].id = 1;
  menu[1].text = "Greyed";
  menu[1].id = 2;
  menu[1].enabled = false;
  menu[2].separator = true;
  menu[3].text = "More";
  menu[3].children.resize(2);
  menu[3].children[0] = MenuItem{"Inner one", 3, true, true, false, {}};
  menu[3].children[1] = MenuItem{"Inner two", 4, false, true, false, {}};
  const float s = window->scale();
  const MenuLayout top = layoutMenu(menu, s), sub = layoutMenu(menu[3].children, s);

  enum class Gesture { Submenu, Outside, Escape };
  for (Gesture gesture : {Gesture::Submenu, Gesture::Outside, Gesture::Escape}) {
    std::thread user([&] {
      X11TestHost driver(false);  // its own connection: the menu holds the UI thread
      std::vector<Window> menus;
      for (int i = 0; i < 400 && menus.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        menus = driver.menuWindows();
      }
      if (menus.empty()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the opening click
      auto itemY = [&](const MenuLayout& l, int i) { return dev(l.itemTop[size_t(i)] + l.itemHeight[size_t(i)] / 2, s); };
      if (gesture == Gesture::Submenu) {
        driver.click(menus[0], 40, itemY(top, 1));  // greyed: stays open
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        driver.moveTo(menus[0], 40, itemY(top, 3));
        std::vector<Window> open;
        for (int i = 0; i < 400 && open.size() < 2; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          open = driver.menuWindows();
        }
        saveShot(driver, "menu-x11", DefaultRootWindow(driver.display()), 600, 400);
        for (Window w : open)
          if (w != menus[0]) {
            driver.moveTo(w, 40, itemY(sub, 1));
            driver.click(w, 40, itemY(sub, 1));
          }
      } else if (gesture == Gesture::Outside) {
        driver.click(DefaultRootWindow(driver.display()), 2300, 1500);
      } else {
        driver.key("Escape");
      }
    });
    const int chosen = window->popupMenu(menu, 100, 100);
    user.join();
    EXPECT_EQ(chosen, gesture == Gesture::Submenu ? 4 : 0);
    host->pump(*window, 30);
    EXPECT_TRUE(host->menuWindows().empty());
  }
}

// The warning box is a dialog of the host's window that does not hold up the editor and
// closes on OK.
TEST_F(WindowHostTest, WarningBoxShowsAndClosesOnOk) {
  ASSERT_TRUE(window->open(host->parent()));
  host->pump(*window, 60);
  window->showWarning("Velkor", "Could not load kick: not a RIFF WAVE file");
  host->pump(*window, 100);
  const Window box = Window(window->warningWindowId());
  ASSERT_NE(box, 0u);
  Window owner = 0;
  ASSERT_TRUE(XGetTransientForHint(host->display(), box, &owner));
  EXPECT_EQ(owner, host->parent());
  int x, y, w, h;
  host->geometry(box, x, y, w, h);
  saveShot(*host, "warning-x11", box, w, h);
  host->click(box, w - dev(62, window->scale()), h - dev(28, window->scale()));
  EXPECT_TRUE(host->pumpUntil(*window, [&] { return window->warningWindowId() == 0; }));
}

// A WAV chosen in the drawn chooser (opened from the keymap menu's "Load WAV file...") or
// printed by a desktop chooser process ends up on the layer whose field asked, while the host's
// UI thread keeps running.
TEST_F(WindowHostTest, WavChoosersAttachThePickedFileToTheLayer) {
  const std::string wav = x11ScratchHome() + "/tone.wav";
  writeWav(wav);
  for (bool drawn : {true, false}) {
    SCOPED_TRACE(drawn ? "drawn" : "process");
    engine->clearLayerWav(0);
    std::string fakeBin = x11ScratchHome() + "/bin";
    if (drawn) {
      window->externalChoosers = {};
    } else {
      std::filesystem::create_directories(fakeBin);
      std::ofstream(fakeBin + "/zenity") << "#!/bin/sh\nsleep 0.1\necho '" << wav << "'\n";
      std::filesystem::permissions(fakeBin + "/zenity", std::filesystem::perms::owner_all);
      setenv("PATH", (fakeBin + ":" + std::getenv("PATH")).c_str(), 1);
      window->externalChoosers = {"zenity"};
    }
    ASSERT_TRUE(window->open(host->parent()));
    host->pump(*window, 80);
    const HitRegion target = regionOrPushed(kRegionListField, layerKeymapRow(0), 300, 200, 200, 20);
    const float s = window->scale();
    std::thread user([&] {
      X11TestHost driver(false);
      std::vector<Window> menus;
      for (int i = 0; i < 400 && menus.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        menus = driver.menuWindows();
      }
      if (menus.empty()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      // "Load WAV file..." is the second item of the keymap menu.
      const MenuLayout l = layoutMenu(window->editor().valueMenu(target.id), s);
      driver.click(menus[0], 40, dev(l.itemTop[1] + l.itemHeight[1] / 2, s));
    });
    clickRegion(target);
    host->deliver(*window);
    user.join();
    if (drawn) {
      ASSERT_TRUE(host->pumpUntil(*window, [&] { return window->chooserWindowId() != 0; }));
      host->pump(*window, 100);
      // The chooser opens in $HOME, where tone.wav is; a double click on its row picks it.
      const auto rows = listChooserFolder(x11ScratchHome());
      int index = -1;
      for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == "tone.wav") index = int(i);
      ASSERT_GE(index, 0);
      const Window chooser = Window(window->chooserWindowId());
      int cx, cy, cw, ch;
      host->geometry(chooser, cx, cy, cw, ch);
      saveShot(*host, "chooser-x11", chooser, cw, ch);
      const int ry = dev(72 + 18 * index + 9, s);
      host->click(chooser, dev(100, s), ry);
      host->click(chooser, dev(100, s), ry);
    }
    EXPECT_TRUE(host->pumpUntil(*window, [&] {
      return window->editor().plainValue(layerSourceRow(0)) == float(kSourceWav);
    }));
    EXPECT_EQ(window->chooserWindowId(), 0u);
    window->close();
  }
}

// Keys: outside text entry they belong to the host; with the entry dialog open they edit its
// text, whether they come as X key events or through the host's key calls.
TEST_F(WindowHostTest, KeysGoToTextEntryOnlyWhileItIsOpen) {
  ASSERT_TRUE(window->open(host->parent()));
  host->pump(*window, 80);
  EXPECT_FALSE(window->hostKey('a', 0));
  EXPECT_FALSE(window->holdsKeyboard());

  window->editor().runAction(kActionSave);  // the entry dialog with the program's name
  host->pump(*window, 80);
  ASSERT_TRUE(window->holdsKeyboard());
  window->editor().entryText.clear();
  host->type("ab1");
  ASSERT_TRUE(host->pumpUntil(*window, [&] { return window->editor().entryText == "ab1"; }));
  host->key("BackSpace");
  ASSERT_TRUE(host->pumpUntil(*window, [&] { return window->editor().entryText == "ab"; }));
  EXPECT_TRUE(window->hostKey('c', 0));
  EXPECT_EQ(window->editor().entryText, "abc");
  EXPECT_TRUE(window->hostKey(0, 6));  // escape closes the dialog
  EXPECT_FALSE(window->holdsKeyboard());
  EXPECT_EQ(window->editor().overlay, 0);
}

// The browser through the real window: a click in its list takes the keyboard, the arrows,
// Page Down, End and Home step through it loading each entry, the wheel scrolls one row and
// Enter closes the browser on the entry reached, handing the keys back to the host.
TEST_F(WindowHostTest, BrowserListTakesKeysAfterAClick) {
  ASSERT_TRUE(window->open(host->parent()));
  engine->selectProgram(0);
  window->editor().runAction(5);  // BROWSE
  host->pump(*window, 80);
  ASSERT_EQ(window->editor().overlay, kOverlayBrowser);
  EXPECT_FALSE(window->holdsKeyboard());
  const HitRegion* first = region(kRegionBrowserEntry, 1);
  ASSERT_NE(first, nullptr);
  clickRegion(*first);
  ASSERT_TRUE(host->pumpUntil(*window, [&] { return window->holdsKeyboard(); }));
  EXPECT_EQ(engine->currentProgram.load(), 1);

  const int last = ProgramLibrary::instance().count() - 1;
  struct Step {
    const char* key;
    int program;
  };
  for (const Step& s : {Step{"Down", 4}, Step{"Right", 5}, Step{"Up", 2}, Step{"Left", 1},
                        Step{"Page_Down", 61}, Step{"End", last}, Step{"Home", 0}}) {
    host->key(s.key);
    EXPECT_TRUE(host->pumpUntil(*window, [&] { return engine->currentProgram.load() == s.program; }))
        << s.key;
  }
  // The same keys as a VST host hands them over (virtual keys 16 page down, 10 home).
  EXPECT_TRUE(window->hostKey(0, 16));
  EXPECT_EQ(engine->currentProgram.load(), 60);
  EXPECT_TRUE(window->hostKey(0, 10));
  EXPECT_EQ(engine->currentProgram.load(), 0);
  const float s = window->scale();
  host->click(editorWindow(), dev(600, s), dev(300, s), 5);  // wheel down: one row
  EXPECT_TRUE(host->pumpUntil(*window, [&] { return window->editor().browserScroll == 1; }));
  host->key("Return");
  EXPECT_TRUE(host->pumpUntil(*window, [&] {
    return window->editor().overlay == kOverlayNone && !window->holdsKeyboard();
  }));
  EXPECT_EQ(engine->currentProgram.load(), 0);
}

// A parent that embeds the editor as a GTK socket does: every key it receives it sends on to
// the embedded window with XSendEvent. One key press must not start keys circling between the
// two (a handful of events, not thousands); a forwarded key still types into text entry, once.
TEST_F(WindowHostTest, KeysForwardedByAnEmbeddingParentDoNotCirculate) {
  ASSERT_TRUE(window->open(host->parent()));
  host->pump(*window, 80);
  Display* d = host->display();
  // The host's side: drain the parent's events, forwarding each key to the editor's window.
  int parentKeys = 0;
  auto runBoth = [&](int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end && parentKeys < 1000) {
      XSync(d, False);
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if ((e.type != KeyPress && e.type != KeyRelease) || e.xkey.window != host->parent()) continue;
        ++parentKeys;
        XEvent copy = e;
        copy.xkey.window = editorWindow();
        XSendEvent(d, editorWindow(), False, e.type == KeyPress ? KeyPressMask : KeyReleaseMask, &copy);
      }
      XFlush(d);
      window->processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  // Pointer over the editor, keyboard on the editor (a click there in some hosts), then one key.
  host->moveTo(editorWindow(), 600, 300);
  XSetInputFocus(d, editorWindow(), RevertToParent, CurrentTime);
  XSync(d, False);
  host->key("a");
  runBoth(600);
  EXPECT_GE(parentKeys, 1);  // the host still gets the key
  EXPECT_LE(parentKeys, 6);
  // The keyboard is back with the parent: a second key goes there first and comes back forwarded.
  parentKeys = 0;
  host->key("b");
  runBoth(400);
  EXPECT_LE(parentKeys, 6);

  window->editor().runAction(kActionSave);  // the entry dialog
  host->pump(*window, 80);
  ASSERT_TRUE(window->holdsKeyboard());
  window->editor().entryText.clear();
  XEvent k{};
  k.xkey.type = KeyPress;
  k.xkey.display = d;
  k.xkey.window = editorWindow();
  k.xkey.root = DefaultRootWindow(d);
  k.xkey.same_screen = True;
  k.xkey.keycode = XKeysymToKeycode(d, XK_x);
  XSendEvent(d, editorWindow(), False, KeyPressMask, &k);
  parentKeys = 0;
  runBoth(200);
  EXPECT_EQ(window->editor().entryText, "x");
  EXPECT_EQ(parentKeys, 0);
  window->editor().onKey(27);
}

// Undo and redo through the window: a knob dragged with the pointer, then Ctrl+Z and
// Ctrl+Shift+Z pressed on the keyboard. Whichever window the server gives the keys to, they
// reach the editor once (the parent here forwards its keys as a GTK socket does), and each
// undone or redone value reaches the host inside a begin/end bracket.
TEST_F(WindowHostTest, DragThenCtrlZUndoesAndCtrlShiftZRedoes) {
  std::vector<std::pair<char, int>> calls;
  std::vector<float> performed;
  engine->callbacks.onBeginEdit = [&](int row) { calls.push_back({'B', row}); };
  engine->callbacks.onEndEdit = [&](int row) { calls.push_back({'E', row}); };
  engine->callbacks.onParamEdit = [&](int row, float value) {
    calls.push_back({'P', row});
    performed.push_back(value);
  };
  ASSERT_TRUE(window->open(host->parent()));
  host->pump(*window, 100);
  Display* d = host->display();

  const int row = kRowLfo1Dly;
  engine->setParamNormalized(row, 0.2f);
  host->pump(*window, 60);
  const HitRegion knob = regionOrPushed(kRegionKnob, row, 300, 200, 46, 54);
  const int kx = dev(knob.x + 23, 1), ky = dev(knob.y + 20, 1);
  host->moveTo(editorWindow(), kx, ky);
  host->button(1, true);
  host->deliver(*window);
  ASSERT_TRUE(window->editor().dragging);
  host->moveTo(editorWindow(), kx, ky - 40);
  host->pump(*window, 50);
  host->button(1, false);
  ASSERT_TRUE(host->pumpUntil(*window, [&] { return !window->editor().dragging; }, 5000));
  ASSERT_NEAR(engine->getParamNormalized(row), 0.4f, 1e-4);

  // The host's side: keys that land on the parent are sent on to the editor's window.
  auto runUntil = [&](const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) {
      XSync(d, False);
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if ((e.type != KeyPress && e.type != KeyRelease) || e.xkey.window != host->parent()) continue;
        XEvent copy = e;
        copy.xkey.window = editorWindow();
        XSendEvent(d, editorWindow(), False, e.type == KeyPress ? KeyPressMask : KeyReleaseMask, &copy);
      }
      XFlush(d);
      window->processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  };
  auto chord = [&](bool shift) {
    const KeyCode control = XKeysymToKeycode(d, XK_Control_L);
    const KeyCode shiftKey = XKeysymToKeycode(d, XK_Shift_L);
    const KeyCode z = XKeysymToKeycode(d, XK_z);
    XTestFakeKeyEvent(d, control, True, CurrentTime);
    if (shift) XTestFakeKeyEvent(d, shiftKey, True, CurrentTime);
    XTestFakeKeyEvent(d, z, True, CurrentTime);
    XTestFakeKeyEvent(d, z, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(d, shiftKey, False, CurrentTime);
    XTestFakeKeyEvent(d, control, False, CurrentTime);
    XSync(d, False);
  };
  // The host's frame has the keyboard (an earlier test may have left the focus nowhere).
  host->moveTo(editorWindow(), 600, 300);
  XSetInputFocus(d, host->parent(), RevertToParent, CurrentTime);
  XSync(d, False);

  // One chord (Ctrl+Z, or with Shift Ctrl+Shift+Z) sets the row to value; the host sees one
  // begin/perform/end.
  const auto expectOneHostEdit = [&](bool shift, float value) {
    calls.clear();
    performed.clear();
    chord(shift);
    ASSERT_TRUE(runUntil([&] { return std::fabs(engine->getParamNormalized(row) - value) < 1e-4f; }));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], std::make_pair('B', row));
    EXPECT_EQ(calls[1], std::make_pair('P', row));
    EXPECT_EQ(calls[2], std::make_pair('E', row));
    EXPECT_NEAR(performed[0], value, 1e-4);
  };
  expectOneHostEdit(false, 0.2f);
  expectOneHostEdit(true, 0.4f);
  // Nothing more is left to redo: the editor handled each chord once.
  EXPECT_FALSE(window->editor().history.canRedo());
  EXPECT_TRUE(window->editor().history.canUndo());

  // A host that hands keys over through its key call (VST3 onKeyDown, VST2 effEditKeyDown,
  // control bit 8): Ctrl+Z is the editor's, other keys stay the host's.
  EXPECT_FALSE(window->hostKey('a', 0, 8));
  EXPECT_FALSE(window->hostKey('z', 0, 0));
  EXPECT_TRUE(window->hostKey('z', 0, 8));
  EXPECT_NEAR(engine->getParamNormalized(row), 0.2f, 1e-4);
  EXPECT_TRUE(window->hostKey('z', 0, 8 | 1));
  EXPECT_NEAR(engine->getParamNormalized(row), 0.4f, 1e-4);
}

// Opening and closing a hundred times leaves no window, no descriptor (connection) and, under
// the sanitizer build, no memory behind; a parent the host destroyed first is no crash.
TEST_F(WindowHostTest, OpenCloseRepeatedlyLeavesNothingBehind) {
  Options::instance().scale = 0.5f;  // the smallest picture: the loop is about windows
  ASSERT_TRUE(window->open(host->parent()));
  window->close();
  const int files = openFileCount();
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(window->open(host->parent()));
    window->onTimer();
    window->close();
  }
  EXPECT_EQ(openFileCount(), files);
  EXPECT_TRUE(host->children(host->parent()).empty());

  ASSERT_TRUE(window->open(host->parent()));
  const Window parent = host->parent();
  host->destroyParent();
  host->pump(*window, 60);
  EXPECT_FALSE(window->isOpen());
  window->close();
  EXPECT_FALSE(window->open(parent));  // no such window any more
  EXPECT_EQ(openFileCount(), files);
}

// Not a pass/fail test: the CPU an open, idle editor costs, driven at the host's 33 ms tick.
// Run with --gtest_also_run_disabled_tests to print the figure.
TEST_F(WindowHostTest, DISABLED_IdleCpuReport) {
  ASSERT_TRUE(window->open(host->parent()));
  host->pump(*window, 500);
  const std::clock_t start = std::clock();
  host->pump(*window, 10000);
  const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
  std::printf("idle editor: %.3f s CPU over 10 s = %.2f %% of a core\n", seconds, seconds * 10);
}

// Menu layout and text wrapping, without a server.
TEST(WindowHostLayout, MenuItemsAndWrappedText) {
  std::vector<MenuItem> menu(3);
  menu[0].text = "Default value";
  menu[0].id = 1;
  menu[1].separator = true;
  menu[2].text = "Enter value...";
  menu[2].id = 2;
  const MenuLayout l = layoutMenu(menu, 1.0f);
  EXPECT_EQ(menuItemAt(menu, l, l.itemTop[0] + 1), 0);
  EXPECT_EQ(menuItemAt(menu, l, l.itemTop[1] + 1), -1);  // a separator is never an item
  EXPECT_EQ(menuItemAt(menu, l, l.itemTop[2] + l.itemHeight[2] - 0.5f), 2);
  EXPECT_EQ(menuItemAt(menu, l, l.height + 5), -1);
  EXPECT_GE(l.width, 120.0f);

  Canvas c;
  c.scale = 1.0f;
  const auto lines = wrapText(
      c,
      "Could not load a-very-long-file-name-that-cannot-fit-anywhere.wav: not a RIFF file\nsecond",
      kFace11, 150);
  ASSERT_GE(lines.size(), 3u);
  for (const auto& line : lines) EXPECT_LE(measureText(c, line, kFace11), 150.0f) << line;
  EXPECT_EQ(lines.back(), "second");
}

// The drawn chooser's folder rows: "..", folders, then .wav files in any case, hidden ones left
// out; "/" has no parent row.
TEST(WindowHostLayout, ChooserFolderRows) {
  const std::string dir = x11ScratchHome() + "/rows";
  std::filesystem::create_directories(dir + "/Beta");
  std::filesystem::create_directories(dir + "/alpha");
  std::filesystem::create_directories(dir + "/.hidden");
  for (const char* f : {"b.WAV", "a.wav", "c.txt", ".x.wav"}) std::ofstream(dir + "/" + f) << "x";
  const auto rows = listChooserFolder(dir);
  std::vector<std::string> names;
  for (const auto& r : rows) names.push_back(r.name + (r.folder ? "/" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"../", "alpha/", "Beta/", "a.wav", "b.WAV"}));
  EXPECT_TRUE(listChooserFolder(dir + "/missing").empty());
  EXPECT_EQ(parentFolder("/a/b/"), "/a");
  EXPECT_EQ(parentFolder("/a"), "/");
  EXPECT_EQ(joinPath("/", "x"), "/x");
  EXPECT_EQ(listChooserFolder("/").empty() || listChooserFolder("/").front().name != "..", true);
}

}  // namespace
}  // namespace velkor::test
