#pragma once

#include <string>

// Folders of the running program and of its user, as the operating system names them. Strings
// are UTF-8 paths; each call asks the system again (nothing is cached).

// The folder holding the running program, ending with the path separator ("./" when the system
// does not say).
[[nodiscard]] std::string ProgramDirectory();

// The logged-on user's home folder: $HOME when set and not empty, else the account's home from
// the user database; empty when neither is known.
[[nodiscard]] std::string HomeFolder();
