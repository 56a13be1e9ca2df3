#include "cli/CliCommon.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "engine/platform/Console.h"
#include "engine/platform/FileIo.h"

int Fail(std::string_view text) {
    // Names inside the text come from disks and command lines: a newline would forge a second
    // message, an escape sequence would reach the terminal.
    std::cerr << "mailvane-cli: " << LineField(text) << '\n';
    return kExitFailed;
}

int UsageError(std::string_view text, std::string_view usage) {
    std::cerr << "mailvane-cli: " << LineField(text) << "\nusage: mailvane-cli " << usage << '\n';
    return kExitUsage;
}

std::string OpenErrorText(const std::string& path, int error) {
    return OpenFailureText(path, error);
}

CTerminalProgress::CTerminalProgress(std::string label)
    : m_label(std::move(label)), m_enabled(IsTerminal(StandardStream::Error)) {}

CTerminalProgress::~CTerminalProgress() {
    Clear();
}

void CTerminalProgress::Clear() {
    if (m_drawn) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        m_drawn = false;
        m_last = -1;
    }
}

void CTerminalProgress::SetLabel(std::string label) {
    m_label = std::move(label);
    m_last = -1;
}

void CTerminalProgress::Draw(int percent) {
    if (!m_enabled || percent == m_last) {
        return;
    }
    m_last = percent;
    constexpr int kWidth = 30;
    const int filled = percent * kWidth / 100;
    std::fprintf(stderr, "\r%.40s [%.*s%*s] %3d%%", m_label.c_str(), filled,
                 "##############################", kWidth - filled, "", percent);
    std::fflush(stderr);
    m_drawn = true;
}

std::string LineField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    char escaped[5];
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(byte));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out;
}
