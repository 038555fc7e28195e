// A sealed package through velmora-firmware-cli, end to end over the stand-ins: sealing, checking,
// each damage the seal must catch, signatures by untrusted and expired keys, and a set changed
// during the run. sha256sum -c and gpgv are the outside witnesses. The keys are made here, in a
// GnuPG home of the test's own.
#include "DemoBench.h"
#include "JsonSchema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// The CLI's path comes from the build's VELMORA_CLI definition. Cli_ and ChangeDuringTheRun start
// every CLI run through it.
const QString Cli = QStringLiteral(VELMORA_CLI);

// ExitCode stays -1 when the program did not start, overran its time or did not exit normally. A
// comparison with 0, 1 or 2 then fails instead of passing by chance.
struct TResult {
    int ExitCode = -1;
    QByteArray Stdout;
    QString Stderr;
    // Stdout is parsed whole. Output that is not a JSON object gives an empty object, so value()
    // lookups return empty strings and the comparisons fail without a crash.
    QJsonObject Json() const { return QJsonDocument::fromJson(Stdout).object(); }
};

// Runs a program to its end in folder, with environment.
TResult Run(const QString &program, const QStringList &arguments, const QString &folder,
            const QProcessEnvironment &environment) {
    // The program gets 10 s to start and 120 s to finish. After a timeout it is killed and waited
    // for, so it does not outlive the test, and the result keeps ExitCode -1 with empty output.
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    TResult result;
    if (!process.waitForStarted(10000) || !process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A crash is not a NormalExit, so it maps to -1 and cannot be mistaken for one of the CLI's
    // own exit codes.
    result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Stdout = process.readAllStandardOutput();
    result.Stderr = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// Copies the folder recursively, hidden entries included, and stops at the first entry that cannot
// be copied. QFile::copy does not overwrite, so the target should be fresh, as init's new
// temporary folder is.
bool CopyFolder(const QString &from, const QString &to) {
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo &entry :
         source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + u'/' + entry.fileName();
        if (entry.isDir() ? !CopyFolder(entry.filePath(), target)
                          : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

} // namespace

// initTestCase makes the keys once. init then gives each test a newly copied demo package, sealed
// and signed by the lead key. cleanup checks every --json document the test printed.
class TCliSealTest : public QObject {
    Q_OBJECT

    TDemoBench Demo;
    // GNUPGHOME points every gpg and CLI run here, so keys are made and looked up in this folder
    // only.
    QTemporaryDir Gpg;
    // Given to the children as XDG_STATE_HOME, so whatever state the CLI writes stays inside the
    // test's own folder.
    QTemporaryDir State;
    // The exported public keys of the lead and old keys. The CLI gets it as VELMORA_KEYRING, and
    // gpgv checks against it.
    QString Keyring;
    // Held by pointer so init can replace it. Replacing it removes the previous temporary folder
    // and the package copy inside it.
    std::unique_ptr<QTemporaryDir> Work;
    QString Package;
    // Standard output of each --json run since the last init, checked against the schema in
    // cleanup.
    QList<QByteArray> JsonOutputs;

    // Fixes the bench, trace, state, GnuPG home and keyring for each child. Dropping LANGUAGE and
    // setting LC_ALL keeps the locale the same on every machine.
    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELMORA_BENCH"), Demo.Bench);
        environment.insert(QStringLiteral("VELMORA_TRACE"), Demo.Trace);
        environment.insert(QStringLiteral("XDG_STATE_HOME"), State.path());
        environment.insert(QStringLiteral("GNUPGHOME"), Gpg.path());
        environment.insert(QStringLiteral("VELMORA_KEYRING"), Keyring);
        environment.remove(QStringLiteral("LANGUAGE"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        return environment;
    }
    // Batch mode with an empty passphrase through loopback pinentry, so key generation and signing
    // never wait for a prompt.
    TResult Gpg_(const QStringList &arguments) const {
        return Run(QStringLiteral("gpg"),
                   QStringList{QStringLiteral("--batch"), QStringLiteral("--yes"),
                               QStringLiteral("--passphrase"), QString(),
                               QStringLiteral("--pinentry-mode"), QStringLiteral("loopback")} +
                       arguments,
                   Gpg.path(), Environment());
    }
    // A run that met another run's lock (another test on this machine) is tried again.
    TResult Cli_(const QStringList &arguments) {
        // The package copy is the working folder, so list and update, which are given no path, act
        // on it. Exit code 3 means a lock was held. The run is retried up to 60 times, 2 s apart,
        // which allows about two minutes of waiting.
        TResult result = Run(Cli, arguments, Package, Environment());
        for (int attempt = 0; result.ExitCode == 3 && attempt < 60; ++attempt) {
            QTest::qWait(2000);
            result = Run(Cli, arguments, Package, Environment());
        }
        // Detected from the arguments alone, so only runs asked for JSON are checked against the
        // schema.
        if (arguments.contains(QStringLiteral("--json")))
            JsonOutputs.append(result.Stdout);
        return result;
    }
    QString File(const QString &name) const { return Package + u'/' + name; }
    // Writes a detached signature over SHA256SUMS into SHA256SUMS.sig, replacing the one from init
    // (--yes). The extra options go first, so options such as --faked-system-time precede the
    // command.
    bool Sign(const QString &key, const QStringList &more = {}) const {
        return Gpg_(more + QStringList{QStringLiteral("--local-user"), key,
                                       QStringLiteral("--detach-sign"), QStringLiteral("-o"),
                                       File(QStringLiteral("SHA256SUMS.sig")),
                                       File(QStringLiteral("SHA256SUMS"))})
                   .ExitCode == 0;
    }
    // Checks whether any trace line starts with DoProgram, which also matches DoProgramOrbel. Only
    // calls made since the last ClearTrace are seen.
    bool Programmed() const {
        for (const QString &line : Demo.TraceLines())
            if (line.startsWith(QStringLiteral("DoProgram")))
                return true;
        return false;
    }

    // One try of the run whose package changes: exitCode is the program's (3: the lock was
    // held), -1 when the try failed.
    void ChangeDuringTheRun(int &exitCode) {
        // Set before any check. If a QVERIFY returns early, the caller sees -1, which is not 3,
        // and stops retrying.
        exitCode = -1;
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.setWorkingDirectory(Package);
        // Updates two devices. With the caller's Demo.Write(1500), each takes long enough for the
        // file to be touched between them.
        process.start(Cli, {QStringLiteral("update"), QStringLiteral("10231"),
                            QStringLiteral("20417"), QStringLiteral("--yes")});
        QVERIFY(process.waitForStarted());
        // Once the check has said its result, and while the first device takes its 1.5 s.
        QString err;
        // readAllStandardError drains the buffer on each poll, so the text is gathered into err
        // across polls until the check's "Package sealed" report shows up, up to 20 s.
        QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromLocal8Bit(process.readAllStandardError()))
                                     .contains(QStringLiteral("Package sealed")),
                                 20000);
        // Only the access and modification times change, to 1000 s after the epoch; the bytes stay
        // the same. The CLI is still expected to report the file as changed.
        const timeval times[2] = {{1000, 0}, {1000, 0}};
        QCOMPARE(::utimes(qPrintable(File(QStringLiteral("morbel/orbel_pro_2xhs.img"))), times), 0);
        QVERIFY(process.waitForFinished(60000));
        // Whatever stderr arrived after the last poll is added, so the message check below sees
        // the whole output.
        err += QString::fromLocal8Bit(process.readAllStandardError());
        // Reported back as 3 so the caller retries on a fresh copy instead of failing.
        if (process.exitCode() == 3) {
            exitCode = 3;
            return;
        }
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(err.contains(QStringLiteral(
                     "the package changed during the run (morbel/orbel_pro_2xhs.img)")),
                 qPrintable(err));
        // Exactly one programming call is expected: the first device's, made before the touch. The
        // morbel device is never written.
        qsizetype writes = 0;
        for (const QString &line : Demo.TraceLines())
            writes += line.startsWith(QStringLiteral("DoProgram")) ? 1 : 0;
        QCOMPARE(writes, 1);
        exitCode = 1;
    }

private slots:
    // Three keys are made once for every test. The lead key never expires. The stranger's key is
    // never exported to the keyring, so the CLI does not trust it. The old key is made at a faked
    // system time with a one-day life, so it has long expired by the time the tests run.
    void initTestCase() {
        QVERIFY(Demo.Enter());
        QVERIFY(Gpg.isValid() && State.isValid());
        const QStringList newKey{QStringLiteral("--quick-gen-key")};
        QCOMPARE(Gpg_(newKey + QStringList{QStringLiteral("Line Lead <lead@example.org>"),
                                           QStringLiteral("default"), QStringLiteral("default"),
                                           QStringLiteral("never")})
                     .ExitCode,
                 0);
        QCOMPARE(Gpg_(newKey + QStringList{QStringLiteral("Stranger <stranger@example.org>"),
                                           QStringLiteral("default"), QStringLiteral("default"),
                                           QStringLiteral("never")})
                     .ExitCode,
                 0);
        // Valid for one day in 2020.
        QCOMPARE(
            Gpg_(QStringList{QStringLiteral("--faked-system-time"),
                             QStringLiteral("20200101T000000")} +
                 newKey +
                 QStringList{QStringLiteral("Old Key <old@example.org>"), QStringLiteral("default"),
                             QStringLiteral("default"), QStringLiteral("1d")})
                .ExitCode,
            0);
        // Only the lead and old keys are exported into this keyring. The stranger's key stays only
        // in the GnuPG home.
        Keyring = Gpg.filePath(QStringLiteral("trusted.gpg"));
        QCOMPARE(Gpg_({QStringLiteral("--export"), QStringLiteral("-o"), Keyring,
                       QStringLiteral("lead@example.org"), QStringLiteral("old@example.org")})
                     .ExitCode,
                 0);
    }
    // Stops the gpg-agent that gpg started for this home before the temporary folder goes away.
    void cleanupTestCase() {
        Run(QStringLiteral("gpgconf"), {QStringLiteral("--kill"), QStringLiteral("gpg-agent")},
            Gpg.path(), Environment());
        Demo.Leave();
    }
    // A fresh copy of the demo package, sealed and signed by the trusted key.
    void init() {
        // Resets the bench with a short programming time, and the trace is cleared, so Programmed
        // sees only this test's calls.
        QVERIFY(Demo.Write(40));
        Demo.ClearTrace();
        Work = std::make_unique<QTemporaryDir>();
        Package = Work->filePath(QStringLiteral("package"));
        QVERIFY(CopyFolder(QStringLiteral(VELMORA_DEMO_PACKAGE), Package));
        // The seal is signed by the lead key, so every test starts from a package that verifies.
        const TResult sealed = Cli_({QStringLiteral("package"), QStringLiteral("seal"), Package,
                                     QStringLiteral("--sign"), QStringLiteral("lead@example.org")});
        QVERIFY2(sealed.ExitCode == 0, qPrintable(sealed.Stderr));
        // The list starts empty for each test, so cleanup checks only the documents this test
        // printed.
        JsonOutputs.clear();
    }
    // Every document printed with --json is one of the schema's.
    void cleanup() {
        // The schema error is checked first; an invalid schema fails the test before any document
        // is checked.
        QString error;
        const TJsonSchema schema(DocumentSchema(error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (const QByteArray &document : JsonOutputs) {
            const QStringList errors = schema.Errors(QJsonDocument::fromJson(document).object());
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n') + u'\n' + document));
        }
    }

    // Two outside witnesses check the seal. sha256sum --strict also fails on malformed lines. gpgv
    // knows only the exported keyring.
    void aSealedPackageAgreesWithSha256sumAndGpgv() {
        QCOMPARE(
            Run(QStringLiteral("sha256sum"),
                {QStringLiteral("--strict"), QStringLiteral("-c"), QStringLiteral("SHA256SUMS")},
                Package, Environment())
                .ExitCode,
            0);
        QCOMPARE(Run(QStringLiteral("gpgv"),
                     {QStringLiteral("--keyring"), Keyring, File(QStringLiteral("SHA256SUMS.sig")),
                      File(QStringLiteral("SHA256SUMS"))},
                     Package, Environment())
                     .ExitCode,
                 0);
        const TResult verified =
            Cli_({QStringLiteral("package"), QStringLiteral("verify"), Package,
                  QStringLiteral("--json"), QStringLiteral("--require-sealed")});
        QCOMPARE(verified.ExitCode, 0);
        // The demo package's listed files are counted as 20 in the expected report.
        QVERIFY2(verified.Stderr.contains(QStringLiteral("Package sealed: 20 files checked; signed "
                                                         "by Line Lead <lead@example.org> (")),
                 qPrintable(verified.Stderr));
        QCOMPARE(verified.Json().value(QStringLiteral("state")).toString(),
                 QStringLiteral("intact"));

        // The list says the same, and the run's report names the seal that was checked.
        const TResult list = Cli_({QStringLiteral("list"), QStringLiteral("--json")});
        QCOMPARE(list.ExitCode, 0);
        QVERIFY(list.Stderr.contains(QStringLiteral("Package sealed: 20 files checked")));
        QFile sums(File(QStringLiteral("SHA256SUMS")));
        QVERIFY(sums.open(QIODevice::ReadOnly));
        // toHex gives lowercase hex. The CLI's seal digest must be the SHA-256 of the SHA256SUMS
        // bytes as they are on disk.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(sums.readAll(), QCryptographicHash::Sha256).toHex());
        QCOMPARE(list.Json()[QStringLiteral("seal")][QStringLiteral("digest")].toString(), digest);
        const TResult update = Cli_({QStringLiteral("update"), QStringLiteral("10231"),
                                     QStringLiteral("--yes"), QStringLiteral("--json")});
        QCOMPARE(update.ExitCode, 0);
        const QJsonObject seal = update.Json()[QStringLiteral("seal")].toObject();
        QCOMPARE(seal[QStringLiteral("digest")].toString(), digest);
        // A 40-character fingerprint is the hex of a 20-byte OpenPGP v4 fingerprint.
        QCOMPARE(seal[QStringLiteral("signer_fingerprint")].toString().size(), 40);
        // The update really programmed a device, so the checked seal did not block it.
        QVERIFY(Programmed());
    }

    // sha256sumAgrees says whether sha256sum alone passes. Where it does (an unlisted file, a link
    // it follows, signatures it never reads), only the CLI catches the damage.
    void aDamagedPackageIsRefusedWithTheFileOrTheReason_data() {
        QTest::addColumn<int>("damage");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("sha256sumAgrees");
        QTest::newRow("a changed byte") << 0 << "morbel/orbel_pro_2xhs.img has changed" << false;
        QTest::newRow("a truncated image") << 1 << "dune/leaf_dune_2xhs.img has changed" << false;
        QTest::newRow("a missing file") << 2 << "pcie/orbelflash.ini is missing" << false;
        QTest::newRow("an extra unlisted image")
            << 3 << "dunev2/extra.img is not listed in SHA256SUMS" << true;
        QTest::newRow("a symlink out of the package")
            << 4 << "orbel_usb_hs.img leads out of the package" << true;
        QTest::newRow("a signature by an untrusted key")
            << 5 << "which is not among the trusted keys" << true;
        QTest::newRow("an expired key") << 6 << "has expired" << true;
        QTest::newRow("a FIFO under a listed name")
            << 7 << "readme.txt cannot be read: not a regular file" << false;
    }
    // damage indexes the lambdas below, so their order must match the data rows.
    void aDamagedPackageIsRefusedWithTheFileOrTheReason() {
        QFETCH(int, damage);
        QFETCH(QString, fault);
        QFETCH(bool, sha256sumAgrees);
        const std::vector<std::function<bool()>> damages{
            [&] {
                QFile image(File(QStringLiteral("morbel/orbel_pro_2xhs.img")));
                // peek reads without moving, so the write replaces byte 40 with the same byte, its
                // lowest bit flipped.
                if (!image.open(QIODevice::ReadWrite) || !image.seek(40))
                    return false;
                const char byte = image.peek(1).at(0);
                return image.write(QByteArray(1, char(byte ^ 1))) == 1;
            },
            [&] {
                // Cut to 100 bytes, so its hash no longer matches.
                return ::truncate(qPrintable(File(QStringLiteral("dune/leaf_dune_2xhs.img"))),
                                  100) == 0;
            },
            [&] { return QFile::remove(File(QStringLiteral("pcie/orbelflash.ini"))); },
            [&] {
                // A copy of a listed image under a name SHA256SUMS does not hold.
                return QFile::copy(File(QStringLiteral("dunev2/leaf_dune_2xhs_v2.img")),
                                   File(QStringLiteral("dunev2/extra.img")));
            },
            [&] {
                // The same bytes, outside: sha256sum follows the link and agrees with its hash.
                const QString outside = Work->filePath(QStringLiteral("outside.img"));
                return QFile::rename(File(QStringLiteral("orbel_usb_hs.img")), outside) &&
                       QFile::link(outside, File(QStringLiteral("orbel_usb_hs.img")));
            },
            [&] { return Sign(QStringLiteral("stranger@example.org")); },
            [&] {
                // Signed at a faked time within the old key's one day, so the signature was made
                // while the key was valid, but the key has expired since.
                return Sign(
                    QStringLiteral("old@example.org"),
                    {QStringLiteral("--faked-system-time"), QStringLiteral("20200101T060000")});
            },
            [&] {
                // The listed name now holds a FIFO. sha256sum is skipped for this row because
                // opening a FIFO for reading waits for a writer.
                return QFile::remove(File(QStringLiteral("readme.txt"))) &&
                       ::mkfifo(qPrintable(File(QStringLiteral("readme.txt"))), 0600) == 0;
            },
        };
        QVERIFY(damages.at(size_t(damage))());
        if (damage != 7) {
            const int sha256sum = Run(QStringLiteral("sha256sum"),
                                      {QStringLiteral("--strict"), QStringLiteral("--quiet"),
                                       QStringLiteral("-c"), QStringLiteral("SHA256SUMS")},
                                      Package, Environment())
                                      .ExitCode;
            QCOMPARE(sha256sum == 0, sha256sumAgrees);
        }

        // verify exits 1 with state "damaged". list and update exit 2 with code package_seal. The
        // fault text must show on stderr and, for the refusals, in the JSON message too.
        const TResult verified = Cli_({QStringLiteral("package"), QStringLiteral("verify"), Package,
                                       QStringLiteral("--json")});
        QCOMPARE(verified.ExitCode, 1);
        QVERIFY2(verified.Stderr.contains(fault), qPrintable(verified.Stderr));
        QCOMPARE(verified.Json().value(QStringLiteral("state")).toString(),
                 QStringLiteral("damaged"));
        for (const QStringList &command :
             {QStringList{QStringLiteral("list"), QStringLiteral("--json")},
              QStringList{QStringLiteral("update"), QStringLiteral("--all"),
                          QStringLiteral("--yes"), QStringLiteral("--json")}}) {
            const TResult refused = Cli_(command);
            QCOMPARE(refused.ExitCode, 2);
            QVERIFY2(refused.Stderr.contains(fault), qPrintable(refused.Stderr));
            QCOMPARE(refused.Json().value(QStringLiteral("code")).toString(),
                     QStringLiteral("package_seal"));
            QVERIFY(refused.Json().value(QStringLiteral("message")).toString().contains(fault));
        }
        // None of the three runs made a programming call.
        QVERIFY(!Programmed());
    }

    void sealingRefusesWhatCannotBeSealed_data() {
        QTest::addColumn<int>("plant");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a FIFO") << 0 << "dune/pipe.img is a special file";
        QTest::newRow("a symlink out of the package")
            << 1 << "morbel/elsewhere.img is a link that leads out of the package";
        QTest::newRow("a name with a line break")
            << 2 << "cannot be listed in SHA256SUMS: its name holds a line break";
    }
    // The seal files are removed first so the package starts unsealed. Each plant adds one entry
    // that sealing must refuse.
    void sealingRefusesWhatCannotBeSealed() {
        QFETCH(int, plant);
        QFETCH(QString, reason);
        QVERIFY(QFile::remove(File(QStringLiteral("SHA256SUMS"))));
        QVERIFY(QFile::remove(File(QStringLiteral("SHA256SUMS.sig"))));
        if (plant == 0)
            QCOMPARE(::mkfifo(qPrintable(File(QStringLiteral("dune/pipe.img"))), 0600), 0);
        else if (plant == 1)
            QVERIFY(QFile::link(QStringLiteral("/etc/hostname"),
                                File(QStringLiteral("morbel/elsewhere.img"))));
        else
            QVERIFY(QFile(File(QStringLiteral("a\nb.txt"))).open(QIODevice::WriteOnly));
        // The refusal must come within 20 s. A seal blocked on opening the FIFO would not finish
        // in time.
        QElapsedTimer took;
        took.start();
        const TResult sealed = Cli_(
            {QStringLiteral("package"), QStringLiteral("seal"), Package, QStringLiteral("--json")});
        QCOMPARE(sealed.ExitCode, 1);
        QVERIFY2(sealed.Stderr.contains(reason), qPrintable(sealed.Stderr));
        QCOMPARE(sealed.Json().value(QStringLiteral("code")).toString(),
                 QStringLiteral("package_seal"));
        // A refused seal writes no SHA256SUMS.
        QVERIFY(!QFile::exists(File(QStringLiteral("SHA256SUMS"))));
        QVERIFY(took.elapsed() < 20000);
        // Unsealed, the package is used as ever; a seal required refuses it.
        QCOMPARE(Cli_({QStringLiteral("package"), QStringLiteral("verify"), Package}).ExitCode, 2);
        const TResult list = Cli_({QStringLiteral("list"), QStringLiteral("--json")});
        QCOMPARE(list.ExitCode, 0);
        QVERIFY(!list.Json().contains(QStringLiteral("seal")));
        const TResult required = Cli_({QStringLiteral("list"), QStringLiteral("--require-sealed")});
        QCOMPARE(required.ExitCode, 2);
        QVERIFY(required.Stderr.contains(QStringLiteral("it is not sealed")));
    }

    // The morbel image is touched while the root device is being written: the morbel device
    // fails with the reason and is not written.
    void aPackageChangedDuringTheRunIsNotWritten() {
        // Each device takes 1.5 s here, leaving time to touch the morbel image while the root
        // device is written.
        QVERIFY(Demo.Write(1500));
        for (int attempt = 0; attempt < 60; ++attempt) {
            int exitCode = -1;
            ChangeDuringTheRun(exitCode);
            if (exitCode != 3)
                return;
            // Another run on this machine held the lock: again on a fresh copy.
            QTest::qWait(2000);
            // cleanup checks the failed try's JSON. init then makes a fresh sealed copy, since the
            // try touched the image.
            cleanup();
            init();
            QVERIFY(Demo.Write(1500));
        }
        QFAIL("another run held the lock throughout");
    }
};

// A main without a GUI, since only child processes are run.
QTEST_GUILESS_MAIN(TCliSealTest)
#include "tst_cli_seal.moc"
