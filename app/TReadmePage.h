// The instructions page (ReadmeSheet): a heading over the package's readme.txt, in a text box the
// user may type into; nothing reads back what is typed.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

class TReadmePage : public QWidget {
    Q_OBJECT
public:
    explicit TReadmePage(QWidget *parent = nullptr);

    QLabel *Label5 = nullptr;
    QPlainTextEdit *ReadmeMemo = nullptr;

    // Empties ReadmeMemo and loads the package's readme.txt into it.
    void ShowInstructions();
    // Appends the lines of a text file to memo (below what it holds); a file that cannot be read
    // leaves one line that says so.
    static void LoadReadme(const QString &fileName, QPlainTextEdit *memo);
};
