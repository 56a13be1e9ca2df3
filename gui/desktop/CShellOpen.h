#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opens a folder, a document or a web address with the desktop's default handler. Each call
// answers whether the desktop took it; the caller decides what to offer instead.
//
// Test seam: SetHandler replaces the desktop call (tests record the addresses instead).
class CShellOpen {
public:
    using Handler = std::function<bool(const QUrl&)>;

    // A path of the file system or an address with a scheme (https:, mailto:).
    static bool Open(const QString& pathOrAddress);
    static bool OpenUrl(const QUrl& url);
    [[nodiscard]] static QUrl ToUrl(const QString& pathOrAddress);
    // An empty handler restores the desktop's.
    static void SetHandler(Handler handler);
};
