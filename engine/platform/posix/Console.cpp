#include "engine/platform/Console.h"

#include <unistd.h>

void PrepareStandardStreams() {
    // POSIX streams pass bytes unchanged already.
}

bool IsTerminal(StandardStream stream) {
    return ::isatty(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

std::vector<std::string> CommandLineArguments(int argc, char* argv[]) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return args;
}
