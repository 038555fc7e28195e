#include "TDocumentOpener.h"

#include <QDesktopServices>
#include <QUrl>

QUrl FileUrl(const std::filesystem::path &path) {
    const QByteArray bytes = QByteArray::fromStdString(path.native());
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

bool TDesktopDocumentOpener::Open(const std::filesystem::path &path) {
    // false when no opener (xdg-open) is installed.
    return QDesktopServices::openUrl(FileUrl(path));
}
