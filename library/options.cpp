// Options record and options.ini.
#include "library/options.h"

#include <algorithm>
#include <cstdio>

#include "library/platform/file_io.h"
#include "library/platform/user_folder.h"
#include "params/number_text.h"

namespace velkor {

// Splits text on "\n"; a last line without one is still read. Keys are compared untrimmed, so "
// scale=1" is ignored. Example: "scale=3\r\n" gives key "scale" and value "3", and 3 is not below
// kScaleMax, so scale becomes 2.5.
void readOptionsText(std::string_view text, OptionValues& values) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // At the final piece this passes text.size(), which ends the loop.
    start = end + 1;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals);
    const std::string value(line.substr(equals + 1));
    if (key == "scale") {
      // The two comparisons also catch a NaN, which reads as the upper bound.
      float v = readFloat(value);
      if (!(v < kScaleMax)) {
        v = kScaleMax;
      } else if (!(v > kScaleMin)) {
        v = kScaleMin;
      }
      values.scale = v;
    } else if (key == "oversample") {
      // Any number other than 1 becomes 2.
      values.oversample = readInt(value) == 1 ? 1 : 2;
    } else if (key == "polyphony") {
      // Example: 200 becomes 128 and 4 becomes 16.
      values.polyphony = std::clamp(readInt(value), kPolyphonyOptionMin, kPolyphonyOptionMax);
    } else if (key == "datapath") {
      values.dataPath = value;
    }
  }
}

std::string optionsText(const OptionValues& values) {
  char numbers[256];
  // With %.2f, a scale of 1.234 is written as 1.23 and read back as that.
  std::snprintf(numbers, sizeof numbers, "scale=%.2f\noversample=%d\npolyphony=%d\n",
                static_cast<double>(values.scale), values.oversample, values.polyphony);
  std::string text = numbers;
  text += "datapath=";
  // Each break is replaced one for one, so the path keeps its length and comes back as a single
  // line.
  for (const char c : values.dataPath) text += c == '\n' || c == '\r' ? ' ' : c;
  text += '\n';
  return text;
}

Options& Options::instance() {
  // Never deleted, so its destructor never runs.
  static Options* options = new Options();  // lives until the module unloads
  return *options;
}

std::string Options::dataPath() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return dataPath_;
}

void Options::setDataPath(std::string path) {
  const std::lock_guard<std::mutex> lock(mutex_);
  dataPath_ = std::move(path);
}

// Each number is loaded on its own, so a copy taken while setValues runs may mix old and new
// numbers.
OptionValues Options::values() const {
  OptionValues v;
  v.scale = scale.load();
  v.oversample = oversample.load();
  v.polyphony = polyphony.load();
  v.dataPath = dataPath();
  return v;
}

void Options::setValues(const OptionValues& v) {
  scale.store(v.scale);
  oversample.store(v.oversample);
  polyphony.store(v.polyphony);
  setDataPath(v.dataPath);
}

void loadOptions() {
  std::string text;
  if (!readWholeFile(userFolder() + "/options.ini", text)) return;
  Options& options = Options::instance();
  // Starts from the current record, so keys the file lacks keep their present values.
  OptionValues values = options.values();
  readOptionsText(text, values);
  options.setValues(values);
}

void saveOptions() {
  const std::string folder = userFolder();
  // The result is not checked; writeWholeFile fails on its own if the folder is missing.
  ensureFolder(folder);
  writeWholeFile(folder + "/options.ini", optionsText(Options::instance().values()));
}

}  // namespace velkor
