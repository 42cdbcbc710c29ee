// velkor-render: plays a Standard MIDI File through the engine into a WAV file, block by
// block as a host would, and prints the duration, the peak level and the render speed.
// Any failure prints one line on stderr, leaves no output file and exits with status 2.
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/midi_file.h"
#include "engine/qz_engine.h"
#include "engine/voice_render_path.h"
#include "library/engine_options.h"
#include "library/platform/file_io.h"
#include "library/platform/output_file.h"
#include "library/program_library.h"
#include "library/program_record.h"
#include "library/session.h"
#include "library/state_chunk.h"
#include "rom/platform/large_page_memory.h"

namespace velkor {
namespace {

constexpr int kExitFailure = 2;

const char kUsage[] =
    "usage: velkor-render [--rate HZ] [--block N] [--oversample 1|2] [--polyphony N]\n"
    "                     [--program INDEX|NAME] [--preset FILE.qzp] [--tail SECONDS]\n"
    "                     [--state CHUNK] [--write-state CHUNK]\n"
    "                     [--tuning FILE.scl [--mapping FILE.kbm]] [--mpe BEND]\n"
    "                     [--format float|int24] IN.mid OUT.wav\n"
    "       velkor-render --list-programs\n";

struct Settings {
  int rate = 44100;
  int block = 512;
  int oversample = 2;
  int polyphony = 64;
  std::optional<std::string> program;
  std::optional<std::string> preset;
  std::optional<std::string> state;       // plug-in state chunk to load before rendering
  std::optional<std::string> writeState;  // where to write the chunk of the rendered program
  std::optional<std::string> tuning;      // Scala scale and keyboard mapping files
  std::optional<std::string> mapping;
  std::optional<int> mpeBend;             // MPE on with this per-note bend range
  double tail = 2.0;
  bool floatFormat = false;
  std::string input;
  std::string output;
};

struct Failure {
  std::string message;
};

// A whole decimal integer in [lo, hi].
int parseInt(const std::string& option, const std::string& text, int lo, int hi) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < lo || v > hi) {
    throw Failure{option + " needs a whole number from " + std::to_string(lo) + " to " +
                  std::to_string(hi) + ", not \"" + text + "\""};
  }
  return static_cast<int>(v);
}

Settings parseArguments(int argc, char** argv) {
  Settings s;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      if (i + 1 >= argc) throw Failure{arg + " needs a value"};
      const std::string value = argv[++i];
      if (arg == "--rate") {
        s.rate = parseInt(arg, value, 22050, 192000);
      } else if (arg == "--block") {
        s.block = parseInt(arg, value, 1, 8192);
      } else if (arg == "--oversample") {
        s.oversample = parseInt(arg, value, 1, 2);
      } else if (arg == "--polyphony") {
        s.polyphony = parseInt(arg, value, 8, kVoiceCount);
      } else if (arg == "--program") {
        s.program = value;
      } else if (arg == "--preset") {
        s.preset = value;
      } else if (arg == "--state") {
        s.state = value;
      } else if (arg == "--write-state") {
        s.writeState = value;
      } else if (arg == "--tuning") {
        s.tuning = value;
      } else if (arg == "--mapping") {
        s.mapping = value;
      } else if (arg == "--mpe") {
        s.mpeBend = parseInt(arg, value, 1, kMpeBendRangeMax);
      } else if (arg == "--tail") {
        char* end = nullptr;
        s.tail = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !(s.tail >= 0.0 && s.tail <= 60.0)) {
          throw Failure{"--tail needs a number of seconds from 0 to 60, not \"" + value + "\""};
        }
      } else if (arg == "--format") {
        if (value != "float" && value != "int24") throw Failure{"--format is float or int24, not \"" + value + "\""};
        s.floatFormat = value == "float";
      } else {
        throw Failure{"unknown option " + arg};
      }
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) throw Failure{"expected IN.mid and OUT.wav"};
  if ((s.program ? 1 : 0) + (s.preset ? 1 : 0) + (s.state ? 1 : 0) > 1) {
    throw Failure{"--program, --preset and --state exclude each other"};
  }
  if (s.mapping && !s.tuning) throw Failure{"--mapping needs --tuning"};
  s.input = positional[0];
  s.output = positional[1];
  return s;
}

std::optional<std::string> readFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  std::string bytes;
  char chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, got);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return bytes;
}

MidiFile loadMidi(const std::string& path) {
  const std::optional<std::string> bytes = readFile(path);
  if (!bytes) throw Failure{"cannot read " + path};
  MidiFile file;
  std::string error;
  if (!parseMidiFile(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), file, error)) {
    throw Failure{path + ": " + error};
  }
  for (const std::string& warning : file.warnings) {
    std::fprintf(stderr, "velkor-render: warning: %s: %s\n", path.c_str(), warning.c_str());
  }
  return file;
}

// A message at its frame of the render.
struct ScheduledMessage {
  int64_t frame = 0;
  TimedMidiMessage message;
};

// The file's messages on the frame grid. A note whose note-off falls within one control tick of
// its note-on (drum tracks often put both on the same tick) has its note-off moved to one
// control tick after the note-on, so it sounds as in other players instead of being silent.
std::vector<ScheduledMessage> schedule(const MidiFile& midi, int rate) {
  constexpr int64_t kShortestNote = 16;  // frames: a control tick at 1x, two at 2x
  std::vector<ScheduledMessage> out;
  out.reserve(midi.messages.size());
  std::vector<int64_t> noteOnFrame(16 * 128, -1);
  for (const TimedMidiMessage& m : midi.messages) {
    ScheduledMessage e{std::llround(m.seconds * rate), m};
    const int kind = m.status & 0xF0;
    int64_t& on = noteOnFrame[static_cast<size_t>((m.status & 0x0F) * 128 + (m.data1 & 0x7F))];
    if (kind == 0x90 && m.data2 > 0) {
      on = e.frame;
    } else if (kind == 0x80 || kind == 0x90) {
      if (on >= 0) e.frame = std::max(e.frame, on + kShortestNote);
      on = -1;
    }
    out.push_back(e);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const ScheduledMessage& a, const ScheduledMessage& b) { return a.frame < b.frame; });
  return out;
}

void chooseProgram(QzEngine& engine, const Settings& s) {
  if (s.state) {
    std::string chunk;
    if (!readWholeFile(*s.state, chunk)) throw Failure{"cannot read state " + *s.state};
    if (!engine.loadState(chunk)) {
      throw Failure{"state " + *s.state + " is not a plug-in state chunk (or is larger than 4 MiB)"};
    }
    return;
  }
  if (s.preset) {
    const std::optional<std::string> text = readFile(*s.preset);
    if (!text) throw Failure{"cannot read preset " + *s.preset};
    ProgramRecord record;
    initProgram(record);
    programFromText(record, *text, "");
    engine.replaceProgram(record);
    return;
  }
  if (!s.program) return;  // library program 0, selected by the engine
  const ProgramLibrary& library = ProgramLibrary::instance();
  const std::string& wanted = *s.program;
  char* end = nullptr;
  const long index = std::strtol(wanted.c_str(), &end, 10);
  if (!wanted.empty() && *end == '\0') {
    if (index < 0 || index >= library.count()) {
      throw Failure{"program index " + wanted + " is outside 0…" + std::to_string(library.count() - 1)};
    }
    engine.selectProgram(static_cast<int>(index));
    return;
  }
  const int found = library.findProgramByName(wanted);
  if (found < 0) throw Failure{"no program named \"" + wanted + "\""};
  engine.selectProgram(found);
}

// The tuning and MPE options, over what a state chunk brought.
void applyPlaying(QzEngine& engine, const Settings& s) {
  if (s.tuning) {
    std::string scl, kbm;
    if (!readWholeFile(*s.tuning, scl)) throw Failure{"cannot read tuning " + *s.tuning};
    if (s.mapping && !readWholeFile(*s.mapping, kbm)) throw Failure{"cannot read mapping " + *s.mapping};
    std::string name = std::filesystem::path(*s.tuning).stem().string();
    std::string error;
    if (!engine.setTuning(scl, kbm, name, &error)) throw Failure{error};
  }
  if (s.mpeBend) engine.setMpe(true, 15, *s.mpeBend);
}

// One line per library program, tab-separated: number as the browser shows it (index + 1),
// name, category, layers switched on, and "U" for a user program.
// Tabs and line breaks in a name are written as spaces, so every line keeps its five fields.
void listPrograms() {
  int number = 0;
  for (const ProgramEntry& e : ProgramLibrary::instance().entries()) {
    const int category = std::clamp(e.category, 0, kCategoryCount - 1);
    std::string name = e.name;
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    std::printf("%03d\t%s\t%s\t%d%s\n", ++number, name.c_str(),
                std::string(kCategoryNames[static_cast<size_t>(category)]).c_str(), e.layerCount,
                e.isUser ? "\tU" : "");
  }
  for (const std::string& file : ProgramLibrary::instance().skippedFiles()) {
    std::fprintf(stderr, "velkor-render: warning: %s is unreadable or larger than 1 MiB and was skipped\n",
                 file.c_str());
  }
}

// Writes through OutputFile: a temporary file beside the output (a symlink's target) renamed
// into place on success, or a stream (/dev/null, a pipe) filled at the end; a failure never
// leaves a partial OUT.wav behind.
class WavOutput {
 public:
  WavOutput(const std::string& path, int rate, bool floatFormat) : path_(path) {
    if (!out_.open(path)) throw Failure{"cannot write " + path + ": " + out_.error()};
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | (floatFormat ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24);
    file_ = sf_open_fd(out_.fd(), SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr) throw Failure{"cannot write " + path + ": " + sf_strerror(nullptr)};
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  }
  ~WavOutput() {
    if (file_ != nullptr) sf_close(file_);
  }
  WavOutput(const WavOutput&) = delete;
  WavOutput& operator=(const WavOutput&) = delete;

  void write(const float* interleaved, int frames) {
    if (sf_writef_float(file_, interleaved, frames) != frames) {
      throw Failure{"cannot write " + path_ + ": " + sf_strerror(file_)};
    }
  }

  void commit() {
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (closed != 0) throw Failure{"cannot write " + path_};
    if (!out_.commit()) throw Failure{"cannot write " + path_ + ": " + out_.error()};
  }

 private:
  std::string path_;
  OutputFile out_;
  SNDFILE* file_ = nullptr;
};

int run(int argc, char** argv) {
  useLargePagesForSamples();
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--list-programs") {
    listPrograms();
    return 0;
  }
  const Settings s = parseArguments(argc, argv);
  const MidiFile midi = loadMidi(s.input);

  engineOptions().oversample = s.oversample;
  engineOptions().polyphony = s.polyphony;
  auto engine = std::make_unique<QzEngine>(Session::shared());
  engine->applyOptions();
  engine->updateSampleRate(s.rate);
  engine->prepareBlockSize(s.block);
  chooseProgram(*engine, s);
  applyPlaying(*engine, s);
  // The state file is prepared now and put in place only after the render succeeded.
  OutputFile stateFile;
  if (s.writeState) {
    const std::string chunk = engine->saveState();
    if (!stateFile.open(*s.writeState) || !stateFile.write(chunk)) {
      throw Failure{"cannot write state " + *s.writeState + ": " + stateFile.error()};
    }
  }

  WavOutput wav(s.output, s.rate, s.floatFormat);
  const int64_t totalFrames = static_cast<int64_t>(std::ceil((midi.lengthSeconds + s.tail) * s.rate));
  std::vector<float> left(static_cast<size_t>(s.block));
  std::vector<float> right(static_cast<size_t>(s.block));
  // Output is gathered into chunks of at least kWriteFrames so tiny blocks write efficiently.
  constexpr int kWriteFrames = 8192;
  std::vector<float> interleaved;
  interleaved.reserve(2 * static_cast<size_t>(kWriteFrames + s.block));
  std::vector<MidiEvent> events;
  const std::vector<ScheduledMessage> messages = schedule(midi, s.rate);
  size_t next = 0;
  float peak = 0.0f;
  const bool chosenProgram = s.program || s.preset || s.state;
  const auto started = std::chrono::steady_clock::now();
  for (int64_t start = 0; start < totalFrames; start += s.block) {
    const int frames = static_cast<int>(std::min<int64_t>(s.block, totalFrames - start));
    events.clear();
    while (next < messages.size()) {
      const TimedMidiMessage& m = messages[next].message;
      const int64_t at = messages[next].frame;
      if (at >= start + frames) break;
      ++next;
      // A program chosen on the command line wins over the file's program changes.
      if (chosenProgram && (m.status & 0xF0) == 0xC0) continue;
      events.push_back({static_cast<int32_t>(std::max<int64_t>(at - start, 0)), m.status, m.data1, m.data2});
    }
    const double tempo = midi.tempoAt(static_cast<double>(start) / s.rate);
    engine->processBlock(left.data(), right.data(), frames, events.data(),
                         static_cast<int>(events.size()), tempo);
    for (int i = 0; i < frames; ++i) {
      const float l = left[static_cast<size_t>(i)];
      const float r = right[static_cast<size_t>(i)];
      interleaved.push_back(l);
      interleaved.push_back(r);
      peak = std::max({peak, std::fabs(l), std::fabs(r)});
    }
    if (interleaved.size() >= 2 * static_cast<size_t>(kWriteFrames)) {
      wav.write(interleaved.data(), static_cast<int>(interleaved.size() / 2));
      interleaved.clear();
    }
  }
  wav.write(interleaved.data(), static_cast<int>(interleaved.size() / 2));
  wav.commit();
  if (s.writeState && !stateFile.commit()) {
    throw Failure{"cannot write state " + *s.writeState + ": " + stateFile.error()};
  }
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double duration = static_cast<double>(totalFrames) / s.rate;
  const double peakDb = peak > 0.0f ? 20.0 * std::log10(peak) : -INFINITY;
  std::printf("%s: %.2f s, peak %.1f dBFS, %.1fx real time\n", s.output.c_str(), duration, peakDb,
              elapsed > 0.0 ? duration / elapsed : 0.0);
  return 0;
}

}  // namespace
}  // namespace velkor

int main(int argc, char** argv) {
  velkor::reportVoiceRenderPathChoice("velkor-render");
  try {
    return velkor::run(argc, argv);
  } catch (const velkor::Failure& failure) {
    std::fprintf(stderr, "velkor-render: %s\n", failure.message.c_str());
    if (failure.message.rfind("expected", 0) == 0 || failure.message.rfind("unknown", 0) == 0) {
      std::fputs(velkor::kUsage, stderr);
    }
    return velkor::kExitFailure;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velkor-render: %s\n", e.what());
    return velkor::kExitFailure;
  }
}
