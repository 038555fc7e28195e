/*
 * Builds the past-runs dialog in one pass in the constructor: a label saying where the runs came
 * from or why none can be shown, a four-column list with one row per run, and a Close button, plus
 * "Update Them Again" when a resume is given. Each text taken from the device, the folder or a
 * report goes through Escaped before it is shown. OutcomeWords turns a run's outcome key into
 * words for both the Outcome column and the row's read-out sentence.
 */
#include "TPastRunsDialog.h"

#include "SafeText.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

TPastRunsDialog::TPastRunsDialog(const QString &device, const QString &folder,
                                 const std::vector<THistoryRun> &runs, const QString &problem,
                                 const std::optional<TPastRunsResume> &resume, QWidget *parent)
    : QDialog(parent) {
    using SafeText::Escaped;
    setObjectName(QStringLiteral("PastRunsDialog"));
    setWindowTitle(tr("Past Runs of %1").arg(Escaped(device)));
    resize(780, 320);

    PastRunsText = new QLabel(this);
    PastRunsText->setObjectName(QStringLiteral("PastRunsText"));
    PastRunsText->setWordWrap(true);
    PastRunsText->setTextFormat(Qt::PlainText);
    // The folder's own problem wins. Otherwise none_of is also true for an empty runs, so "no runs
    // at all" and "only unreadable reports" share this branch and are told apart by runs.empty().
    if (!problem.isEmpty())
        PastRunsText->setText(
            tr("The run reports in %1 cannot be read: %2").arg(Escaped(folder), Escaped(problem)));
    else if (std::none_of(runs.begin(), runs.end(),
                          [](const THistoryRun &run) { return run.Unreadable.isEmpty(); }))
        PastRunsText->setText(
            runs.empty()
                ? tr("No saved run in %1 took %2.").arg(Escaped(folder), Escaped(device))
                : tr("No saved run in %1 that can be read took %2. The reports below cannot be "
                     "read, and may hold it.")
                      .arg(Escaped(folder), Escaped(device)));
    else
        PastRunsText->setText(tr("The runs that took %1, newest first, from %2:")
                                  .arg(Escaped(device), Escaped(folder)));
    if (resume) {
        // The resume lines go under the sentence chosen above, after one empty line: first the
        // start time in the locale's short format, then each note on a line of its own.
        QStringList lines{
            PastRunsText->text(), QString(),
            tr("The run started %1 was cut off and left this device undone. Update "
               "Them Again checks the devices it left undone on the device page.")
                .arg(QLocale().toString(resume->Started.toLocalTime(), QLocale::ShortFormat))};
        lines << resume->Notes;
        PastRunsText->setText(lines.join(QLatin1Char('\n')));
    }

    PastRunsList = new QTreeWidget(this);
    PastRunsList->setObjectName(QStringLiteral("PastRunsList"));
    PastRunsList->setRootIsDecorated(false);
    PastRunsList->setUniformRowHeights(true);
    PastRunsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    PastRunsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PastRunsList->setHeaderLabels({tr("Started"), tr("Outcome"), tr("Firmware"), tr("Result")});
    PastRunsList->setAccessibleName(tr("Past runs"));
    // Set only after the label's text is final, so the list's description includes any resume
    // lines too.
    PastRunsList->setAccessibleDescription(PastRunsText->text());
    PastRunsList->header()->setStretchLastSection(true);
    // Widths for the first three columns only; the fourth, Result, takes the rest of the width
    // because the last section stretches.
    const int widths[] = {170, 110, 150};
    for (int column = 0; column < 3; ++column)
        PastRunsList->setColumnWidth(column, widths[column]);
    PastRunsText->setBuddy(PastRunsList);
    for (const THistoryRun &run : runs) {
        auto *row = new QTreeWidgetItem(PastRunsList);
        // An invalid start time leaves the Started cell empty.
        const QString started =
            run.Started.isValid()
                ? QLocale().toString(run.Started.toLocalTime(), QLocale::ShortFormat)
                : QString();
        // An unreadable report fills Started, Outcome and Result only; Firmware stays empty, and
        // Devices is never touched for it.
        if (!run.Unreadable.isEmpty()) {
            row->setText(0, started);
            row->setText(1, tr("cannot be read"));
            row->setText(3, Escaped(tr("%1: %2").arg(run.File, run.Unreadable)));
            row->setData(
                0, Qt::AccessibleTextRole,
                Escaped(tr("The report %1 cannot be read: %2").arg(run.File, run.Unreadable)));
            continue;
        }
        // Only the first entry of Devices is shown, so a readable run must hold at least one.
        const QJsonObject &entry = run.Devices.front();
        const QJsonValue after = entry.value(QStringLiteral("after"));
        // For example, a firmware text of "1.2" and an after text of "1.4" give "1.2 → 1.4"; when
        // "after" is not an object the row shows "1.2 → ?".
        const QString firmware = tr("%1 → %2").arg(
            entry.value(QStringLiteral("firmware"))[QStringLiteral("text")].toString(),
            after.isObject() ? after[QStringLiteral("text")].toString() : QStringLiteral("?"));
        const QString result = HistoryResultWords(entry);
        row->setText(0, started);
        row->setText(1, OutcomeWords(run.Outcome));
        row->setText(2, Escaped(firmware));
        row->setText(3, Escaped(result));
        row->setToolTip(3, Escaped(result));
        row->setToolTip(0, Escaped(tr("Package: %1").arg(run.Package)));
        // Read out as one sentence: when, how the run ended, and what it did to the device.
        row->setData(0, Qt::AccessibleTextRole,
                     Escaped(tr("Run started %1, %2: firmware %3, %4")
                                 .arg(started, OutcomeWords(run.Outcome), firmware, result)));
    }
    // Makes the newest run, the first row, the current item, so the keyboard starts from it.
    if (PastRunsList->topLevelItemCount() > 0)
        PastRunsList->setCurrentItem(PastRunsList->topLevelItem(0));

    PastRunsButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    PastRunsButtons->setObjectName(QStringLiteral("PastRunsButtons"));
    connect(PastRunsButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (resume) {
        // An action, not the dialog's acceptance: the button box would make an accepting button
        // the default, and Enter in the list would take up the run.
        ResumeBtn =
            PastRunsButtons->addButton(tr("&Update Them Again"), QDialogButtonBox::ActionRole);
        ResumeBtn->setObjectName(QStringLiteral("ResumeBtn"));
        ResumeBtn->setAutoDefault(false);
        // The dialog is accepted, and so hidden with an accepted result, before ResumeChosen is
        // emitted to its receivers.
        connect(ResumeBtn, &QPushButton::clicked, this, [this] {
            accept();
            emit ResumeChosen();
        });
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PastRunsText);
    layout->addWidget(PastRunsList, 1);
    layout->addWidget(PastRunsButtons);
    // Focus starts in the list, so the arrow keys move through the runs at once.
    PastRunsList->setFocus();
}

// The three known keys are translated; any other key is shown as it stands, untranslated.
QString TPastRunsDialog::OutcomeWords(const QString &outcome) {
    if (outcome == QLatin1String("success"))
        return tr("success");
    if (outcome == QLatin1String("failure"))
        return tr("failure");
    if (outcome == QLatin1String("interrupted"))
        return tr("interrupted");
    return outcome;
}
