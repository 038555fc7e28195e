// "Past Runs...": one device's history from the saved run reports, newest first, in a small
// dialog over the window. A report that cannot be read is listed with why, since it may hold the
// device.
#pragma once

#include "RunHistory.h"

#include <QDialog>
#include <QStringList>

#include <optional>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// An interrupted run that left the device undone and that no later run has taken up: when it
// started, and what taking it up again leaves out, a line each.
struct TPastRunsResume {
    QDateTime Started;
    QStringList Notes;
};

class TPastRunsDialog : public QDialog {
    Q_OBJECT
public:
    // device is the device's "name, serial N"; runs are its runs (RunsOfDevice), newest first;
    // problem says why the folder itself cannot be read. With resume, the dialog offers to take
    // up that run again: "Update Them Again" closes it and says so (ResumeChosen).
    TPastRunsDialog(const QString &device, const QString &folder,
                    const std::vector<THistoryRun> &runs, const QString &problem,
                    const std::optional<TPastRunsResume> &resume = std::nullopt,
                    QWidget *parent = nullptr);

    // Controls, under their object names.
    QLabel *PastRunsText = nullptr;
    QTreeWidget *PastRunsList = nullptr;
    QDialogButtonBox *PastRunsButtons = nullptr;
    // "Update Them Again"; none when there is no run to take up.
    QPushButton *ResumeBtn = nullptr;

    // The words of a run's outcome key ("success", "failure", "interrupted").
    static QString OutcomeWords(const QString &outcome);

signals:
    void ResumeChosen();
};
