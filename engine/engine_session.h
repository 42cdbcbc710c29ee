// What an engine asks of the session that owns the user's files: the program list it selects
// from (also on the audio thread), the two options it applies, WAV files for its layers and
// saving its program. The engine itself reads and writes no file; a test or a second engine can
// run on a session that never touches the user folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "library/program_record.h"

namespace velkor {

struct WavSample;

class EngineSession {
 public:
  // ---- The program list (see library/program_library.h for the threads of each) ----
  // Any thread, audio included.
  virtual int programCount() const = 0;
  // UI or state thread: loads row into program (a user file is read now); false outside the list.
  virtual bool loadProgramRow(int row, ProgramRecord& program) const = 0;
  // Audio thread: whether row's record is still being parsed; asks for it first; copies a
  // ready record without allocating (out's strings have the ready capacities).
  virtual bool recordPending(int row) const = 0;
  virtual void requestRecord(int row) const = 0;
  virtual bool copyReadyRecord(int row, ProgramRecord& out) const = 0;
  // Any thread: the string capacities a record needs to take any ready record.
  virtual size_t readyNameCapacity() const = 0;
  virtual size_t readyPathCapacity() const = 0;
  // UI thread: writes program as a user program; the row of the file written (or of the first
  // entry named name when the write failed), −1 when there is none. saved receives the outcome.
  virtual int saveProgram(const ProgramRecord& program, bool& saved) = 0;

  // ---- Options, any thread but audio ----
  virtual int polyphonyOption() const = 0;
  virtual int oversampleOption() const = 0;  // 1 or 2

  // UI thread: the WAV at path, loaded (or taken from the cache); null with the reason in
  // error when it does not load.
  virtual const WavSample* loadWav(const std::string& path, std::string* error) = 0;

 protected:
  ~EngineSession() = default;
};

}  // namespace velkor
