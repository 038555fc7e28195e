// The plan of a run, as the update page shows it before Start and the command line's list shows
// it: each checked device with its firmware now and the firmware the package offers it, and a
// remark where the change is not a plain update. Built from the device rows alone; no library is
// called.
#pragma once

#include "TProgrammingView.h"
#include "VersionNumber.h"

#include <QString>

#include <vector>

enum class TPlanRemark {
    None,
    Downgrade,        // the offered version is older than the device's
    SameVersion,      // the offered version is the device's
    NoFirmwareListed, // the list offers the device no version
    // The list offers the device no version, but the run also looks for its set in the
    // package's "pcie" folder, where the list does not look for a "qcany" or "qcanyr" device.
    MayUsePcieSet,
};

struct TPlanEntry {
    // The device row, by index in list order.
    int Row = -1;
    QString Name;
    QString Serial;
    // The firmware the list shows now ("%d.%d.%d") and the version offered.
    QString Before;
    TOfferedVersion Offered;
    TPlanRemark Remark = TPlanRemark::None;
};

// The remark for a device running before that is offered offered. A version the list cannot
// read (0.0.0) is older than any offered.
TPlanRemark PlanRemark(const QString &before, const TOfferedVersion &offered);
// The remark for a device of that driver: as PlanRemark, and for a "qcany" or "qcanyr" device
// the list offers nothing, MayUsePcieSet when the package (the current directory) has a "pcie"
// set. Only the folder is looked at; no library is called.
TPlanRemark DeviceRemark(const QString &before, const TOfferedVersion &offered,
                         const QString &driver);
// "downgrade", "same version", "no firmware listed", "may be programmed from the pcie set"; empty
// for none.
QString PlanRemarkWords(TPlanRemark remark);

// The offered version as the plan shows it: a version the list shows in hexadecimal is also
// given in decimal, "3.5.1F (3.5.31)"; one written in decimal stays as it is; none is "none".
QString OfferedVersionText(const TOfferedVersion &offered);
// "3.4.12 → 3.5.1F (3.5.31)".
QString FirmwareChangeText(const QString &before, const TOfferedVersion &offered);

// The checked rows of the view, in list order.
std::vector<TPlanEntry> PlanFromRows(const TProgrammingView &view);
// One row of the view, checked or not, with its DeviceRemark.
TPlanEntry PlanEntryOfRow(const TProgrammingView &view, int row);
