#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <span>
#include <string_view>

#include "cli/CliCommon.h"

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
     "export --dest DIR (--profile DIR | --files F...) [--mailbox REL]... [--format eml|mbox]"},
    {"profiles", RunProfiles, "profiles [--users-root DIR]"},
    {"drives", RunDrives, "drives"},
    {"scan", RunScan, "scan DEVICE-OR-IMAGE [--size BYTES]"},
};

int PrintUsage(std::ostream& out, int code) {
    out << "usage: mailvane-cli COMMAND [ARGS]\n";
    for (const Command& command : kCommands) {
        out << "  mailvane-cli " << command.usage << '\n';
    }
    return code;
}

}  // namespace

int main(int argc, char* argv[]) {
#ifdef SIGPIPE
    // A reader that goes away (export | head -1) must not stop a save half-way: the failed write
    // is reported at the end instead.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    if (argc < 2) {
        return PrintUsage(std::cerr, kExitUsage);
    }
    const std::string_view name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        return PrintUsage(std::cout, kExitOk);
    }
    for (const Command& command : kCommands) {
        if (command.name == name) {
            // The engine reports its own allocation failures; this catches the CLI's.
            try {
                return command.run(std::span<char* const>(argv + 2, static_cast<size_t>(argc - 2)));
            } catch (const std::bad_alloc&) {
                std::fputs("mailvane-cli: not enough memory\n", stderr);
                return kExitFailed;
            }
        }
    }
    std::cerr << "mailvane-cli: unknown command '" << name << "'\n";
    return PrintUsage(std::cerr, kExitUsage);
}
