// The demo package's bench of attached devices, copied into a test's own folder, and the
// stand-ins' call trace beside it: what the end-to-end tests run the program on.
#pragma once

#include "TCurrentDirectory.h"
#include "TEnvironmentGuard.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <set>

// The demo bench's devices in the order the device list shows them, with what the demo package
// holds for each: the new version the list shows and the folder of the set that fits.
// Programmable: a run that programs it can succeed (the closing refresh verifies its update).
struct TDemoDevice {
    int Serial;
    const char *Name;
    const char *NewVersion;
    const char *SetFolder;
    bool Programmable;
};
inline constexpr TDemoDevice DemoDevices[] = {
    {10231, "Velmora Orbel USB HS", "3.5.1F", "currentdir", true},
    {20417, "Velmora Orbel Pro 2xHS", "4.2.1C", "morbel", true},
    {30112, "Velmora Orbel PCIe 4xHS", "2.7.10B", "pcie", true},
    {30588, "Velmora Orbel Mini PCIe HS", "", "unknown", true},
    // Its firmware version cannot be read (the list shows 0.0.0), so no update of it verifies.
    {41009, "Velmora Leaf Light HS", "2.4.A0", "currentdir", false},
    {52001, "Velmora Leaf Dune 2xHS", "5.2.3A", "dune", true},
    {52310, "Velmora Leaf Dune 2xHS v2", "6.0.2C", "dunev2", true},
    {20933, "Velmora Orbel Pro Logger", "4.2.28", "morbel", false},
    {60042, "Velmora Leaf SemiPro HS", "", "unknown", false},
    // Programmed, reports success and keeps its firmware.
    {10877, "Velmora Orbel USB HS rev B", "3.6.2", "currentdir", false},
};

// A file's lines, empty ones left out; none when it cannot be read.
QStringList ReadLines(const QString &path);
// A file's text; empty when it cannot be read.
QString ReadText(const QString &path);
// Replaces the file's text with the given one. False when it cannot be written in full.
bool WriteText(const QString &path, const QString &text);
// Writes the demo bench to path with every programming time set to programMs, leaving out the
// devices with the given serial numbers. False when the demo bench cannot be read or the copy
// cannot be written.
bool WriteDemoBench(const QString &path, int programMs, const std::set<int> &leftOut = {});

class TDemoBench {
public:
    // The test's own folder; the bench and the trace are in it.
    QTemporaryDir Work;
    const QString Bench = Work.filePath(QStringLiteral("bench.ini"));
    const QString Trace = Work.filePath(QStringLiteral("trace.log"));

    // Points the stand-ins at the bench and the trace (VELMORA_BENCH, VELMORA_TRACE, for this
    // process and those it starts) and makes the demo package current until Leave, which gives
    // back the variables and the folder as they were (so does the end of the bench). False when
    // the folder could not be made or the package not entered.
    bool Enter();
    void Leave() { Entered.reset(); }

    bool Write(int programMs, const std::set<int> &leftOut = {}) const {
        return WriteDemoBench(Bench, programMs, leftOut);
    }
    QString BenchText() const { return ReadText(Bench); }
    bool WriteBenchText(const QString &text) const { return WriteText(Bench, text); }
    // Sets a key of one device of the bench (its section, "[section]"), adding the key when the
    // device has none. False when the bench has no such device or cannot be written.
    bool SetBenchValue(const QString &section, const QString &key, const QString &value) const;
    // The calls the stand-ins made since the trace was last cleared, one a line.
    QStringList TraceLines() const { return ReadLines(Trace); }
    void ClearTrace() const;

private:
    struct TEntered {
        TEntered(const QString &bench, const QString &trace)
            : BenchVariable("VELMORA_BENCH", bench.toLocal8Bit()),
              TraceVariable("VELMORA_TRACE", trace.toLocal8Bit()) {}
        TEnvironmentGuard BenchVariable;
        TEnvironmentGuard TraceVariable;
        TCurrentDirectoryGuard Home;
    };
    std::optional<TEntered> Entered;
};
