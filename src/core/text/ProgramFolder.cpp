/*
 * Reads the settings folder from the environment in a fixed order, and a variable counts only when
 * it is set and not empty; ProgramFile appends a name to that folder.
 */
#include "text/ProgramFolder.h"

#include <cstdlib>

namespace pressel {

std::string ProgramFolder() {
    if (const char *home = std::getenv("PRESSEL_HOME"); home && *home)
        return home;
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/pressel";
    const char *home = std::getenv("HOME");
    // With HOME unset or empty, the path is relative to the working directory: ./.config/pressel.
    return std::string(home && *home ? home : ".") + "/.config/pressel";
}

std::string ProgramFile(const std::string &name) {
    return ProgramFolder() + "/" + name;
}

} // namespace pressel
