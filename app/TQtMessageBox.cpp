#include "TQtMessageBox.h"

#include <QApplication>
#include <QMessageBox>

void TQtMessageBox::ShowError(const QString &text) {
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                          text, QMessageBox::Ok);
}

void TQtMessageBox::ShowInformation(const QString &text) {
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                             text, QMessageBox::Ok);
}
