// Where the program's settings files live, for every layer that reads or writes them.
#pragma once
#include <string>

namespace pressel {

// The folder of designer.dat, defaults.dat, fields.dat and the printer calibrations:
// $PRESSEL_HOME when set, else $XDG_CONFIG_HOME/pressel, else ~/.config/pressel.
std::string ProgramFolder();
// ProgramFolder() + "/" + name.
std::string ProgramFile(const std::string &name);

} // namespace pressel
