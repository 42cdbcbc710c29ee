// The user's side of a running module: the options, the favourites, the program library and
// the WAV files, all kept in the user folder. Built once per process, before the first engine,
// and handed to every engine, which reaches files only through it.
#pragma once

#include "engine/engine_session.h"

namespace velkor {

class Favourites;
class Options;
class ProgramLibrary;

class Session final : public EngineSession {
 public:
  // UI thread: the process-wide session, prepared on the first call: options and favourites
  // read, the program library built while the engine's shared tables and sound ROM are
  // prepared, and its user records then parsed in the background.
  static Session& shared();

  ProgramLibrary& library() const;
  Options& options() const;
  Favourites& favourites() const;

  int programCount() const override;
  bool loadProgramRow(int row, ProgramRecord& program) const override;
  bool recordPending(int row) const override;
  void requestRecord(int row) const override;
  bool copyReadyRecord(int row, ProgramRecord& out) const override;
  size_t readyNameCapacity() const override;
  size_t readyPathCapacity() const override;
  int saveProgram(const ProgramRecord& program, bool& saved) override;
  int polyphonyOption() const override;
  int oversampleOption() const override;
  const WavSample* loadWav(const std::string& path, std::string* error) override;

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

 private:
  Session();
  ~Session() = default;
};

}  // namespace velkor
