// The user's settings that belong to no project: editor scale, internal oversampling, maximum
// polyphony and a kept data path, read from options.ini in the user folder at the first
// plug-in start and written back after each change on the Options page.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace velkor {

inline constexpr float kScaleMin = 0.5f;
inline constexpr float kScaleMax = 2.5f;
inline constexpr int kPolyphonyOptionMin = 16;
inline constexpr int kPolyphonyOptionMax = 128;

// The four values as options.ini holds them.
struct OptionValues {
  float scale = 1.0f;
  int oversample = 2;   // 1 or 2
  int polyphony = 64;   // 16–128 after reading
  std::string dataPath;
};

// Applies the lines of an options file to values: keys before the first "=", exact and
// case-sensitive; trailing CRs removed; values clamped; later lines win; others ignored.
void readOptionsText(std::string_view text, OptionValues& values);
// "scale=%.2f\noversample=%d\npolyphony=%d\ndatapath=…\n"; line breaks in the data path
// become spaces so that it stays one line.
std::string optionsText(const OptionValues& values);

// The process-wide record. The numbers are atomics so that the UI thread may change them
// while an engine on another thread copies them (QzEngine::applyOptions); nothing reads them
// on the audio thread.
class Options {
 public:
  static Options& instance();

  std::atomic<float> scale{1.0f};
  std::atomic<int> oversample{2};
  std::atomic<int> polyphony{64};
  std::string dataPath() const;
  void setDataPath(std::string path);

  OptionValues values() const;
  void setValues(const OptionValues& values);

  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;

 private:
  Options() = default;
  mutable std::mutex mutex_;  // guards dataPath_
  std::string dataPath_;
};

// UI thread: reads userFolder()/options.ini into the record; a missing or unreadable file
// leaves it unchanged.
void loadOptions();
// UI thread: writes the record to userFolder()/options.ini (creating the folder); a failure
// is ignored and leaves the old file.
void saveOptions();

}  // namespace velkor
