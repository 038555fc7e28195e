/*
 * Shows an error, a piece of information or a two-button choice in modal boxes. Each box is titled
 * with the application's display name and placed over whichever window is active.
 */
#include "TQtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

void TQtMessageBox::ShowError(const QString &text) {
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                          text, QMessageBox::Ok);
}

bool TQtMessageBox::Offer(const QString &text, const QString &accept, const QString &decline) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text,
                    QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton *const yes = box.addButton(accept, QMessageBox::AcceptRole);
    QPushButton *const no = box.addButton(decline, QMessageBox::RejectRole);
    // Enter picks the accept button and Escape the decline button.
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // The caller gets true only for the accept button. Declining, Escape or closing the box all
    // return false.
    return box.clickedButton() == yes;
}

void TQtMessageBox::ShowInformation(const QString &text) {
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                             text, QMessageBox::Ok);
}
