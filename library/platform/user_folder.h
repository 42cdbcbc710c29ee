// Where the user's programs, favourites and options live: the XDG documents folder + "/Velkor",
// with "Programs" and "Combis" below it, and opening that folder in the file manager.
#pragma once

#include <string>

namespace velkor {

// The user folder, found afresh on each call: XDG_DOCUMENTS_DIR from
// $XDG_CONFIG_HOME/user-dirs.dirs (else ~/.config/user-dirs.dirs), else $HOME/Documents, each
// + "/Velkor". Without a usable HOME it falls back to /tmp/Velkor-<uid>. Any thread but audio.
std::string userFolder();
std::string programsFolder();  // userFolder() + "/Programs"
std::string combisFolder();    // userFolder() + "/Combis"

// UI thread: creates the three folders, then starts xdg-open on the user folder without a
// shell and without waiting for it. False when the folders or the process cannot be made.
bool openUserFolder();

}  // namespace velkor
