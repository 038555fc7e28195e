#include "TDocumentOpener.h"

#include <QDesktopServices>
#include <QUrl>

QUrl FileUrl(const std::filesystem::path &path) {
    const QByteArray bytes = QByteArray::fromStdString(path.native());
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

void TDesktopDocumentOpener::Open(const std::filesystem::path &path) {
    QDesktopServices::openUrl(FileUrl(path));
}
