/*
 * Keeps one progress entry per checked device of a run and feeds it from two sides. The run's
 * steps arrive as observer calls that move each entry through its stages. The log's writes pass
 * through ReplaceLastLine, AppendLine and AppendToLastLine, which forward to the real log and feed
 * the same text to a parser for the device being written. iCurrent is the entry of the step under
 * way and iWriting the one whose programming call runs, -1 otherwise; each change reaches the
 * display through DeviceChanged.
 */
#include "TRunProgress.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// "0:30", "10:00", "1:02:03".
QString Duration(qint64 ms) {
    const qint64 seconds = ms / 1000;
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

bool TDeviceProgress::Silent() const {
    return Stage == TDeviceStage::Programming && SilentMs >= SilenceShownAfterMs;
}

int TDeviceProgress::BarValue() const {
    switch (Stage) {
    case TDeviceStage::Waiting:
    case TDeviceStage::Preparing:
    case TDeviceStage::NoFirmware:
    case TDeviceStage::NotProgrammed:
        return 0;
    case TDeviceStage::Programming:
    case TDeviceStage::Failed:
        return Reading.Percent;
    case TDeviceStage::Written:
        return 100;
    // These stages clamp a negative Percent to 0, while Programming and Failed return it
    // unclamped.
    case TDeviceStage::Restarting:
    case TDeviceStage::Restarted:
    case TDeviceStage::Verdict:
        break;
    }
    // Past its programming, the bar stays where programming left it.
    return std::max(Reading.Percent, 0);
}

QString TDeviceProgress::StateText() const {
    switch (Stage) {
    case TDeviceStage::Waiting:
        return QCoreApplication::translate("RunProgress", "waiting");
    case TDeviceStage::Preparing:
        return QCoreApplication::translate("RunProgress", "preparing");
    case TDeviceStage::Programming:
        if (Silent())
            return SilenceLimitMs > 0
                       ? QCoreApplication::translate("RunProgress",
                                                     "no output for %1 (gives up at %2)")
                             .arg(Duration(SilentMs), Duration(SilenceLimitMs))
                       : QCoreApplication::translate("RunProgress", "no output for %1")
                             .arg(Duration(SilentMs));
        return TProgressParser::StateText(Reading);
    case TDeviceStage::Written:
        return QCoreApplication::translate("RunProgress", "written");
    case TDeviceStage::Failed:
        return TimedOut ? QCoreApplication::translate("RunProgress", "timed out")
                        : QCoreApplication::translate("RunProgress", "programming failed");
    case TDeviceStage::NoFirmware:
        return QCoreApplication::translate("RunProgress", "no firmware");
    case TDeviceStage::NotProgrammed:
        return QCoreApplication::translate("RunProgress", "not programmed");
    case TDeviceStage::Restarting:
        return QCoreApplication::translate("RunProgress", "restarting");
    case TDeviceStage::Restarted:
        return QCoreApplication::translate("RunProgress", "restarted");
    case TDeviceStage::Verdict:
        return Verdict.Words;
    }
    return {};
}

TRunProgress::TRunProgress(TProgrammingView &view, TProgressLog &log) : View(view), Log(log) {
    // The timer runs only from ProgrammingStarts until Programmed, ProgrammingFailed or
    // DeviceError stops it.
    SilenceTicks.setInterval(1000);
    QObject::connect(&SilenceTicks, &QTimer::timeout, [this] { Tick(); });
}

void TRunProgress::Tick() {
    // Nothing to do when no call is going on or no Silence source is set; a source answering
    // nullopt counts as no silence.
    if (iWriting < 0 || iWriting >= Count() || !Silence)
        return;
    const std::optional<TSilence> silence = Silence();
    TDeviceProgress &device = Progress[size_t(iWriting)];
    // Both are taken before the update so a change can be seen: 1400 to 1900 ms shows the same
    // second and stays quiet, 1900 to 2100 ms tells the display.
    const bool wasSilent = device.Silent();
    const qint64 shownBefore = device.SilentMs / 1000;
    device.SilentMs = silence ? silence->SilentMs : 0;
    device.SilenceLimitMs = silence ? silence->LimitMs : 0;
    // A change of the words, once a second at most.
    if (device.Silent() != wasSilent || (device.Silent() && device.SilentMs / 1000 != shownBefore))
        Changed(iWriting);
}

int TRunProgress::IndexOfRow(int row) const {
    const auto found = std::find_if(Progress.begin(), Progress.end(),
                                    [row](const TDeviceProgress &d) { return d.Row == row; });
    return found == Progress.end() ? -1 : static_cast<int>(found - Progress.begin());
}

int TRunProgress::CalledCount() const {
    return int(std::count_if(Progress.begin(), Progress.end(),
                             [](const TDeviceProgress &d) { return d.Called; }));
}

int TRunProgress::Position() const {
    return Taken;
}

qint64 TRunProgress::ElapsedMs() const {
    if (IsRunning && Clock.isValid())
        return Clock.elapsed();
    return EndedMs;
}

int TRunProgress::Take(int row) {
    // A row checked after RunStarted has no entry yet: it is appended, so Progress can grow during
    // a run, and the display is told of the new index.
    int index = IndexOfRow(row);
    if (index >= 0)
        return index;
    TDeviceProgress device;
    device.Row = row;
    Progress.push_back(device);
    index = Count() - 1;
    Changed(index);
    return index;
}

void TRunProgress::Changed(int index) {
    if (DeviceChanged)
        DeviceChanged(index);
}

void TRunProgress::SetStage(int index, TDeviceStage stage) {
    // An index of -1, as iCurrent is before the first DeviceStarted and after ListRefreshed,
    // changes nothing.
    if (index < 0)
        return;
    Progress[size_t(index)].Stage = stage;
    Changed(index);
}

void TRunProgress::SetVerdict(int row, const TDeviceVerdict &verdict) {
    const int index = IndexOfRow(row);
    if (index < 0)
        return;
    Progress[size_t(index)].Verdict = verdict;
    SetStage(index, TDeviceStage::Verdict);
}

void TRunProgress::RunStarted() {
    // Entries are rebuilt from the rows checked at this moment, with no Changed call for each;
    // RunStarting lets the display rebuild instead.
    Progress.clear();
    const int count = View.RowCount();
    for (int row = 0; row < count; ++row)
        if (View.RowChecked(row)) {
            TDeviceProgress device;
            device.Row = row;
            Progress.push_back(device);
        }
    iCurrent = iWriting = -1;
    Taken = 0;
    InRestartPass = false;
    IsRunning = true;
    Clock.start();
    EndedMs = 0;
    if (RunStarting)
        RunStarting();
}

void TRunProgress::DeviceStarted(int row) {
    iCurrent = Take(row);
    ++Taken;
    SetStage(iCurrent, TDeviceStage::Preparing);
}

void TRunProgress::NoFirmware() {
    SetStage(iCurrent, TDeviceStage::NoFirmware);
}

void TRunProgress::NotProgrammed() {
    SetStage(iCurrent, TDeviceStage::NotProgrammed);
}

void TRunProgress::Stopped() {
    SetStage(iCurrent, TDeviceStage::NotProgrammed);
}

void TRunProgress::ProgrammingStarts() {
    if (iCurrent < 0)
        return;
    // The parser starts afresh for each call, so the previous device's output cannot carry into
    // this one's reading.
    Parser.Reset();
    Progress[size_t(iCurrent)].Reading = Parser.Reading();
    Progress[size_t(iCurrent)].SilentMs = 0;
    Progress[size_t(iCurrent)].Called = true;
    iWriting = iCurrent;
    SilenceTicks.start();
    SetStage(iCurrent, TDeviceStage::Programming);
}

void TRunProgress::Programmed(int32_t status, const QString &reason) {
    // The call is over even without a current entry, so the writing index and the timer are
    // cleared before that check.
    iWriting = -1;
    SilenceTicks.stop();
    if (iCurrent < 0)
        return;
    if (status == 0)
        Progress[size_t(iCurrent)].Reading.Percent = 100;
    else
        Progress[size_t(iCurrent)].Reason = reason;
    SetStage(iCurrent, status == 0 ? TDeviceStage::Written : TDeviceStage::Failed);
}

void TRunProgress::ProgrammingFailed(const QString &error) {
    iWriting = -1;
    SilenceTicks.stop();
    if (iCurrent >= 0)
        Progress[size_t(iCurrent)].Reason = error;
    SetStage(iCurrent, TDeviceStage::Failed);
}

void TRunProgress::ProgrammingTimedOut() {
    // Only a flag: the stage comes from ProgrammingFailed, which follows, and StateText then reads
    // "timed out".
    if (iCurrent >= 0)
        Progress[size_t(iCurrent)].TimedOut = true;
}

void TRunProgress::DeviceError(const QString &error) {
    iWriting = -1;
    SilenceTicks.stop();
    if (iCurrent >= 0)
        Progress[size_t(iCurrent)].Reason = error;
    SetStage(iCurrent, TDeviceStage::Failed);
}

void TRunProgress::Restarting(int row) {
    // The first Restarting of a run resets Taken, so Position counts the restart pass from 0;
    // RunStarted clears the flag for the next run.
    if (!InRestartPass) {
        InRestartPass = true;
        Taken = 0;
    }
    iCurrent = Take(row);
    ++Taken;
    SetStage(iCurrent, TDeviceStage::Restarting);
}

void TRunProgress::Restarted(int row) {
    SetStage(Take(row), TDeviceStage::Restarted);
}

bool TRunProgress::ListRefreshed(bool /*listRead*/) {
    // Clearing iCurrent makes later stage steps without a row do nothing; this observer never
    // vetoes verification, so it answers true.
    iCurrent = -1;
    if (ListVerified)
        ListVerified();
    return true;
}

void TRunProgress::OutcomeShown(bool success, bool /*needsPowerCycle*/) {
    // Only the first outcome counts; the elapsed time is frozen in EndedMs, which ElapsedMs
    // reports from then on.
    if (!IsRunning)
        return;
    IsRunning = false;
    EndedMs = Clock.isValid() ? Clock.elapsed() : 0;
    if (OutcomeDecided)
        OutcomeDecided(success);
}

double TRunProgress::Overall() const {
    if (Progress.empty())
        return 0;
    double done = 0;
    // Waiting and Preparing count nothing, a call under way its fraction, every other stage a
    // whole device, failures included: one Written, one Programming at 50% and two Waiting give
    // 1.5 / 4 = 0.375.
    for (const TDeviceProgress &device : Progress) {
        switch (device.Stage) {
        case TDeviceStage::Waiting:
        case TDeviceStage::Preparing:
            break;
        case TDeviceStage::Programming:
            done += std::max(device.Reading.Percent, 0) / 100.0;
            break;
        default:
            done += 1;
        }
    }
    return done / double(Progress.size());
}

void TRunProgress::Read(QStringView text) {
    // Text reaches the parser only while a programming call is going on.
    if (iWriting < 0 || iWriting >= Count())
        return;
    TDeviceProgress &device = Progress[size_t(iWriting)];
    // Output ends a silence at once.
    const bool wasSilent = device.Silent();
    if (!text.isEmpty())
        device.SilentMs = 0;
    if (Parser.Feed(text))
        device.Reading = Parser.Reading();
    else if (!wasSilent || device.Silent())
        return;
    Changed(iWriting);
}

void TRunProgress::ReplaceLastLine(const QString &line) {
    Log.ReplaceLastLine(line);
    // The log is written first; the parser is then fed "\r" ahead of the line here and "\n" in
    // AppendLine, so the text it reads carries the same break the log applied.
    Read(u"\r");
    Read(line);
}

void TRunProgress::AppendLine(const QString &line) {
    Log.AppendLine(line);
    Read(u"\n");
    Read(line);
}

void TRunProgress::AppendToLastLine(const QString &text) {
    Log.AppendToLastLine(text);
    Read(text);
}
