#include "gui/desktop/CShellOpen.h"

#include <QDesktopServices>
#include <QRegularExpression>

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
    return QDesktopServices::openUrl(url);
}
