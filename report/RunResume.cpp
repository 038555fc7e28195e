/*
 * Picks an interrupted run to take up again and plans how to resume it. ResumableRun chooses among
 * the runs a start found cut off. NewestResumableRun walks the saved reports, skips the devices
 * that a later resuming run took up, and sets apart those that a later run updated. FindAttached
 * then maps each chosen device to a row of the current list. LeftOutLines and ResumeNotes turn
 * that mapping and the package into log lines; their found vector is indexed like the run's
 * Devices, so it must come from FindAttached on those same devices.
 */
#include "RunResume.h"

#include <QCoreApplication>
#include <QDir>

#include "SafeText.h"
#include "Verification.h"

#include <QFileInfo>
#include <QJsonObject>

#include <algorithm>
#include <map>

namespace {

// Both the serial and the name must match; card and channel are not compared.
bool SameDevice(const TDeviceRecord &device, const QJsonObject &reported) {
    return reported.value(QStringLiteral("serial")).toString() == device.Serial &&
           reported.value(QStringLiteral("name")).toString() == device.Name;
}

// A missing or mistyped field comes out empty or zero, as QJsonValue's toString and toInt give it;
// the record's other fields keep their defaults.
TDeviceRecord FromReport(const QJsonObject &reported, TDeviceResult result) {
    TDeviceRecord device;
    device.Name = reported.value(QStringLiteral("name")).toString();
    device.Serial = reported.value(QStringLiteral("serial")).toString();
    device.Card = reported.value(QStringLiteral("card")).toInt();
    device.Channel = reported.value(QStringLiteral("channel")).toInt();
    device.Driver = reported.value(QStringLiteral("driver")).toString();
    device.Result = result;
    return device;
}

} // namespace

bool NeedsResuming(TDeviceResult result) {
    return result == TDeviceResult::Interrupted || result == TDeviceResult::NotReached;
}

std::optional<TResumableRun> ResumableRun(const std::vector<TInterruptedRun> &runs) {
    std::optional<TResumableRun> newest;
    for (const TInterruptedRun &run : runs) {
        if (!run.Unreadable.isEmpty() || run.Report.Json.isEmpty())
            continue;
        // Only a strictly later start replaces the current pick, so of two runs that started at
        // the same moment the first in runs is kept.
        if (newest && run.Record.Started <= newest->Run.Started)
            continue;
        // The resumed run is named by the report's file name alone, not its path.
        TResumableRun resumable{{run.Record.Started, QFileInfo(run.Report.Json).fileName()},
                                run.Record.Package,
                                {},
                                {}};
        for (const TDeviceRecord &device : run.Record.Devices)
            if (NeedsResuming(device.Result))
                resumable.Devices.push_back(device);
        // A run with no undone device is never picked, so it does not hide an older run that has
        // some.
        if (!resumable.Devices.empty())
            newest = std::move(resumable);
    }
    return newest;
}

std::optional<TResumableRun> NewestResumableRun(const std::vector<THistoryRun> &history) {
    // The later runs that resume each report, by its file name.
    std::map<QString, std::vector<const THistoryRun *>> resumers;
    // Runs already passed in history, in the order met; with history newest first, these are the
    // runs that came after the current one.
    std::vector<const THistoryRun *> later;
    const auto inRun = [](const TDeviceRecord &device, const THistoryRun &run, bool updatedOnly) {
        return std::any_of(run.Devices.begin(), run.Devices.end(), [&](const QJsonObject &d) {
            const QString result = d.value(QStringLiteral("result")).toString();
            return SameDevice(device, d) &&
                   (!updatedOnly || result == ResultKey(TDeviceResult::Updated) ||
                    result == ResultKey(TDeviceResult::AfterPowerCycle));
        });
    };
    for (const THistoryRun &run : history) {
        if (!run.Unreadable.isEmpty())
            continue;
        // operator[] inserts an empty list for a run that nobody resumed; std::map keeps this
        // reference valid while later runs add entries.
        const std::vector<const THistoryRun *> &resumedBy = resumers[run.File];
        if (run.Outcome == QLatin1String("interrupted")) {
            TResumableRun resumable{{run.Started, run.File}, run.Package, {}, {}};
            bool left = false;
            for (const QJsonObject &reported : run.Devices) {
                const QString key = reported.value(QStringLiteral("result")).toString();
                // Any key but the interrupted one becomes NotReached, and the check below then
                // drops keys that are neither, such as an updated device.
                const TDeviceResult result = key == ResultKey(TDeviceResult::Interrupted)
                                                 ? TDeviceResult::Interrupted
                                                 : TDeviceResult::NotReached;
                if (key != ResultKey(result))
                    continue;
                TDeviceRecord device = FromReport(reported, result);
                // A run that resumed this one took the device up already.
                if (std::any_of(resumedBy.begin(), resumedBy.end(),
                                [&](const THistoryRun *r) { return inRun(device, *r, false); }))
                    continue;
                left = true;
                // The newest later run that updated it, if one did.
                const auto updated =
                    std::find_if(later.rbegin(), later.rend(), [&](const THistoryRun *newer) {
                        return inRun(device, *newer, true);
                    });
                if (updated != later.rend())
                    resumable.UpdatedSince.emplace_back(std::move(device), (*updated)->Started);
                else
                    resumable.Devices.push_back(std::move(device));
            }
            // Resumed whole: an older run may be left.
            if (left || resumedBy.empty())
                return resumable;
        }
        // The run is registered only after it is handled, so it counts as a resumer or later run
        // only for the older runs that follow it.
        if (!run.Resumes.isEmpty())
            resumers[run.Resumes].push_back(&run);
        later.push_back(&run);
    }
    return std::nullopt;
}

std::vector<std::optional<size_t>> FindAttached(const std::vector<TDeviceRecord> &devices,
                                                const std::vector<TListedDevice> &list) {
    // found runs parallel to devices; taken keeps one listed row from answering for two devices,
    // first come, first served in the order of devices.
    std::vector<std::optional<size_t>> found(devices.size());
    std::vector<bool> taken(list.size(), false);
    for (size_t d = 0; d < devices.size(); ++d) {
        const TDeviceRecord &device = devices[d];
        // The better of two candidates: the same name, then the same card.
        const auto rank = [&device](const TListedDevice &listed) {
            // The name outweighs the card: a serial match with the same name on another card ranks
            // 2, above a match with a different name on the same card, which ranks 1.
            return (listed.Name == device.Name ? 2 : 0) + (listed.Card == device.Card ? 1 : 0);
        };
        for (size_t i = 0; i < list.size(); ++i) {
            if (taken[i] || list[i].Serial != device.Serial)
                continue;
            // The strict comparison keeps the earliest row among equal ranks.
            if (!found[d] || rank(list[i]) > rank(list[*found[d]]))
                found[d] = i;
        }
        if (found[d])
            taken[*found[d]] = true;
    }
    return found;
}

QStringList LeftOutLines(const TResumableRun &run,
                         const std::vector<std::optional<size_t>> &found) {
    using SafeText::Escaped;
    QStringList lines;
    // The loop goes only as far as the shorter of the two vectors.
    for (size_t d = 0; d < run.Devices.size() && d < found.size(); ++d)
        if (!found[d])
            lines << QCoreApplication::translate("RunResume",
                                                 "%1, serial %2 is not attached now: it is left "
                                                 "out.")
                         .arg(Escaped(run.Devices[d].Name), Escaped(run.Devices[d].Serial));
    for (const auto &[device, when] : run.UpdatedSince)
        lines << QCoreApplication::translate(
                     "RunResume", "%1, serial %2 was updated since, by the run started %3: it is "
                                  "left out.")
                     .arg(Escaped(device.Name), Escaped(device.Serial),
                          QLocale::system().toString(when, QLocale::ShortFormat));
    return lines;
}

QStringList ResumeNotes(const TResumableRun &run, const std::vector<std::optional<size_t>> &found,
                        const QString &package) {
    QStringList lines = LeftOutLines(run, found);
    // The two packages are compared as QDir folders, not as texts.
    if (QDir(run.Package) != QDir(package))
        lines << QCoreApplication::translate(
                     "RunResume", "The run used the package %1; they are updated from this one, "
                                  "%2.")
                     .arg(SafeText::Escaped(run.Package), SafeText::Escaped(package));
    return lines;
}
