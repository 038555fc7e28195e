// "Past Runs...": one device's history from the saved run reports, newest first, in a small
// dialog over the window. A report that cannot be read is listed with why, since it may hold the
// device.
#pragma once

#include "RunHistory.h"

#include <QDialog>

#include <vector>

class QDialogButtonBox;
class QLabel;
class QTreeWidget;

class TPastRunsDialog : public QDialog {
    Q_OBJECT
public:
    // device is the device's "name, serial N"; runs are its runs (RunsOfDevice), newest first;
    // problem says why the folder itself cannot be read.
    TPastRunsDialog(const QString &device, const QString &folder,
                    const std::vector<THistoryRun> &runs, const QString &problem,
                    QWidget *parent = nullptr);

    // Controls, under their object names.
    QLabel *PastRunsText = nullptr;
    QTreeWidget *PastRunsList = nullptr;
    QDialogButtonBox *PastRunsButtons = nullptr;

    // The words of a run's outcome key ("success", "failure", "interrupted").
    static QString OutcomeWords(const QString &outcome);
};
