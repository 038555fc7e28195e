// The fleet table's cost: velmora-firmware-cli report merge, the command an operator (or the
// playbook) waits for, over 10,000 saved reports of 4 devices each against 1,000 of them, read
// from a tree as the fleet playbook keeps it (a folder per host) and written as the HTML page,
// the heaviest of its formats.
#include "BenchShared.h"

#include "RunReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

// Reports as a run writes them: four devices and a log of a few dozen lines.
TRunRecord SampleRecord(int host, int run) {
    TRunRecord record;
    record.Started = QDateTime(QDate(2026, 12, 1), QTime(8, 0)).addSecs(qint64(run) * 3600);
    record.Ended = record.Started.addSecs(240);
    record.Package = QStringLiteral("/srv/firmware/velmora-2026.12");
    record.Host = QStringLiteral("bench-%1").arg(host, 3, 10, QLatin1Char('0'));
    record.ProgramVersion = QStringLiteral("1.0.0");
    record.OutcomeShown = true;
    record.Success = run % 7 != 0;
    for (int i = 0; i < 4; ++i) {
        TDeviceRecord device;
        device.Name = QStringLiteral("Velmora Orbel USB HS");
        device.Serial = QString::number(10000 + host * 10 + i);
        device.Driver = QStringLiteral("qcany");
        device.Before = QStringLiteral("3.4.12");
        device.Offered = {"3.5.1F", TVersionNumber{3, 5, 31}};
        device.Found = true;
        device.After = record.Success ? QStringLiteral("3.5.31") : QStringLiteral("3.4.12");
        device.Programmed = true;
        device.Result = record.Success ? TDeviceResult::Updated : TDeviceResult::DidNotTake;
        device.Started = record.Started.addSecs(i * 60);
        device.Ended = device.Started.addSecs(55);
        record.Devices.push_back(device);
        for (int line = 0; line < 8; ++line)
            record.Log << QStringLiteral("Writing block %1/8 of card %2").arg(line + 1).arg(i);
    }
    return record;
}

// A tree of reports, 100 per host folder, made once per size.
template <int Reports> struct TReportTree {
    QTemporaryDir Folder;
    TReportTree() {
        if (!Folder.isValid())
            throw std::runtime_error("no temporary folder for the reports");
        for (int n = 0; n < Reports; ++n) {
            const int host = n / 100;
            const QString dir = QDir(Folder.path()).filePath(QStringLiteral("bench-%1").arg(host));
            if (n % 100 == 0 && !QDir().mkpath(dir))
                throw std::runtime_error("the report tree cannot be made");
            QFile file(QDir(dir).filePath(QStringLiteral("%1.json").arg(n)));
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(ReportJson(SampleRecord(host, n % 100))) < 0)
                throw std::runtime_error("a report cannot be written");
        }
    }
};

template <int Reports> void Merge(benchmark::State &state) {
    const QString tree = Kept<TReportTree<Reports>>().Folder.path();
    QTemporaryDir out;
    const QString table = QDir(out.path()).filePath(QStringLiteral("fleet.html"));
    for (auto _ : state) {
        QProcess merge;
        merge.start(QStringLiteral(VELMORA_CLI),
                    {QStringLiteral("report"), QStringLiteral("merge"),
                     QStringLiteral("--host-from-folder"), QStringLiteral("--format"),
                     QStringLiteral("html"), QStringLiteral("--output"), table, tree});
        merge.waitForFinished(-1);
        // Some of the runs did not take: the merge says so with its exit code 1.
        if (merge.exitStatus() != QProcess::NormalExit || merge.exitCode() != 1 ||
            QFileInfo(table).size() < qint64(Reports) * 4 * 300)
            state.SkipWithError("the merge failed or lost rows");
    }
}

void BM_FleetMerge1000Reports(benchmark::State &state) {
    Merge<1000>(state);
}
BENCHMARK(BM_FleetMerge1000Reports)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_FleetMerge10000Reports(benchmark::State &state) {
    Merge<10000>(state);
}
BENCHMARK(BM_FleetMerge10000Reports)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
