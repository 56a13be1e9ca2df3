#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opens a folder, a document or a web address with the desktop's default handler. Failures
// are not reported: a missing file or handler simply opens nothing.
//
// Test seam: SetHandler replaces the desktop call (tests record the addresses instead).
class CShellOpen {
public:
    using Handler = std::function<bool(const QUrl&)>;

    // A path of the file system or an address with a scheme (https:, mailto:).
    static bool Open(const QString& pathOrAddress);
    [[nodiscard]] static QUrl ToUrl(const QString& pathOrAddress);
    // An empty handler restores the desktop's.
    static void SetHandler(Handler handler);
};
