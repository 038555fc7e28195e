// Taking up an interrupted run: which run, which of its devices, and where each is attached now.
#include "RunResume.h"
#include "QStringPrinter.h"
#include "Verification.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Builds a device of a cut-off run that the run never reached: only name, serial and card are set,
// and its Result is NotReached, so each case's matching turns on those three values alone.
TDeviceRecord Undone(const char *name, const char *serial, int32_t card) {
    TDeviceRecord device;
    device.Name = QString::fromLatin1(name);
    device.Serial = QString::fromLatin1(serial);
    device.Card = card;
    device.Result = TDeviceResult::NotReached;
    return device;
}

// The last two fields are the same for every listed device, so only name, serial and card tell
// listed devices apart.
TListedDevice Listed(const char *name, const char *serial, int32_t card) {
    return {QString::fromLatin1(name), QString::fromLatin1(serial), card, 0,
            QStringLiteral("1.0.0")};
}

} // namespace

// By serial number, whatever the card; among several of one serial the same name first, then the
// same card; each listed device answers once.
TEST(RunResume, FindsEachDeviceByItsSerialNumber) {
    // Found holds one entry per undone device, in order: the index in List of the device it
    // matched, or nullopt. In "twins by their cards" the undone cards are 9 then 8 and the listed
    // cards 8 then 9, giving {1, 0}. In the last case the single listed twin goes to the first
    // undone device, and the second gets nullopt because a listed device answers only once.
    const struct {
        const char *Case;
        std::vector<TDeviceRecord> Devices;
        std::vector<TListedDevice> List;
        std::vector<std::optional<size_t>> Found;
    } cases[] = {
        {"on its card", {Undone("Pro", "20417", 1)}, {Listed("Pro", "20417", 1)}, {0}},
        {"moved to another card",
         {Undone("Pro", "20417", 1)},
         {Listed("Leaf", "41009", 1), Listed("Pro", "20417", 4)},
         {1}},
        {"not attached", {Undone("Pro", "20417", 1)}, {Listed("Leaf", "41009", 1)}, {std::nullopt}},
        {"the name before the card",
         {Undone("Pro", "777", 1)},
         {Listed("Mini", "777", 1), Listed("Pro", "777", 5)},
         {1}},
        {"twins by their cards",
         {Undone("Twin", "777", 9), Undone("Twin", "777", 8)},
         {Listed("Twin", "777", 8), Listed("Twin", "777", 9)},
         {1, 0}},
        {"one listed device for one undone device",
         {Undone("Twin", "777", 8), Undone("Twin", "777", 9)},
         {Listed("Twin", "777", 3)},
         {0, std::nullopt}},
    };
    // The whole vector is compared, so both the order and the nullopt entries must match.
    for (const auto &c : cases)
        EXPECT_EQ(FindAttached(c.Devices, c.List), c.Found) << c.Case;
}

namespace {

QJsonObject Reported(const char *serial, TDeviceResult result) {
    // The result is written with ResultKey, so the text matches the key a saved report holds.
    return {{QStringLiteral("name"), QStringLiteral("Pro")},
            {QStringLiteral("serial"), QString::fromLatin1(serial)},
            {QStringLiteral("card"), 1},
            {QStringLiteral("result"), ResultKey(result)}};
}

// Every run starts on the same day, so the hour sets their order. Resumes names the file of the
// run it took up; it is empty when it took up none.
THistoryRun Saved(const char *file, int hour, const char *outcome, std::vector<QJsonObject> devices,
                  const char *resumes = "") {
    THistoryRun run;
    run.File = QString::fromLatin1(file);
    run.Started = QDateTime(QDate(2026, 12, 15), QTime(hour, 0));
    run.Outcome = QString::fromLatin1(outcome);
    run.Devices = std::move(devices);
    run.Resumes = QString::fromLatin1(resumes);
    return run;
}

} // namespace

// The newest interrupted run no later run resumes, its undone devices less those updated since;
// an unreadable report is passed over.
TEST(RunResume, TakesTheNewestInterruptedRunNoLaterRunResumed) {
    using R = TDeviceResult;
    // Device 1 was cut off after programming, so it does not count as undone. Devices 2 and 3 do,
    // which is why "the cut-off run" expects {"2", "3"}.
    const THistoryRun cut = Saved(
        "a.json", 10, "interrupted",
        {Reported("1", R::CutOff), Reported("2", R::Interrupted), Reported("3", R::NotReached)});
    // An unreadable history entry. Placed newest, before cut, it must be passed over, not chosen.
    THistoryRun broken;
    broken.File = QStringLiteral("broken.json");
    broken.Unreadable = QStringLiteral("it is no JSON");
    const struct {
        const char *Case;
        std::vector<THistoryRun> History; // newest first
        const char *File;                 // "" when there is none to resume
        QStringList Serials;
        QStringList UpdatedSince;
    } cases[] = {
        {"no run", {}, "", {}, {}},
        {"only runs that ended",
         {Saved("b.json", 11, "success", {Reported("2", R::Updated)})},
         "",
         {},
         {}},
        {"the cut-off run", {broken, cut}, "a.json", {"2", "3"}, {}},
        {"resumed by a later run",
         {Saved("b.json", 11, "success", {Reported("2", R::Updated), Reported("3", R::Updated)},
                "a.json"),
          cut},
         "",
         {},
         {}},
        {"resumed while a device was not attached",
         {Saved("b.json", 11, "success", {Reported("3", R::Updated)}, "a.json"), cut},
         "a.json",
         {"2"},
         {}},
        {"resumed, then the rest too",
         {Saved("c.json", 12, "failure", {Reported("2", R::Failed)}, "a.json"),
          Saved("b.json", 11, "success", {Reported("3", R::Updated)}, "a.json"), cut},
         "",
         {},
         {}},
        {"a device updated since by another run",
         {Saved("b.json", 11, "success", {Reported("3", R::Updated)}), cut},
         "a.json",
         {"2"},
         {"3"}},
        {"a device that failed since is still undone",
         {Saved("b.json", 11, "failure", {Reported("3", R::Failed)}), cut},
         "a.json",
         {"2", "3"},
         {}},
        {"a resuming run cut off in its turn",
         {Saved("c.json", 12, "interrupted", {Reported("3", R::Interrupted)}, "a.json"), cut},
         "c.json",
         {"3"},
         {}},
        {"cut off with nothing undone",
         {Saved("d.json", 12, "interrupted", {Reported("1", R::CutOff)}), cut},
         "d.json",
         {},
         {}},
    };
    // Some traced cases: b.json updates 3 without resuming a.json, so a.json is still chosen with
    // {2} undone and {3} in UpdatedSince. A failure since leaves 3 undone. A resuming run that is
    // itself cut off (c.json) becomes the newest to resume.
    for (const auto &c : cases) {
        const std::optional<TResumableRun> run = NewestResumableRun(c.History);
        EXPECT_EQ(run ? run->Run.File : QString(), QString::fromLatin1(c.File)) << c.Case;
        // Both lists stay empty when no run is found, matching the cases whose file is "".
        QStringList serials, since;
        if (run) {
            for (const TDeviceRecord &device : run->Devices)
                serials << device.Serial;
            // Only the serial of each pair is compared, not the time it holds.
            for (const auto &[device, when] : run->UpdatedSince)
                since << device.Serial;
        }
        EXPECT_EQ(serials, c.Serials) << c.Case;
        EXPECT_EQ(since, c.UpdatedSince) << c.Case;
    }
}
