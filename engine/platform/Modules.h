#pragma once

#include <string>

// Parts of the program kept in shared modules of their own, loaded on first use, so that a run
// that never needs them (and the libraries they pull in) never pays for loading them.

// The address of symbol in the module file name, loaded on first use from the program's own
// library folders (the build and the install give the programs a search path to them); null,
// with the reason in words in error, when the module or the symbol cannot be found. A module
// once loaded stays loaded for the life of the process. Thread: any.
[[nodiscard]] void* ModuleSymbol(const std::string& module, const char* symbol, std::string& error);
