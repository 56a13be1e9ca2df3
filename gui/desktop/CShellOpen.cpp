#include "gui/desktop/CShellOpen.h"

#include <QDesktopServices>
#include <QRegularExpression>

namespace {

CShellOpen::Handler& TheHandler() {
    static CShellOpen::Handler handler;
    return handler;
}

}  // namespace

QUrl CShellOpen::ToUrl(const QString& pathOrAddress) {
    static const QRegularExpression scheme("^[A-Za-z][A-Za-z0-9+.-]+:");
    if (scheme.match(pathOrAddress).hasMatch()) {
        return QUrl(pathOrAddress);
    }
    return QUrl::fromLocalFile(pathOrAddress);
}

bool CShellOpen::Open(const QString& pathOrAddress) {
    if (pathOrAddress.isEmpty()) {
        return false;
    }
    return OpenUrl(ToUrl(pathOrAddress));
}

bool CShellOpen::OpenUrl(const QUrl& url) {
    if (const Handler& handler = TheHandler()) {
        return handler(url);
    }
    return QDesktopServices::openUrl(url);
}

void CShellOpen::SetHandler(Handler handler) {
    TheHandler() = std::move(handler);
}
