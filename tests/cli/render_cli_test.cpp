// velkor-render run as a program: the demo renders at every rate, factor and block size the
// scripts rely on, and every failure gives one clear line on stderr, status 2 and no file.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sstream>
#include <thread>
#include <vector>

#include "cli/midi_file.h"
#include "library/platform/file_io.h"
#include "library/platform/user_folder.h"
#include "library/program_record.h"
#include "tests/support/temp_folder.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

const std::string kDemo = "tests/data/demo.mid";

struct CommandResult {
  int status = -1;
  std::string stdoutText;
  std::string stderrText;
};

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class RenderCliTest : public ::testing::Test {
 protected:
  CommandResult run(const std::string& arguments) {
    const fs::path out = dir_ / "stdout.txt";
    const fs::path err = dir_ / "stderr.txt";
    const std::string command = std::string(VELKOR_RENDER) + " " + arguments + " >" + out.string() +
                                " 2>" + err.string();
    const int raw = std::system(command.c_str());
    CommandResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.stdoutText = readText(out);
    r.stderrText = readText(err);
    return r;
  }

  // Expects the failure contract: status 2, one line naming the problem, no output left.
  void expectFailure(const std::string& arguments, const fs::path& output, const std::string& hint) {
    const CommandResult r = run(arguments);
    EXPECT_EQ(r.status, 2) << arguments;
    EXPECT_NE(r.stderrText.find("velkor-render: "), std::string::npos) << r.stderrText;
    EXPECT_NE(r.stderrText.find(hint), std::string::npos) << arguments << "\n" << r.stderrText;
    EXPECT_TRUE(r.stdoutText.empty()) << r.stdoutText;
    EXPECT_FALSE(fs::exists(output)) << arguments;
    EXPECT_FALSE(fs::exists(output.string() + ".partial")) << arguments;
  }

  fs::path write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  test::TempFolder folder_{"render"};
  fs::path dir_ = folder_.path();
};

struct DemoCase {
  int rate;
  int oversample;
  int block;
};

class RenderDemoTest : public RenderCliTest, public ::testing::WithParamInterface<DemoCase> {};

TEST_P(RenderDemoTest, RendersTheDemo) {
  const DemoCase c = GetParam();
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(kDemo, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  MidiFile demo;
  std::string error;
  ASSERT_TRUE(parseMidiFile(bytes.data(), bytes.size(), demo, error)) << error;
  EXPECT_GT(demo.lengthSeconds, 10.0);
  EXPECT_LT(demo.lengthSeconds, 20.0);

  const fs::path out = dir_ / "demo.wav";
  const std::string args = "--rate " + std::to_string(c.rate) + " --oversample " +
                           std::to_string(c.oversample) + " --block " + std::to_string(c.block) +
                           " --tail 0.5 " + kDemo + " " + out.string();
  const CommandResult r = run(args);
  ASSERT_EQ(r.status, 0) << args << "\n" << r.stderrText;
  EXPECT_NE(r.stdoutText.find(" s, peak "), std::string::npos) << r.stdoutText;
  EXPECT_NE(r.stdoutText.find("x real time"), std::string::npos) << r.stdoutText;
  SF_INFO info{};
  SNDFILE* f = sf_open(out.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr) << args;
  EXPECT_EQ(info.samplerate, c.rate);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
  EXPECT_EQ(info.frames, static_cast<sf_count_t>(std::ceil((demo.lengthSeconds + 0.5) * c.rate)));
  sf_close(f);
}

INSTANTIATE_TEST_SUITE_P(
    RatesFactorsBlocks, RenderDemoTest,
    ::testing::Values(DemoCase{44100, 1, 1}, DemoCase{44100, 1, 64}, DemoCase{44100, 1, 4096},
                      DemoCase{44100, 2, 1}, DemoCase{44100, 2, 64}, DemoCase{44100, 2, 4096},
                      DemoCase{48000, 1, 1}, DemoCase{48000, 1, 64}, DemoCase{48000, 1, 4096},
                      DemoCase{48000, 2, 1}, DemoCase{48000, 2, 64}, DemoCase{48000, 2, 4096}),
    [](const ::testing::TestParamInfo<DemoCase>& p) {
      return std::to_string(p.param.rate) + "Hz_" + std::to_string(p.param.oversample) +
             "x_block" + std::to_string(p.param.block);
    });

TEST_F(RenderCliTest, ProgramPresetAndFormatChoices) {
  const fs::path out = dir_ / "out.wav";
  // A preset as program files hold it: a quieter, single-factor Init.
  ProgramRecord record;
  initProgram(record);
  record.name = "Quiet";
  std::string text = programToText(record, "");
  text += "vol=0.2\n";
  const fs::path preset = dir_ / "quiet.qzp";
  std::ofstream(preset) << text;
  const std::string cases[] = {
      "--program 0", "--program \"Royal Concert\"", "--preset " + preset.string(),
      "--format float --polyphony 8 --tail 0", "--format int24 --rate 22050 --block 8192",
      "--rate 192000 --block 7 --tail 0"};
  for (const std::string& options : cases) {
    const CommandResult r = run(options + " " + kDemo + " " + out.string());
    ASSERT_EQ(r.status, 0) << options << "\n" << r.stderrText;
    SF_INFO info{};
    SNDFILE* f = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    const bool isFloat = options.find("float") != std::string::npos;
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, isFloat ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24) << options;
    sf_close(f);
    fs::remove(out);
  }
}

// VELKOR_SIMD picks the voice path: every setting renders the demo to the same bytes, and a
// setting the processor cannot honour says so once on stderr and renders anyway.
TEST_F(RenderCliTest, EverySimdSettingRendersTheSameFile) {
  std::string first;  // 24-bit files: a float file's PEAK chunk carries the time of writing
  for (const std::string setting : {"auto", "sse2", "avx2", "avx512", "avx-9000"}) {
    const fs::path out = dir_ / ("simd-" + setting + ".wav");
    const std::string command = "VELKOR_SIMD=" + setting + " " + std::string(VELKOR_RENDER) + " " +
                                kDemo + " " + out.string() + " >/dev/null 2>" + (dir_ / "simd.err").string();
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;
    const std::string err = readText(dir_ / "simd.err");
    if (setting == "avx-9000") {
      EXPECT_EQ(err.rfind("velkor-render: VELKOR_SIMD=avx-9000 is not one of", 0), 0u) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else if (setting != "avx512") {  // avx512 may fall back on this processor
      EXPECT_EQ(err, "") << setting;
    }
    std::ifstream in(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GT(bytes.size(), 100000u);
    if (first.empty()) first = bytes;
    EXPECT_TRUE(bytes == first) << "VELKOR_SIMD=" << setting << " renders other samples";
  }
}

// The left channel of a WAV file as floats.
std::vector<float> readLeft(const fs::path& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (f == nullptr) return {};
  std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(f, frames.data(), info.frames);
  sf_close(f);
  std::vector<float> left;
  for (size_t i = 0; i < frames.size(); i += static_cast<size_t>(info.channels)) left.push_back(frames[i]);
  return left;
}

double rms(const std::vector<float>& samples, size_t first, size_t count) {
  double sum = 0.0;
  for (size_t i = first; i < first + count && i < samples.size(); ++i) sum += double{samples[i]} * samples[i];
  return std::sqrt(sum / static_cast<double>(count));
}

// A held note under a CC 74 sweep from 0 up to 127 over two seconds: unbound, the controller
// changes nothing; bound to layer 1's cutoff by a "learn." line in the state chunk, the note
// starts dark and opens up.
TEST_F(RenderCliTest, StateBindingsMoveTheirParameters) {
  MidiFileWriter w(0, 480);  // 120 BPM: 960 ticks a second
  w.beginTrack();
  w.message(0, 0xB0, 74, 0);
  w.message(0, 0x90, 60, 110);
  for (int step = 1; step <= 127; ++step) {
    w.message(static_cast<uint32_t>(step * 15), 0xB0, 74, static_cast<uint8_t>(step));
  }
  w.message(2400, 0x80, 60, 0);
  w.endTrack(2400);
  const fs::path sweep = write("sweep.mid", w.bytes());
  MidiFileWriter plain(0, 480);
  plain.beginTrack();
  plain.message(0, 0x90, 60, 110);
  plain.message(2400, 0x80, 60, 0);
  plain.endTrack(2400);
  const fs::path still = write("still.mid", plain.bytes());

  // Program 0's first layer plays through a low-pass filter.
  const fs::path chunk = dir_ / "plain.chunk";
  ASSERT_EQ(run("--program 0 --tail 0 --write-state " + chunk.string() + " " + still.string() + " " +
                (dir_ / "x.wav").string()).status, 0);
  const fs::path bound = dir_ / "bound.chunk";
  std::ofstream(bound) << readText(chunk) << "learn.74=l1cut\n";

  const auto render = [&](const fs::path& state, const fs::path& midi, const std::string& name) {
    const fs::path out = dir_ / name;
    const CommandResult r = run("--tail 0 --format float --state " + state.string() + " " +
                                midi.string() + " " + out.string());
    EXPECT_EQ(r.status, 0) << r.stderrText;
    return readLeft(out);
  };
  const std::vector<float> reference = render(chunk, still, "reference.wav");
  const std::vector<float> unbound = render(chunk, sweep, "unbound.wav");
  const std::vector<float> learned = render(bound, sweep, "learned.wav");
  ASSERT_GT(reference.size(), 88200u);
  // CC 74 has no duty of its own: only the tick boundaries its messages make differ.
  ASSERT_EQ(unbound.size(), reference.size());
  float largest = 0.0f;
  for (size_t i = 0; i < unbound.size(); ++i) largest = std::max(largest, std::fabs(unbound[i] - reference[i]));
  EXPECT_LT(largest, 1e-4f);

  // The first quarter second: the cutoff near its lowest; the last: fully open again.
  const size_t quarter = 11025;
  const double early = rms(learned, 0, quarter), earlyOpen = rms(unbound, 0, quarter);
  const double late = rms(learned, 88200 - 2 * quarter, quarter);
  const double lateOpen = rms(unbound, 88200 - 2 * quarter, quarter);
  EXPECT_LT(early, 0.1 * earlyOpen) << early << " vs " << earlyOpen;
  EXPECT_NEAR(late, lateOpen, 0.25 * lateOpen) << late << " vs " << lateOpen;

  // The bindings come back out with the state.
  const fs::path again = dir_ / "again.chunk";
  ASSERT_EQ(run("--state " + bound.string() + " --write-state " + again.string() + " " + still.string() +
                " " + (dir_ / "y.wav").string()).status, 0);
  EXPECT_NE(readText(again).find("\nlearn.74=l1cut\n"), std::string::npos);
}

// OUT and --write-state follow the file system: a symlink's target is replaced (the link
// stays), a FIFO is written as a stream, and the state file appears only when the render worked.
TEST_F(RenderCliTest, OutputsGoThroughSymlinksAndIntoStreams) {
  fs::create_directories(dir_ / "real");
  const fs::path target = dir_ / "real" / "take.wav", link = dir_ / "take.wav";
  write("real/take.wav", {'o', 'l', 'd'});
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real/take.wav", link);
  const fs::path stateTarget = dir_ / "real" / "song.chunk", stateLink = dir_ / "song.chunk";
  fs::create_symlink("real/song.chunk", stateLink);
  ASSERT_EQ(run("--tail 0 --write-state " + stateLink.string() + " " + kDemo + " " + link.string()).status, 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink(stateLink));
  EXPECT_GT(fs::file_size(target), 100000u);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(readText(stateTarget).rfind("VELKORSTATE=1", 0), 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), fs::directory_iterator{}), 2);

  const fs::path fifo = dir_ / "pipe.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // This end, open for writing too, lets the reader's open return at once and keeps its EOF
  // back until the render has finished, whether or not the render ever opens the FIFO.
  const int held = open(fifo.c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  std::string streamed;
  std::thread reader([&] { streamed = readText(fifo); });
  const CommandResult piped = run("--tail 0 " + kDemo + " " + fifo.string());
  close(held);
  reader.join();
  EXPECT_EQ(piped.status, 0) << piped.stderrText;
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(streamed.size(), fs::file_size(target)) << "the same WAV, streamed";

  // The render fails (OUT is a folder): the state file is not written either.
  const fs::path state = dir_ / "left.chunk";
  const CommandResult failed = run("--write-state " + state.string() + " " + kDemo + " " + dir_.string());
  EXPECT_EQ(failed.status, 2);
  EXPECT_NE(failed.stderrText.find("folder"), std::string::npos) << failed.stderrText;
  EXPECT_FALSE(fs::exists(state));
}

// A damaged MIDI file that other players play renders too, with one warning line per kind of
// damage; a note whose note-off shares its note-on's tick still sounds.
TEST_F(RenderCliTest, DamagedMidiFilesPlayWithAWarningAndShortNotesSound) {
  std::vector<uint8_t> demo;
  {
    std::ifstream in(kDemo, std::ios::binary);
    demo.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const fs::path cut = write("cut.mid", std::vector<uint8_t>(demo.begin(), demo.begin() + static_cast<long>(demo.size() / 2)));
  const fs::path out = dir_ / "out.wav";
  const CommandResult r = run("--tail 0 " + cut.string() + " " + out.string());
  EXPECT_EQ(r.status, 0) << r.stderrText;
  EXPECT_NE(r.stderrText.find("velkor-render: warning: "), std::string::npos) << r.stderrText;
  // Two kinds of damage: a track cut inside an event, and the tracks after it missing.
  EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 2) << r.stderrText;
  EXPECT_TRUE(fs::exists(out));

  MidiFileWriter w(0, 480);
  w.beginTrack();
  for (uint32_t beat = 0; beat < 4; ++beat) {
    w.message(beat * 480, 0x90, 60, 110);
    w.message(beat * 480, 0x80, 60, 0);
  }
  w.endTrack(4 * 480);
  const fs::path drums = write("drums.mid", w.bytes());
  const CommandResult played = run("--tail 1 " + drums.string() + " " + out.string());
  ASSERT_EQ(played.status, 0) << played.stderrText;
  EXPECT_EQ(played.stdoutText.find("peak -inf"), std::string::npos) << played.stdoutText;
  const size_t at = played.stdoutText.find("peak ");
  ASSERT_NE(at, std::string::npos) << played.stdoutText;
  EXPECT_GT(std::stod(played.stdoutText.substr(at + 5)), -40.0) << played.stdoutText;
}

// --list-programs is TSV: a tab or line break in a user program's name is written as a space;
// a program file over 1 MiB is skipped with a warning.
TEST_F(RenderCliTest, ListProgramsKeepsFiveFieldsWhateverTheNames) {
  ASSERT_TRUE(ensureFolder(programsFolder()));
  ASSERT_TRUE(writeWholeFile(programsFolder() + "/odd.qzp", "name=Tab\tIn\rName\ncat=3\n"));
  // A program file over 1 MiB (here a sparse 2 GB one) is skipped with a warning, not read.
  const std::string huge = programsFolder() + "/huge.qzp";
  { std::ofstream(huge) << "name=Huge\n"; }
  fs::resize_file(huge, uintmax_t{2} << 30);
  const CommandResult r = run("--list-programs");
  ASSERT_EQ(r.status, 0);
  fs::remove(programsFolder() + "/odd.qzp");
  fs::remove(huge);
  EXPECT_NE(r.stderrText.find("huge.qzp"), std::string::npos) << r.stderrText;
  EXPECT_EQ(r.stdoutText.find("Huge"), std::string::npos);
  size_t lines = 0, user = 0;
  std::istringstream in(r.stdoutText);
  for (std::string line; std::getline(in, line); ++lines) {
    const auto tabs = std::count(line.begin(), line.end(), '\t');
    EXPECT_TRUE(tabs == 3 || tabs == 4) << line;
    if (line.ends_with("\tU")) {
      ++user;
      EXPECT_NE(line.find("\tTab In Name\t"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(user, 1u);
  EXPECT_GT(lines, 1000u);
}

TEST_F(RenderCliTest, FailuresExitWithStatusTwoAndLeaveNoFile) {
  const fs::path out = dir_ / "out.wav";
  std::vector<uint8_t> demo;
  {
    std::ifstream in(kDemo, std::ios::binary);
    demo.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<uint8_t> badHeader = demo;
  badHeader[0] = 'X';
  const fs::path bad = write("bad.mid", badHeader);
  const fs::path empty = write("empty.mid", {});

  expectFailure(bad.string() + " " + out.string(), out, "MThd");
  expectFailure(empty.string() + " " + out.string(), out, "not a Standard MIDI File");
  expectFailure((dir_ / "missing.mid").string() + " " + out.string(), out, "cannot read");
  expectFailure("--preset " + (dir_ / "missing.qzp").string() + " " + kDemo + " " + out.string(), out,
                "cannot read preset");
  expectFailure("--preset " + dir_.string() + " " + kDemo + " " + out.string(), out, "cannot read preset");
  const fs::path nowhere = dir_ / "no-such-folder" / "out.wav";
  expectFailure(kDemo + " " + nowhere.string(), nowhere, "cannot write");
  fs::create_directories(dir_ / "taken.wav");
  const CommandResult intoFolder = run(kDemo + " " + (dir_ / "taken.wav").string());
  EXPECT_EQ(intoFolder.status, 2);
  EXPECT_NE(intoFolder.stderrText.find("cannot write"), std::string::npos) << intoFolder.stderrText;
  EXPECT_FALSE(fs::exists(dir_ / "taken.wav.partial"));

  const std::pair<std::string, std::string> usage[] = {
      {"--rate 8000", "--rate"},         {"--rate 48k", "--rate"},     {"--block 0", "--block"},
      {"--block 8193", "--block"},       {"--oversample 4", "--oversample"},
      {"--polyphony 500", "--polyphony"}, {"--tail -1", "--tail"},      {"--tail nan", "--tail"},
      {"--format mp3", "--format"},      {"--program 99999", "outside"}, {"--program Nothing", "no program named"},
      {"--program 0 --preset x.qzp", "exclude"}, {"--bogus 1", "unknown option"},
      {"--mapping tests/data/tuning/white_keys_a440.kbm", "--mapping needs --tuning"},
      {"--tuning tests/data/tuning/white_keys_a440.kbm", "Scale file: line 5:"},
      {"--tuning tests/data/tuning/ptolemy.scl --mapping tests/data/tuning/ptolemy.scl", "Mapping file: line 2: the map size"},
      {"--tuning missing.scl", "cannot read tuning"}, {"--mpe 0", "--mpe"}};
  for (const auto& [options, hint] : usage) {
    expectFailure(options + " " + kDemo + " " + out.string(), out, hint);
  }
  expectFailure(kDemo, out, "expected IN.mid and OUT.wav");
  expectFailure(kDemo + " " + out.string() + " --rate", out, "needs a value");
}

}  // namespace
}  // namespace velkor
