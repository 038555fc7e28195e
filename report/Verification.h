// Verification of a run from the closing refresh: every checked device is found again in the
// refreshed list and its firmware compared, by number, with what it ran before and what the
// package offered. No library is called.
#pragma once

#include "RunRecord.h"

#include <vector>

// Finds each device of the record in list by its serial and name; among equal ones the card and
// then the channel decide, and a listed device answers for one checked device at most. Sets each
// device's Found, After and Result. listRead false: the list could not be read after the run.
void VerifyRun(TRunRecord &record, const std::vector<TListedDevice> &list, bool listRead);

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
