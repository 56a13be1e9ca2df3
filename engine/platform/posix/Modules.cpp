#include "engine/platform/Modules.h"

#include <dlfcn.h>

void* ModuleSymbol(const std::string& module, const char* symbol, std::string& error) {
    // A bare file name: only the program's run path and the system's library folders are
    // searched, never the working folder. Loading the same module again only counts a reference.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        error = "cannot load " + module + (why != nullptr ? std::string(": ") + why : "");
        return nullptr;
    }
    void* address = ::dlsym(handle, symbol);
    if (address == nullptr) {
        error = module + " does not hold " + symbol;
    }
    return address;
}
