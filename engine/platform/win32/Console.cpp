#include "engine/platform/Console.h"

#include <windows.h>
// shellapi.h needs the types of windows.h first.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "engine/platform/win32/Wide.h"

namespace {

// What the program changed in its console, given back at exit: the console outlives it.
UINT g_savedOutputCodePage = 0;
DWORD g_savedModes[2] = {0, 0};
bool g_modeChanged[2] = {false, false};

HANDLE StreamHandle(StandardStream stream) {
    return ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

void RestoreConsole() {
    for (const StandardStream stream : {StandardStream::Output, StandardStream::Error}) {
        const int i = stream == StandardStream::Output ? 0 : 1;
        if (g_modeChanged[i]) {
            ::SetConsoleMode(StreamHandle(stream), g_savedModes[i]);
        }
    }
    if (g_savedOutputCodePage != 0) {
        ::SetConsoleOutputCP(g_savedOutputCodePage);
    }
}

bool IsConsole(HANDLE handle, DWORD& mode) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

}  // namespace

void PrepareStandardStreams() {
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    DWORD mode = 0;
    if (IsConsole(StreamHandle(StandardStream::Output), mode) ||
        IsConsole(StreamHandle(StandardStream::Error), mode)) {
        // The bytes written are UTF-8; the console shows them so while the program runs.
        const UINT codePage = ::GetConsoleOutputCP();
        if (codePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
            g_savedOutputCodePage = codePage;
        }
        std::atexit(RestoreConsole);
    }
}

bool IsTerminal(StandardStream stream) {
    const HANDLE handle = StreamHandle(stream);
    DWORD mode = 0;
    if (!IsConsole(handle, mode)) {
        return false;
    }
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
        return true;
    }
    // A console that cannot take the control sequences (before Windows 10) gets plain lines.
    if (!::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        return false;
    }
    const int i = stream == StandardStream::Output ? 0 : 1;
    if (!g_modeChanged[i]) {
        g_savedModes[i] = mode;
        g_modeChanged[i] = true;
    }
    return true;
}

std::vector<std::string> CommandLineArguments(int /*argc*/, char* /*argv*/[]) {
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return args;
    }
    for (int i = 1; i < count; ++i) {
        args.push_back(win32::Narrow(wide[i], wcslen(wide[i])));
    }
    ::LocalFree(wide);
    return args;
}
