// The window's look, shared by its pages and its bottom bar: the two font families and the
// makers of labels, buttons and text boxes under their layout names (also their object names).
#pragma once

#include <QFont>
#include <QSize>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// Tahoma, or the nearest sans-serif the machine has.
QFont UiFont(int pointSize, bool bold = false);
// Courier New, or the nearest fixed-width font the machine has.
QFont FixedFont(int pointSize);

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text);
QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text, QSize size);
// Makes memo (a new text box when none is given) a text box of the window under parent.
QPlainTextEdit *MakeTextBox(QWidget *parent, const char *name, const QFont &font,
                            QPlainTextEdit *memo = nullptr);
