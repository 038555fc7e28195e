// The window's keyboard and focus rules: who gets the focus, which button Enter presses and
// wears the default frame, what Esc does, and that the window's shortcuts win over the keys the
// controls claim for themselves.
//
// - Showing a page puts the focus on its first control in the tab order, put there by the
//   program.
// - Enter presses the button the user put the focus on (Tab, a click, a mnemonic), else the
//   default button (Next, later Close), and only that button wears the default frame; a button
//   that is disabled or hidden answers nothing. In a text box the user clicked into, Enter starts
//   a new line; in one the program put the focus into, it moves on as anywhere else.
// - Esc presses the Esc button (Close), except in a text box the user put the focus into.
// - When the focused control is disabled or hidden under the focus, the toolkit hands the focus
//   on along the tab order; the rules take it back to the page's first control instead.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QPushButton;
class QTabWidget;
class QWidget;

class TKeyboardRules : public QObject {
public:
    // window's pages are in pages; tabOrder holds every control that takes the focus, in the tab
    // order (the push buttons among them are those that may wear the default frame, the text
    // boxes those where Enter may start a new line). The controls must outlive the rules, or the
    // rules must stop first.
    TKeyboardRules(QWidget &window, QTabWidget &pages, QList<QWidget *> tabOrder,
                   QPushButton &defaultButton, QPushButton &escapeButton);
    ~TKeyboardRules() override;
    TKeyboardRules(const TKeyboardRules &) = delete;
    TKeyboardRules &operator=(const TKeyboardRules &) = delete;

    // Puts the focus on the first control of the showing page, in the tab order.
    void FocusFirstControl();
    // From now on Enter answers button, which is enabled, made visible and focused.
    void MakeTheDefault(QPushButton &button);
    // The button that Enter answers now: the one the user put the focus on, else the default.
    QPushButton *EnterButton() const;
    // The window's own key press (one that no control took): Enter and Esc. False when the key
    // is none of the rules' business.
    bool WindowKeyPress(QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool TextBoxHasFocus() const;
    bool IsTextBox(const QObject *control) const;
    bool IsWindowShortcut(const QKeyEvent *event) const;
    void PressEnterButton();
    // Marks as default the button Enter answers, and no other.
    void UpdateDefaultButton();
    // Follows the focus: who put it where, and whether the control it left was disabled or
    // hidden under it.
    void ControlFocusIn(QWidget *control, Qt::FocusReason reason);

    QWidget &Window;
    QTabWidget &Pages;
    const QList<QWidget *> TabOrder;
    QList<QWidget *> TextBoxes;
    QList<QPushButton *> Buttons;
    // The areas inside the scrolling controls, where a click lands.
    QList<QWidget *> ScrollAreas;
    QPushButton &EscapeButton;
    // The button Enter answers unless the user has put the focus on another: Next, or Close
    // after a successful run.
    QPushButton *DefaultBtn;
    // The user put the focus where it is (Tab, a click, a mnemonic); otherwise the program did.
    bool FocusByUser = false;
    // The control that had the focus last.
    QPointer<QWidget> LastFocus;
};
