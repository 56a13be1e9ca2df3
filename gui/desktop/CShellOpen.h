#pragma once

#include <QString>
#include <QUrl>

// Opens a folder, a document or a web address with the desktop's default handler. Each call
// answers whether the desktop took it; the caller decides what to offer instead.
//
// The main window owns one and hands it (through the AppShell) to what opens things; a test
// hands in a subclass that records the addresses instead of starting a program. GUI thread.
class CShellOpen {
public:
    CShellOpen() = default;
    CShellOpen(const CShellOpen&) = delete;
    CShellOpen& operator=(const CShellOpen&) = delete;
    virtual ~CShellOpen() = default;

    // A path of the file system or an address with a scheme (https:, mailto:); false when empty.
    bool Open(const QString& pathOrAddress);
    // The desktop's handler.
    virtual bool OpenUrl(const QUrl& url);
    [[nodiscard]] static QUrl ToUrl(const QString& pathOrAddress);
};
