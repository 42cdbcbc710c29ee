// velkor-bank: the factory bank's tools. `velkor-bank audit` renders every factory program
// with the test phrase, prints the programs that fail and a summary, and exits 0 only when all
// pass; --levels FILE also writes each program's loudness for the bank generator.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/voice_render_path.h"
#include "library/factory_bank.h"
#include "library/program_record.h"
#include "rom/platform/large_page_memory.h"
#include "tools/velkor_bank/bank_audit.h"

namespace velkor {
namespace {

// Printed to stdout for an unknown command or --help/-h, and to stderr when there is no command or
// an option or range is bad.
const char kUsage[] =
    "usage: velkor-bank audit [--jobs N] [--levels FILE] [--first INDEX] [--count N]\n"
    "       velkor-bank measure PRESET.qzp...   (the audit's measures of preset texts)\n"
    "       velkor-bank keymaps FIRST LAST      (C4 tuning and loudness of plain ROM keymaps)\n";

// Converts the peak to dBFS as 20·log10(peak), so a peak of 0.5 prints about −6.02; a zero peak
// prints −inf without calling log10(0). The trailing flags appear only when the tail outlasted the
// limit, the program is unpitched or a sample was non-finite.
void printMeasure(const ProgramMeasure& m) {
  std::printf("%-24s peak %6.2f dBFS  %6.1f LUFS  tail %5.2f s%s  C4 %+6.2f cents%s%s\n", m.name.c_str(),
              m.peak > 0.0 ? 20.0 * std::log10(m.peak) : -INFINITY, m.loudnessLufs, m.tailSeconds,
              m.tailEnded ? "" : " (not ended)", m.c4Cents, m.pitched ? "" : " (unpitched)",
              m.finite ? "" : " NON-FINITE");
}

// Reads the whole file in 4 KiB chunks; a file that cannot be opened yields an empty string, which
// the caller parses like any other text.
std::string readText(const char* path) {
  std::string text;
  if (std::FILE* f = std::fopen(path, "rb")) {
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
    std::fclose(f);
  }
  return text;
}

// Takes its argument by value so the sort leaves the caller's vector alone. An odd count gives the
// middle value; an even count averages the two middle ones, e.g. {−20, −18, −14, −12} gives −16.
// The vector must not be empty; callers only pass vectors built by push_back.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Workers pull bank positions from one shared atomic counter. Each slot of measures is written by
// exactly one thread, so no lock is needed, and results stay in bank order whatever order they
// finish in.
int audit(int jobs, const std::string& levelsPath, int first, int count) {
  const auto started = std::chrono::steady_clock::now();
  std::vector<ProgramMeasure> measures(static_cast<size_t>(count));
  std::atomic<int> next{0};
  auto worker = [&] {
    // The atomic post-increment hands each position to exactly one worker; a worker stops once the
    // counter reaches count. The index is set after the measure is assigned, so it holds the bank
    // position.
    for (int i = next++; i < count; i = next++) {
      ProgramRecord record;
      loadFactoryProgram(first + i, record);
      measures[static_cast<size_t>(i)] = measureProgram(record);
      measures[static_cast<size_t>(i)].index = first + i;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < jobs; ++t) threads.emplace_back(worker);
  // All workers are joined before anything reads measures, which is what makes their writes
  // visible here.
  for (std::thread& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  // Only finite loudness values enter a category, so a silent render's −INFINITY cannot pull a
  // median down.
  std::map<int, std::vector<double>> perCategory;
  for (const ProgramMeasure& m : measures) {
    if (std::isfinite(m.loudnessLufs)) perCategory[m.category].push_back(m.loudnessLufs);
  }
  std::map<int, double> medians;
  for (const auto& [c, v] : perCategory) medians[c] = median(v);

  int failed = 0;
  for (const ProgramMeasure& m : measures) {
    // A category without any finite loudness is judged against 0.0; count() is checked first so
    // operator[] does not insert it.
    const std::string findings = auditFindings(m, medians.count(m.category) ? medians[m.category] : 0.0);
    if (findings.empty()) continue;
    ++failed;
    // Programs are numbered from one here, so bank position 0 prints as 001.
    std::printf("FAIL %03d %-21s %-13s %s\n", m.index + 1, m.name.c_str(),
                std::string(kCategoryNames[static_cast<size_t>(m.category)]).c_str(), findings.c_str());
  }

  std::printf("\nLoudness per category (EBU R128 integrated over the test phrase):\n");
  std::printf("  %-14s %5s %8s %8s %8s\n", "category", "count", "median", "lowest", "highest");
  for (const auto& [c, v] : perCategory) {
    // Lowest and highest are printed relative to the median: median −16 and lowest −21 print as
    // −5.0.
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    std::printf("  %-14s %5zu %8.1f %+8.1f %+8.1f\n", std::string(kCategoryNames[static_cast<size_t>(c)]).c_str(),
                v.size(), medians[c], *lo - medians[c], *hi - medians[c]);
  }
  // Only pitched programs compete for worst tuning; every program competes for longest tail.
  // Strict comparisons keep the first of equal values.
  const ProgramMeasure* worstTune = nullptr;
  const ProgramMeasure* longestTail = nullptr;
  double peak = 0.0;
  for (const ProgramMeasure& m : measures) {
    if (m.pitched && (worstTune == nullptr || std::fabs(m.c4Cents) > std::fabs(worstTune->c4Cents))) worstTune = &m;
    if (longestTail == nullptr || m.tailSeconds > longestTail->tailSeconds) longestTail = &m;
    peak = std::max(peak, m.peak);
  }
  if (worstTune != nullptr) {
    std::printf("Worst C4 tuning: %+.2f cents (%03d %s)\n", worstTune->c4Cents, worstTune->index + 1, worstTune->name.c_str());
  }
  if (longestTail != nullptr) {
    std::printf("Longest tail to %.0f dBFS: %.2f s (%03d %s)\n", kQuietDbfs, longestTail->tailSeconds,
                longestTail->index + 1, longestTail->name.c_str());
  }
  std::printf("Highest peak: %.2f dBFS\n", peak > 0.0 ? 20.0 * std::log10(peak) : -INFINITY);
  std::printf("Audited %d programs in %.1f s on %d thread%s: %d passed, %d failed\n", count, seconds, jobs,
              jobs == 1 ? "" : "s", count - failed, failed);

  // Written after the report; a levels file that cannot be opened exits 2 whatever the audit
  // found. One tab-separated line per program follows a '#' header, in bank order.
  if (!levelsPath.empty()) {
    std::FILE* f = std::fopen(levelsPath.c_str(), "w");
    if (f == nullptr) {
      std::fprintf(stderr, "velkor-bank: cannot write %s\n", levelsPath.c_str());
      return 2;
    }
    std::fprintf(f, "# name\tintegrated loudness (LUFS)\tC4 cents\ttail (s)\n");
    for (const ProgramMeasure& m : measures) {
      std::fprintf(f, "%s\t%.2f\t%.2f\t%.2f\n", m.name.c_str(), m.loudnessLufs, m.c4Cents, m.tailSeconds);
    }
    std::fclose(f);
  }
  return failed == 0 ? 0 : 1;
}

// Rejects empty text, trailing characters and values outside [lo, hi]: "12x" and "" fail, "12"
// with lo 1 and hi 64 gives 12.
bool parseCount(const char* text, int lo, int hi, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

int run(int argc, char** argv) {
  useLargePagesForSamples();
  if (argc >= 3 && std::string(argv[1]) == "measure") {
    for (int i = 2; i < argc; ++i) {
      ProgramRecord record;
      initProgram(record);
      programFromText(record, readText(argv[i]), "");
      record.name = argv[i];
      printMeasure(measureProgram(record));
    }
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "keymaps") {
    int lo = 0, hi = 0;
    // The second number is bounded below by the first, so the range must ascend: "5 3" is refused.
    if (!parseCount(argv[2], 0, 511, lo) || !parseCount(argv[3], lo, 511, hi)) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    for (int km = lo; km <= hi; ++km) {
      ProgramRecord record;
      initProgram(record);
      // Each measured program is Init plus this one text, named after its keymap and put in
      // category 0.
      programFromText(record, "rvt=0;max=0;l1km=" + std::to_string(km), "");
      record.name = "keymap " + std::to_string(km);
      record.category = 0;
      printMeasure(measureProgram(record));
    }
    return 0;
  }
  // Exits 0 only for --help or -h; any other wrong command exits 2.
  if (argc < 2 || std::string(argv[1]) != "audit") {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") ? 0 : 2;
  }
  // hardware_concurrency may return 0; the clamp turns that into 1 and caps the default at 16.
  int jobs = static_cast<int>(std::max(1u, std::min(std::thread::hardware_concurrency(), 16u)));
  int first = 0;
  int count = -1;
  std::string levels;
  // Every option takes a value, so arguments are consumed in pairs and a final option without a
  // value is refused.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "velkor-bank: %s needs a value\n%s", arg.c_str(), kUsage);
      return 2;
    }
    const char* value = argv[++i];
    bool ok = true;
    if (arg == "--jobs") ok = parseCount(value, 1, 64, jobs);
    else if (arg == "--first") ok = parseCount(value, 0, kFactoryProgramCount - 1, first);
    else if (arg == "--count") ok = parseCount(value, 1, kFactoryProgramCount, count);
    else if (arg == "--levels") levels = value;
    else ok = false;
    if (!ok) {
      std::fprintf(stderr, "velkor-bank: bad option %s %s\n%s", arg.c_str(), value, kUsage);
      return 2;
    }
  }
  // Without --count the audit runs from --first to the end of the bank. An explicit count is cut
  // so first + count never passes kFactoryProgramCount: with a 128-program bank, --first 120
  // --count 20 audits 8.
  if (count < 0) count = kFactoryProgramCount - first;
  count = std::min(count, kFactoryProgramCount - first);
  return audit(jobs, levels, first, count);
}

}  // namespace
}  // namespace velkor

int main(int argc, char** argv) {
  velkor::reportVoiceRenderPathChoice("velkor-bank");
  return velkor::run(argc, argv);
}
