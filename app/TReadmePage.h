// The instructions page (ReadmeSheet): a heading over the package's readme.txt, in a text box the
// user may type into; nothing reads back what is typed.
//
// Where the current folder is no firmware package (started from a desktop menu, in the home
// folder), a notice above the text names the folder and offers to open a package; the folder
// chosen there becomes the current folder, as if the program had been started in it.
#pragma once

#include "TMainFormServices.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TExceptionHandler;

class TReadmePage : public QWidget {
    Q_OBJECT
public:
    TReadmePage(const TMainFormServices &services, TExceptionHandler &exceptions,
                QWidget *parent = nullptr);

    QLabel *Label5 = nullptr;
    QPlainTextEdit *ReadmeMemo = nullptr;
    // The notice over the instructions where the current folder is no firmware package, and its
    // button; shown only then, and the button only where the window can ask for a folder.
    QWidget *NotAPackageBand = nullptr;
    QLabel *NotAPackageText = nullptr;
    QPushButton *OpenPackageBtn = nullptr;
    // What the check of the package's seal found, or how far it is; hidden for a package without
    // a seal.
    QLabel *SealText = nullptr;

    // Empties ReadmeMemo and loads the package's readme.txt into it; says whether the current
    // folder is a firmware package.
    void ShowInstructions();
    // Shows text in SealText; an empty text hides it.
    void ShowSeal(const QString &text);
    // Appends the lines of a text file to memo (below what it holds); a file that cannot be read
    // leaves one line that says so.
    static void LoadReadme(const QString &fileName, QPlainTextEdit *memo);

    // Asks for a package folder and starts over in it: it becomes the current folder and its
    // instructions are shown. A folder that cannot be entered is said in an error box, and
    // nothing changes; so does a cancelled choice.
    void OpenPackageBtnClick();

signals:
    // Another folder is the package now: what was read from the old one is to be read again.
    void PackageOpened();

private:
    TMainFormServices Service;
    TExceptionHandler &Exceptions;
};
