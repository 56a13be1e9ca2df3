#include "engine/platform/Console.h"

#include <unistd.h>

#include <cerrno>

void PrepareStandardStreams() {
    // POSIX streams pass bytes unchanged already.
}

bool IsTerminal(StandardStream stream) {
    // isatty leaves ENOTTY for a file or a pipe; a caller's errno from a failed call before it
    // must survive the check.
    const int saved = errno;
    const bool terminal =
        ::isatty(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO) == 1;
    errno = saved;
    return terminal;
}

std::vector<std::string> CommandLineArguments(int argc, char* argv[]) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return args;
}
