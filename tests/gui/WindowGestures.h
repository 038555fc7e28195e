// What a person does to the window in the widget tests: show it, press keys, click rows; and the
// calls a fake library recorded meanwhile, as text.
#pragma once

#include "TCallLog.h"
#include "TDeviceListView.h"
#include "TMainForm.h"

#include <QApplication>
#include <QStringList>
#include <QTest>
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
