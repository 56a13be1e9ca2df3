#pragma once

#include <string>
#include <vector>

// The standard streams and the command line of a console program (mailvane-cli).

enum class StandardStream { Output, Error };

// Readies the standard streams for the UTF-8 bytes the program writes, passed on unchanged: on
// Windows binary mode (no LF turned into CR LF, so a message's own CR LF stays as it is) and a
// console shown in UTF-8 for as long as the program runs. Call once, first thing.
void PrepareStandardStreams();

// True when the stream is a terminal that understands the control sequences of a progress bar
// ("\r", "ESC [ K"); on Windows a console, with its virtual-terminal processing switched on
// here. False for a file or a pipe, which then get plain lines only.
[[nodiscard]] bool IsTerminal(StandardStream stream);

// The program's arguments after its own name, in UTF-8: on Windows read from the UTF-16
// command line (argv there is in the ANSI code page, which cannot hold every name), elsewhere
// argv as it is.
[[nodiscard]] std::vector<std::string> CommandLineArguments(int argc, char* argv[]);
