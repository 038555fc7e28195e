// A device library that lacks an operation is refused at start, with a message box naming the
// file and the operation, before any window appears; a call through the bindings then fails
// with that text instead of ending the process. Run with LD_LIBRARY_PATH leading to a build of
// the tamo stand-in without DoProgram (tests/gui/CMakeLists.txt).
#include "TTestServices.h"

#include "ImportedLibraries.h"
#include "TApplication.h"
#include "TProgramServices.h"
#include "TTamoFlashLibrary.h"

#include <QApplication>
#include <QTest>

#include <stdexcept>

class TBrokenLibraryTest : public QObject {
    Q_OBJECT

private slots:
    void aLibraryWithoutDoProgramIsRefusedAtStart() {
        TRecordingMessageBox messages;
        TFlashHost host;
        QVERIFY(!BindDeviceLibraries(messages, host));
        QCOMPARE(messages.Errors.size(), 1);
        const QString text = messages.Errors.front();
        QVERIFY2(text.startsWith(QStringLiteral("Velmora Firmware update cannot start. The device "
                                                "library ")),
                 qPrintable(text));
        QVERIFY2(
            text.contains(QStringLiteral(VELMORA_BROKEN_LIBRARY_DIR "/libtamo_flash.so lacks "
                                                                    "the operation DoProgram.")),
            qPrintable(text));
        QVERIFY(QApplication::topLevelWidgets().isEmpty());

        // Whatever calls the bindings without a start that bound them is told so, and lives.
        TImportedTamoFlashLibrary tamo;
        try {
            tamo.DoProgram(3);
            QFAIL("DoProgram was called through a library that lacks it");
        } catch (const std::runtime_error &error) {
            QCOMPARE(QString::fromLocal8Bit(error.what()),
                     QStringLiteral("A flash library was called before it was bound."));
        }
    }

    void aMissingLibraryIsNamed() {
        TLibraryFiles files;
        files.Can = "libvelmora_no_such_library.so";
        const std::string fault = BindImportedLibraries(files).English();
        QVERIFY2(fault.starts_with("The device library libvelmora_no_such_library.so cannot be "
                                   "loaded ("),
                 fault.c_str());
        QVERIFY2(fault.find("No such file or directory") != std::string::npos, fault.c_str());
    }
};

int main(int argc, char **argv) {
    TApplication application(argc, argv);
    TBrokenLibraryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_brokenlibrary.moc"
