// Choosing a WAV file without holding up the host: either a desktop file chooser run as a
// separate process (zenity or kdialog, when installed) whose answer is read from a pipe, or a
// chooser drawn by us in a dialog window. Both are polled from the editor's timer and events;
// neither loads a toolkit into the host's process nor waits on the UI thread. UI thread only.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

namespace velkor {

class X11Connection;

inline constexpr const char* kWavChooserTitle = "Load WAV into layer";

// What a chooser looks for: its title, the kind of file, and the file name ending (any case).
struct ChooserFiles {
  const char* title;
  const char* kind;
  const char* extension;  // ".wav"
};
inline constexpr ChooserFiles kWavFiles{kWavChooserTitle, "WAV audio", ".wav"};
inline constexpr ChooserFiles kScaleFiles{"Load Scala scale", "Scala scale", ".scl"};
inline constexpr ChooserFiles kMappingFiles{"Load keyboard mapping", "Scala keyboard mapping", ".kbm"};

class WavChooser {
 public:
  enum class State { Running, Picked, Cancelled };
  virtual ~WavChooser() = default;
  // Feeds an X event; true when it was the chooser's.
  virtual bool handleEvent(XEvent& event) { (void)event; return false; }
  // Checks on the chooser (the process's output and exit).
  virtual void poll() {}
  virtual State state() const = 0;
  // The picked file (UTF-8) once state() is Picked.
  virtual const std::string& path() const = 0;
  // The chooser's own window, 0 for a separate process.
  virtual Window window() const { return 0; }
};

// The full path of program when it is an executable file in one of PATH's folders, else "".
std::string findInPath(const std::string& program);

// Starts program ("zenity" or "kdialog") as a file chooser for WAV files, attached to the
// host's window where the program supports it, opening in startFolder. nullptr when the
// program is not installed or cannot be started.
std::unique_ptr<WavChooser> startProcessChooser(const std::string& program, Window attachTo,
                                                const std::string& startFolder,
                                                const ChooserFiles& files = kWavFiles);

// Opens the drawn chooser centred on (centreX, centreY) of the screen. nullptr when its window
// cannot be made.
std::unique_ptr<WavChooser> startDrawnChooser(X11Connection& connection, Window transientFor,
                                              int centreX, int centreY, float scale,
                                              const std::string& startFolder,
                                              const ChooserFiles& files = kWavFiles);

// One row of the drawn chooser's list.
struct ChooserEntry {
  std::string name;
  bool folder = false;
};
// The rows for folder: ".." (unless folder is "/"), then its folders, then its files ending in
// extension (any case), each group sorted by name; hidden entries are left out. Empty when the
// folder cannot be read.
std::vector<ChooserEntry> listChooserFolder(const std::string& folder, const char* extension = ".wav");
// The parent of an absolute folder path ("/" stays "/").
std::string parentFolder(const std::string& folder);
// A folder joined with a name.
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace velkor
