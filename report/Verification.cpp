/*
 * Matches each device of a run record to an entry of the refreshed list, then decides each
 * device's verdict and turns verdicts and skip reasons into words and report keys. VerifyRun
 * matches in two passes: first on the device's own card, then a one-to-one fallback across cards.
 * It then sets Found and After and calls DecideResult for every device. CountsAsSuccess and
 * AllVerified read only Result, so they mean something only after VerifyRun or DecideResult has
 * set it. Words go through QCoreApplication::translate under the "Verification" context, while
 * keys are fixed strings.
 */
#include "Verification.h"

#include <QCoreApplication>

#include "PackageLayout.h"

#include <algorithm>
#include <optional>

namespace {

// A text that does not read as a version gives no number, and DecideResult treats such a version
// as absent.
std::optional<TVersionNumber> Parse(const QString &text) {
    return ParseDecimalVersion(text.toStdString());
}

// Identity is name and serial only; callers compare card and channel themselves, which lets the
// second pass match across cards.
bool SameDevice(const TDeviceRecord &device, const TListedDevice &listed) {
    return listed.Serial == device.Serial && listed.Name == device.Name;
}

// An empty text shows as the translated "none", so a message reads "did not take (none offered)"
// rather than "did not take ( offered)".
QString Quoted(const QString &text) {
    return text.isEmpty() ? QCoreApplication::translate("Verification", "none") : text;
}

} // namespace

void VerifyRun(TRunRecord &record, const std::vector<TListedDevice> &list, bool listRead) {
    record.ListRead = listRead;
    // taken marks list entries already claimed, so each entry answers one device at most; answer
    // holds each device's list index.
    std::vector<bool> taken(list.size(), false);
    std::vector<std::optional<size_t>> answer(record.Devices.size());
    // First each device on its own card.
    for (size_t d = 0; d < record.Devices.size(); ++d) {
        const TDeviceRecord &device = record.Devices[d];
        for (size_t i = 0; i < list.size(); ++i) {
            if (taken[i] || !SameDevice(device, list[i]) || list[i].Card != device.Card)
                continue;
            // The first same-card match is kept unless a later one also matches the channel.
            // Example: a device on card 2, channel 1, with entries 3 (card 2, channel 0) and 5
            // (card 2, channel 1) takes 3, then 5; a third entry on channel 1 would not replace 5.
            if (!answer[d] ||
                (list[i].Channel == device.Channel && list[*answer[d]].Channel != device.Channel))
                answer[d] = i;
        }
        // The entry is claimed before the next device is looked at, so devices earlier in the
        // record get first pick.
        if (answer[d])
            taken[*answer[d]] = true;
    }
    // Then a device whose card is gone, by a device on another card, where nothing else could
    // claim either of them.
    const auto candidates = [&](const TDeviceRecord &device) {
        std::vector<size_t> found;
        for (size_t i = 0; i < list.size(); ++i)
            if (!taken[i] && SameDevice(device, list[i]))
                found.push_back(i);
        return found;
    };
    // Cross-card choices go into moved and do not update taken, so no choice depends on the order
    // the devices are visited in; they are applied only after every device has been judged.
    std::vector<std::optional<size_t>> moved(record.Devices.size());
    for (size_t d = 0; d < record.Devices.size(); ++d) {
        if (answer[d])
            continue;
        const std::vector<size_t> found = candidates(record.Devices[d]);
        // Two or more unclaimed entries with this name and serial leave the match ambiguous, and
        // the device stays unfound.
        if (found.size() != 1)
            continue;
        // Contested when another unanswered device shares the candidate's name and serial: two
        // such devices with one entry left both stay unfound.
        bool contested = false;
        for (size_t other = 0; other < record.Devices.size() && !contested; ++other)
            contested = other != d && !answer[other] &&
                        SameDevice(record.Devices[other], list[found.front()]);
        if (!contested)
            moved[d] = found.front();
    }
    // A device with no answer gets Found false and an empty After before its verdict is decided.
    for (size_t d = 0; d < record.Devices.size(); ++d) {
        if (moved[d])
            answer[d] = moved[d];
        TDeviceRecord &device = record.Devices[d];
        device.Found = answer[d].has_value();
        device.After = answer[d] ? list[*answer[d]].Firmware : QString();
        device.Result = DecideResult(device, listRead);
    }
}

// Skipped counts as success whatever its reason.
bool CountsAsSuccess(TDeviceResult result) {
    return result == TDeviceResult::Updated || result == TDeviceResult::AfterPowerCycle ||
           result == TDeviceResult::Skipped;
}

// A record with no devices is never verified.
bool AllVerified(const TRunRecord &record) {
    return !record.Devices.empty() &&
           std::all_of(record.Devices.begin(), record.Devices.end(),
                       [](const TDeviceRecord &device) { return CountsAsSuccess(device.Result); });
}

// The order of checks matters: what the run did (skip, timeout, error, no firmware, not
// programmed, nonzero status) comes before anything the refresh found, and Status is read only
// once Programmed holds. Examples: after 2.1.0 with 2.1.0 offered gives Updated; after 1.0.0 equal
// to before gives AfterPowerCycle from the PackageLayout::Pcie folder and DidNotTake otherwise;
// after 1.5.0 with before 1.0.0 and 2.0.0 offered gives UpdatedOther.
TDeviceResult DecideResult(const TDeviceRecord &device, bool listRead) {
    if (device.Skip)
        return TDeviceResult::Skipped;
    if (device.TimedOut)
        return TDeviceResult::TimedOut;
    if (!device.Error.isEmpty())
        return TDeviceResult::Failed;
    if (device.NoFirmware)
        return TDeviceResult::NoFirmware;
    if (!device.Programmed)
        return TDeviceResult::NotProgrammed;
    if (device.Status != 0)
        return TDeviceResult::Failed;
    if (!listRead)
        return TDeviceResult::NotVerified;
    if (!device.Found)
        return TDeviceResult::NotFound;

    const std::optional<TVersionNumber> after = Parse(device.After);
    const std::optional<TVersionNumber> before = Parse(device.Before);
    const std::optional<TVersionNumber> &offered = device.Offered.Number;
    // A match with the offered number is checked before the 0.0.0 test, so it wins even when the
    // offered number is 0.0.0.
    if (after && offered && *after == *offered)
        return TDeviceResult::Updated;
    // The list shows 0.0.0 for a device whose firmware version cannot be read.
    if (!after || *after == TVersionNumber{})
        return TDeviceResult::VersionUnreadable;
    // An unchanged version means a pending power cycle only when the device's set folder equals
    // PackageLayout::Pcie.
    if (before && *after == *before)
        return device.SetFolder == QLatin1String(PackageLayout::Pcie.data(),
                                                 qsizetype(PackageLayout::Pcie.size()))
                   ? TDeviceResult::AfterPowerCycle
                   : TDeviceResult::DidNotTake;
    // A changed version with no offered number to compare against counts as Updated.
    return offered ? TDeviceResult::UpdatedOther : TDeviceResult::Updated;
}

// For Failed, three wordings are possible: status and error together only when the device was
// programmed with a nonzero status and an error; the error alone; or the status alone. For
// NotProgrammed, Stopped is checked before SkippedAfterFailure.
QString ResultWords(const TDeviceRecord &device) {
    const QString offered = Quoted(QString::fromStdString(device.Offered.Text));
    switch (device.Result) {
    case TDeviceResult::Updated:
        return QCoreApplication::translate("Verification", "updated");
    case TDeviceResult::UpdatedOther:
        return QCoreApplication::translate("Verification",
                                           "updated, but not to the version offered (%1)")
            .arg(offered);
    case TDeviceResult::DidNotTake:
        return QCoreApplication::translate("Verification", "did not take (%1 offered)")
            .arg(offered);
    case TDeviceResult::AfterPowerCycle:
        return QCoreApplication::translate("Verification", "takes effect after a power cycle");
    case TDeviceResult::VersionUnreadable:
        return QCoreApplication::translate("Verification",
                                           "programmed, but its firmware version cannot be read");
    case TDeviceResult::NotProgrammed:
        if (device.Stopped)
            return QCoreApplication::translate("Verification",
                                               "not programmed: the run was stopped");
        return device.SkippedAfterFailure
                   ? QCoreApplication::translate("Verification",
                                                 "not programmed because an earlier device failed")
                   : QCoreApplication::translate("Verification", "not programmed");
    case TDeviceResult::NoFirmware:
        return QCoreApplication::translate("Verification", "no firmware in this package");
    case TDeviceResult::Failed:
        if (device.Programmed && device.Status != 0 && !device.Error.isEmpty())
            return QCoreApplication::translate("Verification", "failed (status %1): %2")
                .arg(QString::number(device.Status), device.Error);
        if (!device.Error.isEmpty())
            return QCoreApplication::translate("Verification", "failed: %1").arg(device.Error);
        return QCoreApplication::translate("Verification", "failed (status %1)").arg(device.Status);
    case TDeviceResult::NotFound:
        return QCoreApplication::translate("Verification", "not found after the restart");
    case TDeviceResult::NotVerified:
        return QCoreApplication::translate(
            "Verification", "not verified: the device list could not be read after the run");
    case TDeviceResult::Interrupted:
        return QCoreApplication::translate(
            "Verification", "interrupted while programming: may need programming again");
    case TDeviceResult::TimedOut:
        return QCoreApplication::translate("Verification",
                                           "timed out: the device's state is unknown");
    case TDeviceResult::CutOff:
        return QCoreApplication::translate(
            "Verification", "programmed, not verified: the run was cut off before its check");
    case TDeviceResult::NotReached:
        return QCoreApplication::translate("Verification", "not reached: the run was cut off");
    case TDeviceResult::Skipped:
        return device.Skip ? SkipReasonWords(*device.Skip, device.Offered)
                           : QCoreApplication::translate("Verification", "skipped");
    }
    // Reached only for a value outside the named verdicts, which gives an empty string.
    return {};
}

QString SkipReasonWords(TSkipReason reason, const TOfferedVersion &offered) {
    switch (reason) {
    case TSkipReason::UpToDate:
        return QCoreApplication::translate("Verification", "already up to date");
    case TSkipReason::OlderOffered:
        return QCoreApplication::translate("Verification",
                                           "skipped: the package offers an older version (%1)")
            .arg(Quoted(QString::fromStdString(offered.Text)));
    case TSkipReason::NoFirmware:
        return QCoreApplication::translate("Verification", "skipped: no firmware in this package");
    case TSkipReason::VersionUnreadable:
        return QCoreApplication::translate("Verification",
                                           "skipped: its firmware version cannot be read");
    case TSkipReason::Excluded:
        return QCoreApplication::translate("Verification", "skipped: excluded");
    }
    return {};
}

QString SkipReasonKey(TSkipReason reason) {
    switch (reason) {
    case TSkipReason::UpToDate:
        return QStringLiteral("up_to_date");
    case TSkipReason::OlderOffered:
        return QStringLiteral("older_offered");
    case TSkipReason::NoFirmware:
        return QStringLiteral("no_firmware");
    case TSkipReason::VersionUnreadable:
        return QStringLiteral("version_unreadable");
    case TSkipReason::Excluded:
        return QStringLiteral("excluded");
    }
    return {};
}

// Keys are untranslated, so the JSON report reads the same in every language.
QString ResultKey(TDeviceResult result) {
    switch (result) {
    case TDeviceResult::Updated:
        return QStringLiteral("updated");
    case TDeviceResult::UpdatedOther:
        return QStringLiteral("updated_other_version");
    case TDeviceResult::DidNotTake:
        return QStringLiteral("did_not_take");
    case TDeviceResult::AfterPowerCycle:
        return QStringLiteral("after_power_cycle");
    case TDeviceResult::VersionUnreadable:
        return QStringLiteral("version_unreadable");
    case TDeviceResult::NotProgrammed:
        return QStringLiteral("not_programmed");
    case TDeviceResult::NoFirmware:
        return QStringLiteral("no_firmware");
    case TDeviceResult::Failed:
        return QStringLiteral("failed");
    case TDeviceResult::NotFound:
        return QStringLiteral("not_found");
    case TDeviceResult::NotVerified:
        return QStringLiteral("not_verified");
    case TDeviceResult::Interrupted:
        return QStringLiteral("interrupted");
    case TDeviceResult::TimedOut:
        return QStringLiteral("timed_out");
    case TDeviceResult::CutOff:
        return QStringLiteral("cut_off");
    case TDeviceResult::NotReached:
        return QStringLiteral("not_reached");
    case TDeviceResult::Skipped:
        return QStringLiteral("skipped");
    }
    return {};
}
