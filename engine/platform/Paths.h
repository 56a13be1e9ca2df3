#pragma once

#include <cstdlib>
#include <string>

// Folders of the running program and of its user, as the operating system names them. Strings
// are UTF-8 paths; each call asks the system again (nothing is cached).

// The folder holding the running program, ending with the path separator ("./" when the system
// does not say).
[[nodiscard]] std::string ProgramDirectory();

// The value of an environment variable; empty when it is not set.
[[nodiscard]] inline std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// The logged-on user's home folder: $HOME when set and not empty, else the account's home from
// the user database; empty when neither is known.
[[nodiscard]] std::string HomeFolder();
