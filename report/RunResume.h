// Taking up an interrupted run again: its interrupted devices (the one being written when the
// program ended, and those the run had not reached), where each of them is attached now, and
// which run there is to resume. The window offers it at the start that finds the run cut off,
// and later in "Past Runs..." of a device it left undone; velmora-firmware-cli update --resume
// finds it among the saved reports.
#pragma once

#include "RunHistory.h"
#include "RunJournal.h"
#include "RunRecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The devices of an interrupted run that its end left undone: being written, or not reached.
bool NeedsResuming(TDeviceResult result);

struct TResumableRun {
    TResumedRun Run;
    QString Package;
    // The interrupted devices, in the run's order.
    std::vector<TDeviceRecord> Devices;
    // Interrupted devices that a later run has updated since: left out, each with the later
    // run's start.
    std::vector<std::pair<TDeviceRecord, QDateTime>> UpdatedSince;
};

// Of the runs a start found cut off, the newest whose report was saved and that left devices
// undone; none when there is no such run.
std::optional<TResumableRun> ResumableRun(const std::vector<TInterruptedRun> &runs);

// Of the saved runs, newest first: the newest interrupted run with devices left undone that no
// later run resuming it took up (one resumed while a device was not attached keeps that one).
// Its devices leave out those a later run has updated since. None when no run is left to
// resume; a run without an undone device has no Devices.
std::optional<TResumableRun> NewestResumableRun(const std::vector<THistoryRun> &history);

// Where each device is in list now: the listed device of its serial number; among several,
// the one of its name, then the one on its card (a device may have moved to another card).
// Each listed device answers for one device at most; none for a device that is not attached.
std::vector<std::optional<size_t>> FindAttached(const std::vector<TDeviceRecord> &devices,
                                                const std::vector<TListedDevice> &list);

// What resuming leaves out, a line each: the devices not attached now, and those updated since.
QStringList LeftOutLines(const TResumableRun &run, const std::vector<std::optional<size_t>> &found);
// What taking the run up again from package leaves out or changes, a line each: LeftOutLines, and
// the package, where it is not the one the run used (the window programs from the package it
// shows).
QStringList ResumeNotes(const TResumableRun &run, const std::vector<std::optional<size_t>> &found,
                        const QString &package);
