/*
 * Asks for a folder with the desktop's directory dialog and passes paths through the local
 * file-name encoding both ways, so the path's bytes are kept as they are.
 */
#include "TQtFolderChooser.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>

std::optional<std::filesystem::path>
TQtFolderChooser::ChooseFolder(const QString &title, const std::filesystem::path &start) {
    const QString chosen = QFileDialog::getExistingDirectory(
        QApplication::activeWindow(), title,
        QFile::decodeName(QByteArray::fromStdString(start.native())));
    // An empty answer means the user cancelled, so no path comes back.
    if (chosen.isEmpty())
        return std::nullopt;
    return std::filesystem::path(QFile::encodeName(chosen).toStdString());
}
