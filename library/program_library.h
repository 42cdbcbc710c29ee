// The one list of programs the whole module sees: the 1018 factory programs, then the user's
// program files ("*.qzp" in the user folder's "Programs"), with saving and name lookup. The
// engine, the editor and both shells select from it by index.
//
// A rebuild stats the user files and reads what the list shows (name, category, layers) only
// from those whose size or modification time differ from the folder's index ("Programs/.index",
// program_index.h), which it then brings up to date. The full record of a user program is
// parsed later, off the audio thread: by a background worker once an engine has asked for it
// (prepareRecordsInBackground), by loadProgramRow, or by prepareRecords.
//
// Threads: every operation may be called from the UI thread and the host's state thread at the
// same time (a rebuild builds the new list aside and swaps it in). Only count(), recordPending(),
// requestRecord() and copyReadyRecord() may be called on the audio thread: they read without
// allocating, parsing or waiting.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "library/program_record.h"

namespace velkor {

struct ProgramEntry {
  std::string name;          // UTF-8; a user file's "name" line, else its file name
  int32_t category = 12;     // as stored; user files are not clamped
  bool isUser = false;
  int32_t factoryIndex = -1;  // index into kFactoryPrograms; −1 for user entries
  std::string path;           // full path of the user file; empty for factory entries
  int32_t layerCount = 1;     // layers switched on, at least 1
};

// A record whose name has at least this capacity, and whose WAV paths have at least
// readyPathCapacity(), can receive any ready-made record by copyReadyRecord without allocating
// (longer strings are refused there).
inline constexpr size_t kReadyNameCapacity = 256;

// A user program file larger than this is not read: it is skipped (and named by
// skippedFiles()), so a huge or sparse file can neither stall nor exhaust a rebuild.
inline constexpr size_t kProgramFileMaxBytes = size_t{1} << 20;

class ProgramLibrary {
 public:
  // UI or state thread: the process-wide library, built on the first call.
  static ProgramLibrary& instance();

  // UI or state thread: lists the factory programs and the user program files again, reading
  // the name, category and layers of each file the index does not hold as it is now, and
  // rewrites the index when that changed. Full records are parsed afterwards (see above).
  void rebuild();

  // UI or state thread: from now on a worker thread parses the records of each new list
  // (its WAVs load through the WAV cache), so that a program change on the audio thread finds
  // them ready. Engines call it; a program that only lists the programs never starts it.
  void prepareRecordsInBackground();
  // UI or state thread: parses every record of the current list not parsed yet, now.
  void prepareRecords();
  // Any thread: whether index is a user program whose record is not parsed yet (and has not
  // failed to read): copyReadyRecord refuses it now and will take it later.
  bool recordPending(int index) const;
  // Any thread, audio included: asks the worker to parse index before the others.
  void requestRecord(int index) const { wanted_.store(index, std::memory_order_release); }

  // Any thread, audio included.
  int count() const { return count_.load(std::memory_order_acquire); }
  // Any thread: grows with every rebuild, so that hosts showing the list can be told it changed.
  uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

  // UI or state thread: the names of the user files the last rebuild skipped because they are
  // larger than kProgramFileMaxBytes or could not be read.
  std::vector<std::string> skippedFiles() const;

  // UI or state thread: a copy of entry index; an entry with an empty name outside the list.
  ProgramEntry entry(int index) const;
  std::string name(int index) const { return entry(index).name; }
  // UI or state thread: all entries, in library order.
  std::vector<ProgramEntry> entries() const;

  // UI or state thread: index of the first entry whose name equals name byte for byte, or −1.
  int findProgramByName(std::string_view name) const;
  // UI or state thread: index of the user entry read from the file that saveProgram writes
  // for a program of this name, or −1. A user copy named like a factory program is found
  // here, not the factory entry.
  int findUserProgramFile(std::string_view name) const;
  // Any thread but audio: whether a factory program has exactly this name.
  bool isFactoryName(std::string_view name) const;

  // UI or state thread: index outside the list → false, program unchanged. Otherwise program
  // starts as "Init"; a factory entry loads from its text, a user entry from its file, read
  // now (false when it cannot be read; program stays "Init"; a file without a name line
  // takes the entry's name).
  bool loadProgramRow(int index, ProgramRecord& program) const;

  // Audio thread (also any other): copies the ready record of index into out. No allocation as
  // long as out's strings have the ready capacities above. False, out unchanged, for an index
  // outside the list, a record not parsed yet (recordPending) or a string longer than out holds.
  bool copyReadyRecord(int index, ProgramRecord& out) const;
  // Any thread: the longest name and WAV path among the records of the last rebuild's list,
  // parsed or not (factory programs have no WAV paths, so this is usually 0 for paths).
  size_t readyNameCapacity() const;
  size_t readyPathCapacity() const { return longestPath_.load(std::memory_order_acquire); }

  // UI or state thread: writes program to programsFolder()/sanitizeFileName(name) + ".qzp"
  // (overwriting a file of that name), then rebuilds. False when the write failed; the old
  // file is then untouched and the library is rebuilt anyway.
  bool saveProgram(const ProgramRecord& program);
  // UI thread: whether saveProgram under name would replace a file in the user folder.
  bool userFileExists(std::string_view name) const;

  ProgramLibrary(const ProgramLibrary&) = delete;
  ProgramLibrary& operator=(const ProgramLibrary&) = delete;

 private:
  struct UserPrograms;
  class Reader;

  class Worker;

  ProgramLibrary() = default;
  void rebuildLocked();
  // The ready record behind index, or null (also while not parsed); only inside a Reader.
  const ProgramRecord* readyRecord(const UserPrograms& user, int index) const;
  // Parses user entry i of user from text into its slot unless one is there; not on the audio
  // thread, only while user stays alive (a Reader, or the worker before a rebuild stops it).
  static void publishRecord(const UserPrograms& user, size_t i, const ProgramRecord& record);
  static void parseRecord(const UserPrograms& user, size_t i);
  // The worker's loop over the list it was started for, until done or told to stop.
  void prepareInWorker(const UserPrograms& user, const std::atomic<bool>& stop) const;

  std::mutex rebuildMutex_;  // one rebuild or save at a time; never taken by a reader
  std::atomic<UserPrograms*> user_{nullptr};
  std::atomic<int> count_{0};
  std::atomic<uint64_t> generation_{0};
  std::atomic<size_t> longestName_{0};
  std::atomic<size_t> longestPath_{0};
  mutable std::atomic<int> readers_{0};
  mutable std::atomic<int> wanted_{-1};
  Worker* worker_ = nullptr;  // under rebuildMutex_; null until prepareRecordsInBackground
  bool workerStopped_ = false;  // under rebuildMutex_; set at exit or unload
};

// File name for a program name: each of \ / : * ? " < > | and every byte below 0x20 becomes
// "_", the result is cut to 240 bytes (a whole UTF-8 character) so the file name with its
// extension fits, trailing spaces go, and an empty result is "Untitled". Leading spaces and
// dots stay.
std::string sanitizeFileName(std::string_view name);

}  // namespace velkor
