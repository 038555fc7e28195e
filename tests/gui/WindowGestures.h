// What a person does to the window in the widget tests: show it, press keys, click rows; and the
// calls a fake library recorded meanwhile, as text.
#pragma once

#include "TCallLog.h"
#include "TDeviceListView.h"
#include "TMainForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <string>

// Shows a window and waits until it is the active one; false when it never becomes so.
inline bool ShowWindow(QWidget &window) {
    window.show();
    return QTest::qWaitForWindowActive(&window);
}

// The window shown and moved on to its device page with Next; false when either fails.
inline bool ShowDevicePage(TMainForm &form) {
    if (!ShowWindow(form))
        return false;
    form.NextBtnClick();
    return form.PageIndex() == TMainForm::SelectDevicesPage;
}

// A key goes to whatever has the focus, never straight to the control a test expects.
inline void Key(int key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
}

inline void ClickRow(TMainForm &form, int row, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(form.ListView->viewport(), Qt::LeftButton, modifiers,
                      form.ListView->visualItemRect(form.Row(row)).center());
}

inline void ClickCheckBox(TMainForm &form, int row) {
    QTest::mouseClick(form.ListView->viewport(), Qt::LeftButton, {},
                      form.ListView->CheckBoxRect(form.Row(row)).center());
}

inline QStringList CallsOf(const TCallLog &log) {
    QStringList calls;
    for (const std::string &call : log.Calls())
        calls.append(QString::fromStdString(call));
    return calls;
}

// "Save Log As..." from the log box's context menu, the file dialog answered as a person would:
// the name typed, then Enter (again, while the name's completion list takes the first), and Yes
// when asked whether to replace a file of that name. A dialog
// still open after 5 s is closed, so that the test fails instead of waiting for ever. Returns
// once the dialog was answered; false when the menu or the dialog never came.
inline bool SaveLogAs(TMainForm &form, const QString &path) {
    int ticks = 0;
    bool typed = false;
    bool answered = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &form, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible())
            return;
        if (++ticks > 250) {
            dialog->reject();
            return;
        }
        // The headless platform activates no dialog; its own focus widget takes the keys.
        QWidget *focus = QApplication::focusWidget();
        if (focus == nullptr || !dialog->isAncestorOf(focus))
            focus = dialog->focusWidget();
        if (focus == nullptr)
            return;
        if (!typed) {
            typed = true;
            QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(focus, path);
        }
        if (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        else
            QTest::keyClick(focus, Qt::Key_Return);
        answered = true;
    });
    answer.start(20);
    // Asked whether to replace a file of that name: yes. The question opens inside the dialog's
    // answer, so a timer of its own answers it.
    QTimer confirm;
    QObject::connect(&confirm, &QTimer::timeout, &form, [] {
        if (auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            if (QAbstractButton *yes = question->button(QMessageBox::Yes))
                QTest::mouseClick(yes, Qt::LeftButton);
    });
    confirm.start(20);

    const QPoint at = form.Memo1->viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, form.Memo1->viewport()->mapToGlobal(at));
    QApplication::sendEvent(form.Memo1->viewport(), &event);
    QMenu *menu = nullptr;
    if (!QTest::qWaitFor([&] {
            return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr;
        }) ||
        !menu->actions().contains(form.SaveLogAsAction) ||
        form.SaveLogAsAction->text() != QStringLiteral("Save Log &As..."))
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(form.SaveLogAsAction).center());
    // The dialog is gone once answered; the save and its message follow at once.
    return QTest::qWaitFor(
        [&] { return answered && QApplication::activeModalWidget() == nullptr; });
}
