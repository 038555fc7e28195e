#include "TDocumentOpener.h"

#include "TMessageBox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <system_error>

QUrl FileUrl(const std::filesystem::path &path) {
    const QByteArray bytes = QByteArray::fromStdString(path.native());
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

bool TDesktopDocumentOpener::Open(const std::filesystem::path &path) {
    // Following a link, as the opener would. A folder would open a file manager and a FIFO would
    // hold the editor, so only a plain file is handed on.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::is_regular_file(status)) {
        const QString shown =
            QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(path.native())));
        Messages.ShowError(
            std::filesystem::exists(status)
                ? QCoreApplication::translate("TDocumentOpener", "%1 cannot be opened: it is not "
                                                                 "a file.")
                      .arg(shown)
                : QCoreApplication::translate("TDocumentOpener",
                                              "%1 cannot be found. Make sure that the file is "
                                              "there, then try again.")
                      .arg(shown));
        return true;
    }
    // false when no opener (xdg-open) is installed.
    return QDesktopServices::openUrl(FileUrl(path));
}
