#include "TDocumentOpener.h"

#include <QDesktopServices>
#include <QUrl>

void TDesktopDocumentOpener::Open(const QString &path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
