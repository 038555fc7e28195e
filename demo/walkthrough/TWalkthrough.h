// Walks through the wizard as a person would, with key presses and mouse clicks on the real
// window: the instructions, a run that fails, then the devices that have firmware in the demo
// package and their successful run. It narrates on stdout, echoes the log as it fills, answers
// the message boxes and saves a picture of every page and of each outcome.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <stdexcept>

class QTreeWidgetItem;
class TLogEcho;
class TMainForm;
class TWatchdog;

// What went wrong, for the person who started the walkthrough.
class TWalkthroughError : public std::runtime_error {
public:
    explicit TWalkthroughError(const QString &message)
        : std::runtime_error(message.toStdString()) {}
};

class TWalkthrough : public QObject {
    Q_OBJECT
public:
    // The window must not be shown yet; the pictures go into the folder, which must exist.
    TWalkthrough(TMainForm &form, TWatchdog &watchdog, QString pictureFolder);
    ~TWalkthrough() override;

    // Throws TWalkthroughError when the window does not do what a person would see it do.
    void Run();
    // The pictures saved so far, as absolute paths in the order they were taken.
    const QStringList &Pictures() const { return Saved; }

private:
    void ShowInstructions();
    void RunThatFails();
    void RunThatSucceeds();
    void CloseTheWindow();

    void Step(const QString &what);
    void Say(const QString &text);
    [[noreturn]] void Fail(const QString &message);
    void CheckProblems();

    void PressKey(Qt::Key key);
    void WaitForPage(int page, const QString &name);
    QTreeWidgetItem *FindRow(const QString &name);
    void ClickRow(QTreeWidgetItem *row);
    void ClickCheckBox(QTreeWidgetItem *row);
    void ExpectChecked(QTreeWidgetItem *row);
    void ExpectStatus(const QString &status, const QString &when);
    void StartUpgrade();
    void PrintDeviceList();
    // The run table's rows, under a heading and the line below the table.
    void PrintRunTable(const QString &heading);

    bool SavePicture(const QString &name, QWidget *dialog = nullptr);
    void SaveOrFail(const QString &name);
    // Once the third device is half written, the log is full enough to show a run under way.
    void LogChanged();
    // From a timer: a message box that is up is pictured, told and closed with Enter.
    void AnswerModalWidget();

    TMainForm &Form;
    TWatchdog &Watchdog;
    QString Folder;
    QStringList Saved;
    TLogEcho *Echo = nullptr;
    QTimer ModalTimer;
    QPointer<QWidget> LastAnswered;
    bool Answering = false;
    // The name of the picture the next message box makes (the outcome of the run under way).
    QString BoxPictureName;
    bool MessageBoxShown = false;
    // The picture of a run under way, when one is wanted and once it is taken.
    QString RunPictureName;
    bool RunPictureQueued = false;
    // Faults noticed inside the window's own calls, where nothing can be thrown.
    QStringList Problems;
};
