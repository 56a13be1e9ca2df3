#include "engine/platform/Modules.h"

// The Windows build links everything it has into its programs; it loads no modules.
void* ModuleSymbol(const std::string& module, const char* /*symbol*/, std::string& error) {
    error = "cannot load " + module + ": this build loads no modules";
    return nullptr;
}
