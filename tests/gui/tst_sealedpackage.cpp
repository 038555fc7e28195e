// A sealed package in the window: page one shows what the seal's check found, the update page's
// Start is refused while the check goes on and for a package that fails it, and a set whose files
// change during the run is not written. Without a seal nothing of it shows.
#include "GuardedTestMain.h"
#include "WindowFixtures.h"

#include "FileDigest.h"
#include "PackageSeal.h"
#include "TGpgmeSignatures.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Signs with "good" and takes exactly that, after Delay: a slow check of the test's own.
class TTestSignatures final : public TSigner, public TSignatureVerifier {
public:
    std::chrono::milliseconds Delay{0};
    TSignatureMade Sign(const QByteArray &, const QString &) override {
        return {"good", QStringLiteral("FPR7"), {}};
    }
    TSignatureCheck Verify(const QByteArray &, const QByteArray &signature) override {
        std::this_thread::sleep_for(Delay);
        if (signature == "good")
            return {
                true, QStringLiteral("Line Lead <lead@example.org>"), QStringLiteral("FPR7"), {}};
        return {false, {}, {}, QStringLiteral("the signature does not match")};
    }
};

void Write(const fs::path &file, const std::string &text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The three devices' package, sealed and signed: Leaf and Mini in the root, Pro in morbel.
struct TSealedWindow {
    TTemporaryPackage Package;
    QTemporaryDir Outside;
    TTestSignatures Signatures;
    TFakeServices Fakes;
    bool RequireSealed = false;
    bool Sealed = false;
    std::unique_ptr<TTestForm> Form;

    explicit TSealedWindow(bool seal = true) {
        const fs::path root = Root();
        Write(root / "readme.txt", "Instructions\n");
        Write(root / "tamoflash.ini", "[default]\n");
        Write(root / "orbelflash.ini", "[default]\n");
        Write(root / "morbel/orbelflash.ini", "[default]\n");
        Write(root / "morbel/pro.img", std::string(4096, 'p'));
        if (seal)
            Sealed = SealPackage(root, &Signatures, QStringLiteral("FPR7")).Errors.isEmpty();
        AddThreeDevices(Fakes.Can);
        FitThreeDevices(Fakes, "tamoflash.ini", "orbelflash.ini", "morbel\\orbelflash.ini");
    }
    fs::path Root() const { return fs::path(Package.Folder.path().toStdString()); }
    TMainForm &Show() {
        TMainFormServices services = Fakes.Services();
        services.Signatures = &Signatures;
        services.RequireSealed = RequireSealed;
        Form = std::make_unique<TTestForm>(services);
        [&] { QVERIFY(ShowWindow(*Form)); }();
        return *Form;
    }
    QString SealText() const { return Form->ReadmeSheet->SealText->text(); }
    bool Checking() const { return SealText().startsWith(QStringLiteral("Checking")); }
    // On to the update page with every device checked, and Start pressed.
    void PressStart() {
        TMainForm &form = *Form;
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        for (int row = 0; row < form.RowCount(); ++row)
            ClickCheckBox(form, row);
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        QCOMPARE(form.PageIndex(), int(TMainForm::UpdatePage));
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
    }
    bool Programmed(int32_t card) const {
        const std::string tamo = "DoProgram(" + std::to_string(card) + ")";
        const std::string orbel = ", " + std::to_string(card) + ")";
        for (const std::string &call : Fakes.TamoFlash.Log.Calls())
            if (call == tamo)
                return true;
        for (const std::string &call : Fakes.OrbelFlash.Log.Calls())
            if (call.rfind("DoProgramOrbel(", 0) == 0 && call.ends_with(orbel))
                return true;
        return false;
    }
    bool AnyProgrammed() const { return Programmed(3) || Programmed(5) || Programmed(7); }
};

} // namespace

class TSealedPackageTest : public QObject {
    Q_OBJECT

private slots:
    void aSealedPackageIsShownCheckedAndRuns() {
        TSealedWindow window;
        QVERIFY(window.Sealed);
        TMainForm &form = window.Show();
        QTRY_VERIFY(!window.Checking());
        QVERIFY(form.ReadmeSheet->SealText->isVisible());
        QCOMPARE(window.SealText(), QStringLiteral("Package sealed: 5 files checked; signed by "
                                                   "Line Lead <lead@example.org> (FPR7)"));
        window.PressStart();
        QVERIFY(window.Fakes.Messages.Errors.isEmpty());
        QVERIFY(window.Programmed(3) && window.Programmed(5) && window.Programmed(7));
        const TSealRecord seal = form.UpdateSheet->RunReport().LastRun().Seal;
        QVERIFY(seal.Sealed);
        QCOMPARE(seal.Fingerprint, QStringLiteral("FPR7"));
        QCOMPARE(seal.Digest, DigestFile(window.Root() / "SHA256SUMS").Sha256);
    }

    void aDamagedPackageIsNamedAndNothingIsProgrammed_data() {
        QTest::addColumn<int>("damage");
        QTest::addColumn<QString>("fault");
        QTest::newRow("a changed byte") << 0 << "morbel/pro.img has changed";
        QTest::newRow("a missing file") << 1 << "tamoflash.ini is missing";
        QTest::newRow("an unlisted image") << 2 << "extra.img is not listed in SHA256SUMS";
        QTest::newRow("a bad signature") << 3 << "the signature is refused";
        QTest::newRow("unsealed, a seal required") << 4 << "it is not sealed";
        QTest::newRow("a truncated image") << 5 << "morbel/pro.img has changed";
        QTest::newRow("a symlink out of the package") << 6 << "morbel/pro.img leads out of";
        QTest::newRow("a FIFO under a listed name")
            << 7 << "readme.txt cannot be read: not a regular file";
    }
    void aDamagedPackageIsNamedAndNothingIsProgrammed() {
        QFETCH(int, damage);
        QFETCH(QString, fault);
        TSealedWindow window(damage != 4);
        const fs::path root = window.Root();
        const std::vector<std::function<void()>> damages{
            [&] { Write(root / "morbel/pro.img", std::string(4095, 'p') + 'q'); },
            [&] { fs::remove(root / "tamoflash.ini"); },
            [&] { Write(root / "extra.img", std::string(64, 'x')); },
            [&] { Write(root / "SHA256SUMS.sig", "forged"); },
            [&] { window.RequireSealed = true; },
            [&] { fs::resize_file(root / "morbel/pro.img", 100); },
            [&] {
                fs::rename(root / "morbel/pro.img", window.Outside.path().toStdString() + "/p.img");
                fs::create_symlink(window.Outside.path().toStdString() + "/p.img",
                                   root / "morbel/pro.img");
            },
            [&] {
                fs::remove(root / "readme.txt");
                QCOMPARE(::mkfifo((root / "readme.txt").c_str(), 0600), 0);
            },
        };
        damages.at(size_t(damage))();
        TMainForm &form = window.Show();
        QTRY_VERIFY(!window.Checking());
        QVERIFY2(window.SealText().contains(fault), qPrintable(window.SealText()));
        // The devices are still listed; Start is refused with the reason.
        QCOMPARE(form.RowCount(), 3);
        window.PressStart();
        QCOMPARE(window.Fakes.Messages.Errors.size(), 1);
        QVERIFY2(window.Fakes.Messages.Errors.at(0).contains(fault),
                 qPrintable(window.Fakes.Messages.Errors.at(0)));
        QVERIFY(!window.AnyProgrammed());
        QVERIFY(form.StatusText->text().contains(QStringLiteral("Not started")));
    }

    // A slow check runs beside the window: it is painted and serves its timers, shows the
    // hourglass and the progress, and refuses Start until the check is done.
    void theWindowStaysServedWhileTheCheckRuns() {
        TSealedWindow window;
        window.Signatures.Delay = std::chrono::milliseconds(2500);
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(20);
        TMainForm &form = window.Show();
        QVERIFY2(window.Checking(), qPrintable(window.SealText()));
        QVERIFY(QApplication::overrideCursor() != nullptr);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        window.PressStart();
        QCOMPARE(window.Fakes.Messages.Errors.size(), 1);
        QVERIFY(window.Fakes.Messages.Errors.at(0).contains(QStringLiteral("still being checked")));
        QVERIFY(!window.AnyProgrammed());
        QTest::qWait(300);
        QVERIFY(window.Checking());
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        QTRY_VERIFY_WITH_TIMEOUT(!window.Checking(), 10000);
        QVERIFY(window.SealText().startsWith(QStringLiteral("Package sealed: 5 files checked")));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
        QVERIFY(window.Programmed(7));
    }

    // Pro's set is touched while Leaf is being programmed: Pro fails and is not written.
    void aSetChangedDuringTheRunIsNotWritten() {
        TSealedWindow window;
        const std::string image = (window.Root() / "morbel/pro.img").string();
        window.Fakes.TamoFlash.OnProgram = [image](int32_t) {
            const timeval times[2] = {{1000, 0}, {1000, 0}};
            ::utimes(image.c_str(), times);
        };
        TMainForm &form = window.Show();
        QTRY_VERIFY(!window.Checking());
        window.PressStart();
        QVERIFY(window.Programmed(3));
        QVERIFY(!window.Programmed(7));
        QVERIFY2(form.Memo1->toPlainText().contains(QStringLiteral(
                     "stopped: the package changed during the run (morbel/pro.img)")),
                 qPrintable(form.Memo1->toPlainText()));
        QCOMPARE(form.StatusText->text(), QStringLiteral("Failure!"));
    }

    // Signatures checked by GnuPG against a keyring of the test's own: a key that is not in it,
    // and one that has expired, are refused on page one and at Start.
    void untrustedAndExpiredKeysAreRefused() {
        QTemporaryDir home;
        const auto gpg = [&home](QStringList arguments) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("GNUPGHOME"), home.path());
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral("gpg"),
                          QStringList{QStringLiteral("--batch"), QStringLiteral("--yes"),
                                      QStringLiteral("--passphrase"), QString(),
                                      QStringLiteral("--pinentry-mode"),
                                      QStringLiteral("loopback")} +
                              arguments);
            return process.waitForFinished(60000) && process.exitCode() == 0;
        };
        const QString newKey = QStringLiteral("--quick-gen-key");
        const QString defaults = QStringLiteral("default");
        QVERIFY(gpg({newKey, QStringLiteral("Trusted <trusted@example.org>"), defaults, defaults,
                     QStringLiteral("never")}));
        QVERIFY(gpg({newKey, QStringLiteral("Stranger <stranger@example.org>"), defaults, defaults,
                     QStringLiteral("never")}));
        QVERIFY(gpg({QStringLiteral("--faked-system-time"), QStringLiteral("20200101T000000"),
                     newKey, QStringLiteral("Old <old@example.org>"), defaults, defaults,
                     QStringLiteral("1d")}));
        const QString keyring = home.filePath(QStringLiteral("trusted.gpg"));
        QVERIFY(gpg({QStringLiteral("--export"), QStringLiteral("-o"), keyring,
                     QStringLiteral("trusted@example.org"), QStringLiteral("old@example.org")}));
        const struct {
            const char *Signer;
            QStringList Time;
            const char *Fault;
        } cases[] = {
            {"stranger@example.org", {}, "which is not among the trusted keys"},
            {"old@example.org",
             {QStringLiteral("--faked-system-time"), QStringLiteral("20200101T060000")},
             "has expired"},
            {"trusted@example.org", {}, ""},
        };
        for (const auto &c : cases) {
            TSealedWindow window(false);
            QVERIFY(SealPackage(window.Root(), nullptr, {}).Errors.isEmpty());
            const QString sums = QString::fromStdString((window.Root() / "SHA256SUMS").string());
            QVERIFY(
                gpg(c.Time + QStringList{QStringLiteral("--local-user"), QLatin1String(c.Signer),
                                         QStringLiteral("--detach-sign"), QStringLiteral("-o"),
                                         sums + QStringLiteral(".sig"), sums}));
            TGpgmeVerifier verifier({keyring});
            TMainFormServices services = window.Fakes.Services();
            services.Signatures = &verifier;
            window.Form = std::make_unique<TTestForm>(services);
            QVERIFY(ShowWindow(*window.Form));
            QTRY_VERIFY_WITH_TIMEOUT(!window.Checking(), 20000);
            if (*c.Fault == 0) {
                QVERIFY2(window.SealText().contains(
                             QStringLiteral("signed by Trusted <trusted@example.org>")),
                         qPrintable(window.SealText()));
                continue;
            }
            QVERIFY2(window.SealText().contains(QLatin1String(c.Fault)),
                     qPrintable(window.SealText()));
            window.PressStart();
            QCOMPARE(window.Fakes.Messages.Errors.size(), 1);
            QVERIFY(window.Fakes.Messages.Errors.at(0).contains(QLatin1String(c.Fault)));
            QVERIFY(!window.AnyProgrammed());
        }
        QProcess::execute(QStringLiteral("gpgconf"),
                          {QStringLiteral("--homedir"), home.path(), QStringLiteral("--kill"),
                           QStringLiteral("gpg-agent")});
    }

    // Without a seal: no line, no check, Start runs as it always did.
    void anUnsealedPackageShowsNothing() {
        TSealedWindow window(false);
        TMainForm &form = window.Show();
        QVERIFY(!form.ReadmeSheet->SealText->isVisible());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        window.PressStart();
        QVERIFY(window.Fakes.Messages.Errors.isEmpty());
        QVERIFY(window.Programmed(3));
        QVERIFY(!form.UpdateSheet->RunReport().LastRun().Seal.Sealed);
    }
};

int main(int argc, char **argv) {
    return RunGuardedTest<TSealedPackageTest>(argc, argv);
}

#include "tst_sealedpackage.moc"
