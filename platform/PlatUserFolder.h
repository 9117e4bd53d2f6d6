// The per-user data folder of the program, and the user's documents folder.
#pragma once

#include <string>

// $MELVANTA_HOME, else $XDG_DATA_HOME/Melvanta, else $HOME/.local/share/Melvanta, in the system's
// form ('/'); empty when none of these can be formed. The folder need not exist.
std::string PlatUserDataFolder();

// Where a user keeps documents, and file panels first look: $XDG_DOCUMENTS_DIR, else the
// XDG_DOCUMENTS_DIR line of $XDG_CONFIG_HOME/user-dirs.dirs (~/.config by default), when that
// folder exists; else $HOME; empty when there is no home.
std::string PlatUserDocumentsFolder();
