#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliCommon.h"
#include "engine/platform/Console.h"

namespace {

struct Command {
    std::string_view name;
    int (*run)(CliArgs);
    std::string_view usage;
};

constexpr Command kCommands[] = {
    {"spans", RunSpans, "spans MAILBOX"},
    {"list", RunList, "list MAILBOX"},
    {"show", RunShow, "show MAILBOX N"},
    {"tree", RunTree, "tree DIR | tree --files F..."},
    {"export", RunExport,
     "export --dest DIR (--profile DIR | --files F...) [--mailbox REL]... [--format eml|mbox] "
     "[--with-index]"},
    {"profiles", RunProfiles, "profiles [--users-root DIR | --root DIR]"},
    {"drives", RunDrives, "drives"},
    {"scan", RunScan, "scan DEVICE-OR-IMAGE [--size BYTES]"},
    {"index", RunIndex, "index FILE.msf"},
    {"gloda", RunGloda, "gloda DB"},
    {"disk", RunDisk, "disk DEVICE-OR-IMAGE [--export DEST] [--no-carve]"},
};

int PrintUsage(std::ostream& out, int code) {
    out << "usage: mailvane-cli COMMAND [ARGS]\n";
    for (const Command& command : kCommands) {
        out << "  mailvane-cli " << command.usage << '\n';
    }
    out << "exit codes:\n"
           "  0  all done and whole\n"
           "  1  something failed, or was skipped, refused (not mail) or damaged: see the log\n"
           "     and standard error\n"
           "  2  usage error\n";
    return code;
}

}  // namespace

int main(int argc, char* argv[]) {
#ifdef SIGPIPE
    // A reader that goes away (export | head -1) must not stop a save half-way: the failed write
    // is reported at the end instead.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    PrepareStandardStreams();
    // UTF-8 from here on, whatever the system's own encoding of argv.
    std::vector<std::string> arguments = CommandLineArguments(argc, argv);
    std::vector<char*> args;
    for (std::string& argument : arguments) {
#ifdef _WIN32
        // Windows takes either separator and no name holds a backslash; the engine's paths
        // use "/" ("\\.\PhysicalDrive0" becomes "//./PhysicalDrive0", which it also knows).
        std::replace(argument.begin(), argument.end(), '\\', '/');
#endif
        args.push_back(argument.data());
    }
    if (args.empty()) {
        return PrintUsage(std::cerr, kExitUsage);
    }
    const std::string_view name = args[0];
    if (name == "--help" || name == "-h" || name == "help") {
        return PrintUsage(std::cout, kExitOk);
    }
    for (const Command& command : kCommands) {
        if (command.name == name) {
            // The engine reports its own allocation failures; this catches the CLI's.
            try {
                return command.run(CliArgs(args).subspan(1));
            } catch (const std::bad_alloc&) {
                std::fputs("mailvane-cli: not enough memory\n", stderr);
                return kExitFailed;
            }
        }
    }
    std::cerr << "mailvane-cli: unknown command '" << name << "'\n";
    return PrintUsage(std::cerr, kExitUsage);
}
