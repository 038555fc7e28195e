#include "TDocumentOpener.h"

#include <QDesktopServices>
#include <QUrl>

bool TDesktopDocumentOpener::Open(const QString &path) {
    // false when no opener (xdg-open) is installed.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
