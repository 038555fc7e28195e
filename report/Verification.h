// Verification of a run from the closing refresh: every checked device is found again in the
// refreshed list and its firmware compared, by number, with what it ran before and what the
// package offered. No library is called.
#pragma once

#include "RunRecord.h"

#include <vector>

// Finds each device of the record in list: a listed device of the same name and serial on its
// own card answers for it (the channel decides among several). Where its card is no longer
// listed, a device of that name and serial on another card answers only when the pairing is
// one to one: it is the only such device left, and no other unanswered checked device could take
// it. A listed device answers for one checked device at most. Sets each device's Found, After and
// Result. listRead false: the list could not be read after the run.
void VerifyRun(TRunRecord &record, const std::vector<TListedDevice> &list, bool listRead);

// The verdicts a successful run may hold: the device runs the version offered, or takes it after
// a power cycle, or the update left it out on purpose (already up to date, excluded...). Every
// other one fails the run.
bool CountsAsSuccess(TDeviceResult result);
// Every device of the record counts as a success, and there is at least one.
bool AllVerified(const TRunRecord &record);

// The result of one device from what the run did and what the refresh found (Found, After).
TDeviceResult DecideResult(const TDeviceRecord &device, bool listRead);

// The result in words, as the summary and the text report show it.
QString ResultWords(const TDeviceRecord &device);
// The result's key in the JSON report.
QString ResultKey(TDeviceResult result);

// Why a device was skipped, in words (as the summary shows it) and as its key in the JSON
// documents. offered is the version the list offered the device.
QString SkipReasonWords(TSkipReason reason, const TOfferedVersion &offered);
QString SkipReasonKey(TSkipReason reason);
