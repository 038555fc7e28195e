// The windows the widget tests start from: over faked services, with or without three devices,
// and what a test puts in the package folder or asks of the rows.
#pragma once

#include "TPipeEvents.h"
#include "TTestServices.h"
#include "WindowGestures.h"

#include <QByteArray>
#include <QFile>
#include <QTest>

#include <string>

// Three one-channel devices: Leaf (qcanl), Mini (qcany), Pro (qcanyr).
inline void AddThreeDevices(TFakeCanLibrary &can) {
    can.AddDevice("Leaf", "qcanl", 3, 11234, 48, 0x30001111, 0x73);
    can.AddDevice("Mini", "qcany", 5, -20, 58, 0x30002222, 0x74);
    can.AddDevice("Pro", "qcanyr", 7, 30, 88, 0x30003333, 0x75);
}

// The flash libraries identify AddThreeDevices' devices by their product codes and find each
// the firmware set of the ini named for it.
inline void FitThreeDevices(TFakeServices &fakes, const std::string &leafIni,
                            const std::string &miniIni, const std::string &proIni) {
    fakes.TamoFlash.Identities[3] = {0x30001111, 0x73, 2};
    fakes.OrbelFlash.Identities[5] = {0x30002222, 0x74};
    fakes.OrbelFlash.Identities[7] = {0x30003333, 0x75};
    fakes.TamoFlash.Fits(leafIni, 0x30001111);
    fakes.OrbelFlash.Fits(miniIni, 0x30002222);
    fakes.OrbelFlash.Fits(proIni, 0x30003333);
}

// The window shown and refreshing its list on the test's device changes.
inline bool ShowWatching(TMainForm &form, TDeviceChanges &changes) {
    if (!ShowWindow(form))
        return false;
    form.WatchDeviceChanges(changes.Monitor);
    return true;
}

// A window over faked services, not shown yet.
struct TWindowFixture {
    TFakeServices Fakes;
    TTestForm Form{Fakes.Services()};
};

// The window over the three devices of AddThreeDevices.
struct TThreeDevicesWindow : TWindowFixture {
    TThreeDevicesWindow() { AddThreeDevices(Fakes.Can); }
};

// Writes the package's readme.txt (in the current folder).
inline void WriteReadme(const QByteArray &bytes) {
    QFile file(QStringLiteral("readme.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every row checked and selected, and at least one row.
inline bool AllCheckedAndSelected(const TMainForm &form) {
    for (int row = 0; row < form.RowCount(); ++row)
        if (!form.RowChecked(row) || !form.RowSelected(row))
            return false;
    return form.RowCount() > 0;
}
