#pragma once

#include <QString>

#include <ostream>
#include <string>
#include <vector>

#include "gui/recovery/SourcePanes.h"

namespace testing_support {

// The recovery page's panes for a source tab under test: records what the tab asked of them.
class CPanesRecorder : public SourcePanes {
public:
    // One request: "folder" (with the profile folder), "files" (with the files), "clearTree"
    // or "clearPanes".
    struct Call {
        std::string what;
        std::vector<std::string> args;
        friend bool operator==(const Call&, const Call&) = default;
        friend void PrintTo(const Call& call, std::ostream* out) {
            *out << call.what;
            for (const std::string& arg : call.args) {
                *out << " " << arg;
            }
        }
    };

    void ShowProfileFolder(const std::string& folder) override {
        log.push_back({"folder", {folder}});
    }
    void ShowMailboxFiles(const std::vector<std::string>& files) override {
        log.push_back({"files", files});
    }
    void ClearTree() override { log.push_back({"clearTree", {}}); }
    void ClearPanes() override { log.push_back({"clearPanes", {}}); }
    void SetSourceNote(const QString& text) override { note = text; }

    std::vector<Call> log;
    QString note;
};

}  // namespace testing_support
