// The per-user data folder of the program.
#pragma once

#include <string>

// $MELVANTA_HOME, else $XDG_DATA_HOME/Melvanta, else $HOME/.local/share/Melvanta, in the system's
// form ('/'); empty when none of these can be formed. The folder need not exist.
std::string PlatUserDataFolder();
