#include "TRunReporter.h"

#include "TranslatedText.h"

#include <QCoreApplication>

#include "AtomicFile.h"
#include "LineJoining.h"
#include "PowerCycle.h"
#include "ProgressLog.h"
#include "RunJournal.h"
#include "RunSummary.h"
#include "SafeText.h"
#include "Verification.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include <unistd.h>

TRunReporter::TRunReporter(TProgrammingView &view, TProgressLog &log, TReportSettings settings)
    : View(view), Log(log), Settings(std::move(settings)) {}

QDateTime TRunReporter::Now() const {
    return Settings.Clock ? Settings.Clock() : QDateTime::currentDateTime();
}

TBootIdReading TRunReporter::ReadBootId() const {
    return Settings.BootId ? Settings.BootId->Read() : TSystemBootId().Read();
}

QString TRunReporter::StateFolder() const {
    const QString reports = Settings.Folder.isEmpty() ? ReportFolder() : Settings.Folder;
    return Settings.JournalFolder.isEmpty() ? QFileInfo(reports).path() : Settings.JournalFolder;
}

void TRunReporter::RunStarted() {
    Record = {};
    Files = {};
    Record.Started = Now();
    std::error_code error; // a folder that is gone has no name, and the run goes on
    const std::filesystem::path package = std::filesystem::current_path(error);
    Record.Package = QFile::decodeName(QByteArray::fromStdString(package.string()));
    SetRunFacts(Record);
    Record.Resumes = std::exchange(Resumes, std::nullopt);
    // The whole plan is in the journal from the start: a run cut off tells of every device.
    Planned = Skipped;
    for (int row = 0; row < View.RowCount(); ++row)
        if (View.RowChecked(row))
            Planned.push_back(ReadRow(row));
    std::stable_sort(Planned.begin(), Planned.end(),
                     [](const TDeviceRecord &a, const TDeviceRecord &b) { return a.Row < b.Row; });
    Record.Seal = Seal;
    Recording = true;
    Writing.reset();
    JournalFailed = false;
    WriteJournal();
}

void TRunReporter::WriteJournal() {
    if (JournalFile.isEmpty()) {
        const QString folder = StateFolder();
        // The folder's own reason, where it cannot be made: the write would only say the
        // folder is missing.
        const QString why = MakeFolder(folder);
        JournalFolderError =
            why.isEmpty()
                ? QString()
                : QCoreApplication::translate("RunReporter", "the folder %1 cannot be made (%2)")
                      .arg(SafeText::Escaped(folder), why);
        Process = Settings.BootId ? ThisProcess(*Settings.BootId) : ThisProcess();
        JournalFile = JournalPath(folder, Process);
        // Held before the journal is there: a later start never takes this run for one cut off.
        JournalLockError = JournalLock.Take(JournalFile);
    }
    QString error =
        JournalLockError.isEmpty()
            ? WriteFileAtomically(JournalFile, Journal.Make(Record, Process, Writing, Planned))
            : JournalLockError;
    if (!error.isEmpty()) {
        // A journal that is not up to date would tell of the wrong device: it goes, until a
        // write brings it up to date again.
        ::unlink(QFile::encodeName(JournalFile).constData());
        if (!JournalFolderError.isEmpty())
            error = JournalFolderError;
    }
    if (error.isEmpty() || JournalFailed)
        return;
    JournalFailed = true;
    WriteLines(
        {QCoreApplication::translate(
             "RunReporter", "The run's journal cannot be written (%1): should the program end "
                            "during the run, its next start cannot say so.")
             .arg(SafeText::Escaped(error))});
}

void TRunReporter::RemoveJournal() {
    if (JournalFile.isEmpty())
        return;
    QFile::remove(JournalFile);
    JournalLock.Release();
    // The next run has a journal of its own.
    JournalFile.clear();
    JournalLockError.clear();
}

void TRunReporter::ProgrammingStarts() {
    if (!Recording || Record.Devices.empty())
        return;
    Writing = Record.Devices.size() - 1;
    WriteJournal();
}

TDeviceRecord TRunReporter::ReadRow(int row) const {
    TDeviceRecord device;
    device.Row = row;
    device.Name = View.RowCaption(row);
    device.Serial = View.RowSerialText(row);
    device.Card = View.RowCardText(row).toInt();
    device.Channel = View.RowChannel(row);
    device.Driver = View.RowDriver(row);
    device.Before = View.RowFirmwareVersion(row);
    device.Offered = View.RowNewFirmwareVersion(row);
    device.Remark = PlanEntryOfRow(View, row).Remark;
    return device;
}

void TRunReporter::DeviceStarted(int row) {
    EndDeviceStep();
    TDeviceRecord device = ReadRow(row);
    device.Started = Now();
    Record.Devices.push_back(std::move(device));
    PassedRows(row);
}

void TRunReporter::EndDeviceStep() {
    TDeviceRecord *device = Current();
    if (device != nullptr && device->Started.isValid() && !device->Ended.isValid())
        device->Ended = Now();
}

bool TRunReporter::PassedRows(int row) {
    // A planned row the pass has passed was taken, or unchecked before the pass came to it; the
    // skipped devices stay planned until the closing refresh lists them.
    return std::erase_if(Planned, [row](const TDeviceRecord &device) {
               return !device.Skip && device.Row <= row;
           }) > 0;
}

void TRunReporter::Restarting(int) {
    // Rows unchecked before the pass reached them are no longer told of as not reached.
    if (PassedRows(std::numeric_limits<int>::max()) && Recording)
        WriteJournal();
}

TDeviceRecord *TRunReporter::Current() {
    return Record.Devices.empty() ? nullptr : &Record.Devices.back();
}

void TRunReporter::SetSelected(std::string_view folder) {
    if (TDeviceRecord *device = Current())
        device->SetFolder = QString::fromUtf8(folder.data(), qsizetype(folder.size()));
}

void TRunReporter::NoFirmware() {
    if (TDeviceRecord *device = Current())
        device->NoFirmware = true;
}

void TRunReporter::NotProgrammed() {
    if (TDeviceRecord *device = Current())
        device->SkippedAfterFailure = true;
}

void TRunReporter::Stopped() {
    if (TDeviceRecord *device = Current())
        device->Stopped = true;
}

void TRunReporter::Programmed(int32_t status, const QString &reason) {
    EndDeviceStep();
    if (TDeviceRecord *device = Current()) {
        device->Programmed = true;
        device->Status = status;
        if (status != 0 && !reason.isEmpty())
            device->Error = reason;
    }
    Writing.reset();
    if (Recording)
        WriteJournal();
}

void TRunReporter::ProgrammingFailed(const QString &error) {
    EndDeviceStep();
    if (TDeviceRecord *device = Current()) {
        device->NoReturn = true;
        device->Error = error.isEmpty()
                            ? QCoreApplication::translate("RunReporter", "an unknown error")
                            : error;
    }
    Writing.reset();
    if (Recording)
        WriteJournal();
}

void TRunReporter::ProgrammingTimedOut() {
    if (TDeviceRecord *device = Current())
        device->TimedOut = true;
}

void TRunReporter::DeviceError(const QString &error) {
    if (TDeviceRecord *device = Current())
        device->Error = error.isEmpty()
                            ? QCoreApplication::translate("RunReporter", "an unknown error")
                            : error;
}

void TRunReporter::Restarted(int row) {
    // The programming pass is over once the restarts begin.
    EndDeviceStep();
    const auto device = std::find_if(Record.Devices.begin(), Record.Devices.end(),
                                     [row](const TDeviceRecord &d) { return d.Row == row; });
    if (device != Record.Devices.end()) {
        device->Restarted = true;
        return;
    }
    // A row checked while the run went on, after the programming pass had passed it: restarted,
    // never programmed.
    TDeviceRecord late = ReadRow(row);
    late.Restarted = true;
    Record.Devices.push_back(std::move(late));
}

template <class TStep> void TRunReporter::Contain(const QString &what, TStep &&step) {
    // Whatever goes wrong here stays here: the run goes on, and the log says what failed. Paths
    // and the system's words are escaped in the log's lines: a line feed in a folder's name must
    // not make a line of its own.
    try {
        step();
    } catch (const std::exception &error) {
        try {
            WriteLines(
                {QStringLiteral("%1: %2").arg(what, SafeText::Escaped(TranslatedError(error)))});
        } catch (...) {
        }
    } catch (...) {
    }
}

std::vector<TListedDevice> TRunReporter::ReadList() const {
    std::vector<TListedDevice> list;
    const int count = View.RowCount();
    for (int row = 0; row < count; ++row)
        list.push_back({View.RowCaption(row), View.RowSerialText(row),
                        View.RowCardText(row).toInt(), View.RowChannel(row),
                        View.RowFirmwareVersion(row)});
    return list;
}

bool TRunReporter::ListRefreshed(bool listRead) {
    if (!Recording)
        return false;
    EndDeviceStep();
    // What cannot be verified has not succeeded.
    bool verified = false;
    Contain(QCoreApplication::translate("RunReporter", "The devices could not be verified"), [&] {
        std::vector<TListedDevice> list;
        if (listRead)
            list = ReadList();
        MergeSkipped();
        Planned.clear();
        VerifyRun(Record, list, listRead);
        WriteLines(SummaryLines(Record));
        verified = AllVerified(Record);
    });
    return verified;
}

void TRunReporter::OutcomeShown(bool success, bool needsPowerCycle) {
    if (!Recording)
        return;
    Record.OutcomeShown = true;
    Record.Success = success;
    Record.NeedsPowerCycle = needsPowerCycle;
    Contain(QCoreApplication::translate("RunReporter", "The run report could not be made"),
            [this] { SaveReport(); });
    // The run has ended and said so: there is nothing for a later start to tell.
    RemoveJournal();
    Recording = false;
}

void TRunReporter::MergeSkipped() {
    std::vector<TDeviceRecord> skipped = std::exchange(Skipped, {});
    if (skipped.empty())
        return;
    for (TDeviceRecord &device : skipped)
        Record.Devices.push_back(std::move(device));
    std::stable_sort(Record.Devices.begin(), Record.Devices.end(),
                     [](const TDeviceRecord &a, const TDeviceRecord &b) { return a.Row < b.Row; });
}

void TRunReporter::WriteLines(const QStringList &lines) {
    QString text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    if (LineOpen)
        text.prepend(QLatin1Char('\n'));
    JoinPieceIntoLog(*this, text, LineOpen);
}

void TRunReporter::SaveReport() {
    Record.Ended = Now();
    if (AwaitsPowerCycle(Record)) {
        const TBootIdReading boot = ReadBootId();
        Record.BootId = boot.Id;
        Record.BootIdError = boot.Error;
        // Said before the report is saved, so that its log says it too.
        if (boot.Id.isEmpty())
            TellPowerCycleUnprepared(boot.Error);
    }
    const QString folder = Settings.Folder.isEmpty() ? ReportFolder() : Settings.Folder;
    TReportFiles files;
    QString error = PrepareReportFiles(folder, Record.Started, files);
    if (error.isEmpty()) {
        // The report holds the log as it will end, with the line that names the report.
        const QString saved =
            QCoreApplication::translate("RunReporter", "Run report saved: %1 (and %2)")
                .arg(SafeText::Escaped(files.Text),
                     SafeText::Escaped(QFileInfo(files.Json).fileName()));
        Record.Log.append(saved);
        error = WriteRunReport(Record, files);
        Record.Log.removeLast();
        if (error.isEmpty()) {
            Files = files;
            WriteLines({saved});
            MarkPowerCycle();
            return;
        }
    }
    WriteLines({QCoreApplication::translate("RunReporter", "The run report could not be saved: %1")
                    .arg(SafeText::Escaped(error))});
}

void TRunReporter::MarkPowerCycle() {
    if (!AwaitsPowerCycle(Record) || Record.BootId.isEmpty())
        return;
    if (const QString error = MarkPowerCyclePending(StateFolder(), Files, Record.BootId);
        !error.isEmpty())
        TellPowerCycleUnprepared(error);
}

void TRunReporter::TellPowerCycleUnprepared(const QString &error) {
    WriteLines({QCoreApplication::translate(
                    "RunReporter", "The check after the power cycle cannot be prepared (%1): a "
                                   "later start cannot tell whether the PCIe cards took their "
                                   "new firmware.")
                    .arg(SafeText::Escaped(error))});
}

bool TRunReporter::IsEmpty() const {
    return Log.IsEmpty();
}

QString TRunReporter::LastLine() const {
    return Log.LastLine();
}

void TRunReporter::ReplaceLastLine(const QString &line) {
    Log.ReplaceLastLine(line);
    if (!Recording)
        return;
    // Only the run's own last line is ever extended: the run never continues an earlier one.
    if (Record.Log.isEmpty())
        Record.Log.append(line);
    else
        Record.Log.last() = line;
}

void TRunReporter::AppendLine(const QString &line) {
    Log.AppendLine(line);
    if (Recording)
        Record.Log.append(line);
}

void TRunReporter::AppendToLastLine(const QString &text) {
    Log.AppendToLastLine(text);
    if (!Recording)
        return;
    if (Record.Log.isEmpty())
        Record.Log.append(Log.LastLine());
    else
        Record.Log.last() += text;
}

void TRunReporter::InsertAboveLastLine(const QString &line) {
    Log.InsertAboveLastLine(line);
    if (!Recording)
        return;
    if (Record.Log.isEmpty())
        Record.Log.append(line);
    else
        Record.Log.insert(Record.Log.size() - 1, line);
}

void TRunReporter::Flush() {
    Log.Flush();
}
