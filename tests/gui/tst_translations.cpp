// The window in German as in English: every label, button and list header on each page fits its
// control (no text is cut off, measured with the control's own font), as do the run table's
// headers and each row's texts in every state a device goes through, the German texts are there,
// and the English texts are the ones the window always had.
#include "GuardedTestMain.h"
#include "WindowFixtures.h"

#include "ImportedLibraries.h"
#include "RunReport.h"
#include "TFlashHost.h"
#include "TImageHeaderReader.h"
#include "TImageReadError.h"
#include "TRunTable.h"
#include "TUpdatePage.h"
#include "TranslatedText.h"

#include <QAbstractButton>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace {

QString Shown(QString text) {
    return text.remove(QLatin1Char('&'));
}

// The controls of the showing page and the bottom bar whose text does not fit them.
QStringList CutOffTexts(TMainForm &form) {
    QStringList cut;
    for (QLabel *label : form.findChildren<QLabel *>()) {
        if (!label->isVisibleTo(&form) || label->text().isEmpty() ||
            !label->window()->isAncestorOf(label) || !label->isVisible())
            continue;
        const QRect room = label->contentsRect();
        const bool fits =
            label->wordWrap()
                ? label->heightForWidth(room.width()) <= room.height()
                : label->fontMetrics().horizontalAdvance(Shown(label->text())) <= room.width();
        if (!fits)
            cut.append(QStringLiteral("%1 \"%2\"").arg(label->objectName(), label->text()));
    }
    for (QAbstractButton *button : form.findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || button->text().isEmpty())
            continue;
        // Room for the frame's padding on either side, as the style draws it.
        constexpr int Padding = 8;
        if (button->fontMetrics().horizontalAdvance(Shown(button->text())) + Padding >
            button->width())
            cut.append(QStringLiteral("%1 \"%2\"").arg(button->objectName(), button->text()));
    }
    if (form.ListView->isVisible()) {
        QHeaderView *header = form.ListView->header();
        const QAbstractItemModel *model = header->model();
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column) || header->sectionSize(column) == 0)
                continue;
            const QString text = model->headerData(column, Qt::Horizontal).toString();
            constexpr int Margins = 12;
            if (header->fontMetrics().horizontalAdvance(text) + Margins >
                header->sectionSize(column))
                cut.append(QStringLiteral("header \"%1\"").arg(text));
        }
    }
    return cut;
}

// The run table's headers and cells whose text does not fit its column (the bar's column shows
// no text, and the last header has the table's width to the right).
QStringList RunTableCutOffTexts(const TRunTable &table) {
    QStringList cut;
    constexpr int Margins = 12;
    const QHeaderView *header = table.horizontalHeader();
    for (int column = 0; column < TRunTable::ProgressColumn; ++column) {
        const QString text = table.model()->headerData(column, Qt::Horizontal).toString();
        if (header->fontMetrics().horizontalAdvance(text) + Margins > header->sectionSize(column))
            cut.append(QStringLiteral("header \"%1\"").arg(text));
    }
    for (int row = 0; row < table.rowCount(); ++row)
        for (int column = 0; column < TRunTable::ProgressColumn; ++column) {
            const QTableWidgetItem *cell = table.item(row, column);
            if (cell == nullptr || cell->text().isEmpty())
                continue;
            const int icon = cell->icon().isNull() ? 0 : table.iconSize().width() + 4;
            if (table.fontMetrics().horizontalAdvance(cell->text()) + icon + Margins >
                table.columnWidth(column))
                cut.append(QStringLiteral("row %1 \"%2\"").arg(row).arg(cell->text()));
        }
    return cut;
}

// A device in each state the run table shows while a run goes on: waiting, preparing, each phase
// busy and at a percentage, silent for long, written, failed, timed out, no firmware, not
// programmed, restarting, restarted.
std::vector<TDeviceProgress> EveryRunningState() {
    std::vector<TDeviceProgress> states;
    for (const TDeviceStage stage :
         {TDeviceStage::Waiting, TDeviceStage::Preparing, TDeviceStage::Written,
          TDeviceStage::Failed, TDeviceStage::NoFirmware, TDeviceStage::NotProgrammed,
          TDeviceStage::Restarting, TDeviceStage::Restarted}) {
        TDeviceProgress device;
        device.Stage = stage;
        states.push_back(device);
    }
    for (const TProgressPhase phase : {TProgressPhase::None, TProgressPhase::Erase,
                                       TProgressPhase::Write, TProgressPhase::Verify})
        for (const int percent : {-1, 100}) {
            TDeviceProgress device;
            device.Stage = TDeviceStage::Programming;
            device.Reading.Phase = phase;
            device.Reading.Percent = percent;
            device.Reading.Own = percent;
            states.push_back(device);
        }
    TDeviceProgress silent;
    silent.Stage = TDeviceStage::Programming;
    silent.SilentMs = 10 * 60000 - 1000;
    silent.SilenceLimitMs = 10 * 60000;
    states.push_back(silent);
    TDeviceProgress timedOut;
    timedOut.Stage = TDeviceStage::Failed;
    timedOut.TimedOut = true;
    states.push_back(timedOut);
    return states;
}

// What the image reader throws for the file, as a sentence; empty when it reads the header.
TUserText ImageFault(const QString &file) {
    try {
        TImageHeaderReader().Read(file.toStdString());
    } catch (const TImageReadError &error) {
        return error.Text;
    }
    return {};
}

// The notice a device timeout that is no number gives.
TUserText TimeoutNotice() {
    TUserText said;
    qputenv("VELMORA_DEVICE_TIMEOUT", "soon");
    TFlashHost::DeviceTimeoutFromEnvironment([&said](const TUserText &notice) { said = notice; });
    qunsetenv("VELMORA_DEVICE_TIMEOUT");
    return said;
}

} // namespace

class TTranslationsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TTemporaryPackage> Package;
    QTranslator German;

    void Language(const QString &language) {
        QCoreApplication::removeTranslator(&German);
        if (language == QLatin1String("de")) {
            QVERIFY(German.load(QStringLiteral(":/i18n/velmora_de")));
            QVERIFY(QCoreApplication::installTranslator(&German));
        }
    }

private slots:
    void init() {
        Package = std::make_unique<TTemporaryPackage>();
        WriteReadme("Instructions\n");
    }
    void cleanup() {
        QCoreApplication::removeTranslator(&German);
        Package.reset();
    }

    void nothingIsCutOff_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("German") << QStringLiteral("de");
    }
    // Each page as it shows: the device page with its rows, the update page ready, running and
    // at its end, and the instructions page outside a package, with its notice.
    void nothingIsCutOff() {
        QFETCH(QString, language);
        Language(language);
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        const auto check = [&](const char *where) {
            QCoreApplication::processEvents();
            const QStringList cut = CutOffTexts(form);
            QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(
                                        QLatin1String(where), cut.join(QStringLiteral(", ")))));
        };
        check("instructions");
        form.NextBtnClick();
        check("devices");
        form.SelectAllBtnClick();
        form.NextBtnClick();
        check("update, ready");
        // The run table's plan, then its first row in every state a run shows.
        TRunTable &table = *form.UpdateSheet->RunTable;
        QCOMPARE(table.rowCount(), 3);
        QStringList tableCut = RunTableCutOffTexts(table);
        for (TDeviceProgress device : EveryRunningState()) {
            TPlanEntry entry;
            device.Row = entry.Row =
                table.item(0, TRunTable::DeviceColumn)->data(Qt::UserRole).toInt();
            table.ShowDevice(entry, {}, device);
            QCOMPARE(table.StateText(0), device.StateText());
            tableCut += RunTableCutOffTexts(table);
        }
        QVERIFY2(tableCut.isEmpty(), qPrintable(tableCut.join(QStringLiteral(", "))));
        form.SetStatusText(
            QCoreApplication::translate("ProgrammingRun", "Programming device %1...").arg(7));
        check("update, programming");
        // A run that programs every device, the table and the line under it checked at each
        // change of a row, and at its end with each row's verdict.
        FitThreeDevices(window.Fakes, "tamoflash.ini", "orbelflash.ini", "orbelflash.ini");
        form.SelectAllBtnClick();
        QStringList runCut;
        QStringList lines;
        const auto connection = connect(table.model(), &QAbstractItemModel::dataChanged, this, [&] {
            runCut += RunTableCutOffTexts(table);
            runCut += CutOffTexts(form);
            lines.append(form.UpdateSheet->RunProgressText->text());
        });
        form.ProgramBtnClick();
        disconnect(connection);
        QVERIFY2(runCut.isEmpty(), qPrintable(runCut.join(QStringLiteral(", "))));
        // The line under the table came to the last device, in the window's language.
        const QString lastDevice =
            QCoreApplication::translate("TUpdatePage", "Device %1 of %2, %3:%4 elapsed")
                .arg(3)
                .arg(3)
                .section(QLatin1Char(','), 0, 0);
        QVERIFY2(!lines.filter(lastDevice).isEmpty(), qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY2(RunTableCutOffTexts(table).isEmpty(),
                 qPrintable(RunTableCutOffTexts(table).join(QStringLiteral(", "))));
        check("update, at the end");
        form.SelectNoneBtnClick();
        form.ShowPage(TMainForm::UpdatePage);
        form.UpdateProgramButton();
        check("update, nothing selected");

        // Outside a package the instructions page tells so.
        QFile::remove(QStringLiteral("readme.txt"));
        TWindowFixture outside;
        QVERIFY(ShowWindow(outside.Form));
        QVERIFY(outside.Form.ReadmeSheet->NotAPackageBand->isVisible());
        const QStringList cut = CutOffTexts(outside.Form);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    }

    // German where German is asked for, and the English texts as they always were otherwise.
    void theTextsOfEachLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("English") << QStringLiteral("en")
                                 << QStringList{QStringLiteral("Velmora Firmware update"),
                                                QStringLiteral("&Next >>"),
                                                QStringLiteral("<< &Back"),
                                                QStringLiteral("Close"),
                                                QStringLiteral("Firmware Update Instructions"),
                                                QStringLiteral("&Refresh"),
                                                QStringLiteral("&Start Upgrade"),
                                                QStringLiteral("Device")};
        QTest::newRow("German") << QStringLiteral("de")
                                << QStringList{QStringLiteral("Velmora Firmware-Update"),
                                               QStringLiteral("&Weiter >>"),
                                               QStringLiteral("<< &Zurück"),
                                               QStringLiteral("Schließen"),
                                               QStringLiteral("Anleitung zum Firmware-Update"),
                                               QStringLiteral("&Neu lesen"),
                                               QStringLiteral("Update &starten"),
                                               QStringLiteral("Gerät")};
    }
    void theTextsOfEachLanguage() {
        QFETCH(QString, language);
        QFETCH(QStringList, texts);
        Language(language);
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        const QStringList shown{form.windowTitle(),      form.NextBtn->text(),
                                form.BackBtn->text(),    form.CloseBtn->text(),
                                form.Label5->text(),     form.RefreshBtn->text(),
                                form.ProgramBtn->text(), form.ListView->headerItem()->text(0)};
        QCOMPARE(shown, texts);
        // The readme's missing line and the run's words follow too.
        QCOMPARE(QCoreApplication::translate("ProgrammingRun", "Success!"),
                 language == QLatin1String("de") ? QStringLiteral("Erfolgreich!")
                                                 : QStringLiteral("Success!"));
    }

    // German that says what happened: a run cut off before it finished (not before it began),
    // the time a run has taken, the file the instructions are missing, a device whose new
    // firmware did not take, a second run with nothing left to do, shutdown that cannot be
    // held off.
    void theGermanSaysWhatHappened_data() {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        QTest::newRow("cut off") << "RunJournal"
                                 << "A run started %1 in %2 was cut off: the program ended "
                                    "before the run did."
                                 << "Ein Lauf, der %1 in %2 begann, wurde unterbrochen: Das "
                                    "Programm endete, bevor der Lauf abgeschlossen war.";
        QTest::newRow("time taken") << "TUpdatePage"
                                    << "Device %1 of %2, %3:%4 elapsed"
                                    << "Gerät %1 von %2, Laufzeit %3:%4";
        QTest::newRow("no instructions") << "Readme"
                                         << "No instructions were found - cannot find "
                                         << "Keine Anleitung gefunden - es fehlt die Datei ";
        QTest::newRow("shutdown") << "ProgrammingRun"
                                  << "Shutdown and sleep are not held off during this run: %1."
                                  << "Herunterfahren und Ruhezustand können während dieses Laufs "
                                     "nicht verhindert werden: %1.";
    }
    void theGermanSaysWhatHappened() {
        QFETCH(QString, context);
        QFETCH(QString, english);
        QFETCH(QString, german);
        Language(QStringLiteral("de"));
        QCOMPARE(
            QCoreApplication::translate(context.toUtf8().constData(), english.toUtf8().constData()),
            german);
    }

    // The text report says the outcome in the words the window and the CLI showed.
    void theTextReportsOutcomeInEachLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("line");
        QTest::newRow("English, success") << "en" << true << "Outcome:  Success!";
        QTest::newRow("English, failure") << "en" << false << "Outcome:  Failure!";
        QTest::newRow("German, success") << "de" << true << "Ergebnis: Erfolgreich!";
        QTest::newRow("German, failure") << "de" << false << "Ergebnis: Fehlgeschlagen!";
    }
    void theTextReportsOutcomeInEachLanguage() {
        QFETCH(QString, language);
        QFETCH(bool, success);
        QFETCH(QString, line);
        Language(language);
        TRunRecord record;
        record.OutcomeShown = true;
        record.Success = success;
        const QStringList lines = QString::fromUtf8(ReportText(record)).split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(line), qPrintable(lines.join(QLatin1Char('\n'))));
    }

    // The sentences said below the window, by code without Qt (the flash-library host, the
    // binding of the device libraries, the image reader): German where German is asked for, and
    // their English as the program always said it otherwise, with the system's own words (%S)
    // and nested sentences filled in alike. Each is made the way the program meets it.
    void theSentencesBelowTheWindowInEachLanguage() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString shortImage = folder.filePath(QStringLiteral("short.bin"));
        QFile image(shortImage);
        QVERIFY(image.open(QIODevice::WriteOnly) && image.write("abc", 3) == 3);
        image.close();
        const QString missingImage = folder.filePath(QStringLiteral("missing.bin"));
        const QString missingHost = folder.filePath(QStringLiteral("velmora-flash-host"));
        const QString noSuchFile = QString::fromLocal8Bit(std::strerror(ENOENT));

        struct TCase {
            const char *Name;
            std::function<TUserText()> Say;
            QString English;
            QString German;
        };
        const std::vector<TCase> cases{
            {"image missing", [&] { return ImageFault(missingImage); },
             QStringLiteral("Cannot open the firmware image \"%1\": %S.").arg(missingImage),
             QStringLiteral("Das Firmware-Abbild „%1“ kann nicht geöffnet werden: %S.")
                 .arg(missingImage)},
            {"image short", [&] { return ImageFault(shortImage); },
             QStringLiteral("Cannot read the firmware image \"%1\": it ends after 3 of the 32 "
                            "header bytes.")
                 .arg(shortImage),
             QStringLiteral("Das Firmware-Abbild „%1“ kann nicht gelesen werden: Es endet nach 3 "
                            "der 32 Kopfbytes.")
                 .arg(shortImage)},
            {"host missing", [&] { return TFlashHost(missingHost.toStdString()).Start(); },
             QStringLiteral("The flash library host %1 cannot be started (%S).").arg(missingHost),
             QStringLiteral("Der Host der Flash-Bibliotheken %1 kann nicht gestartet werden (%S).")
                 .arg(missingHost)},
            // A program that ends at once in the host's place: the sentence holds another.
            {"host ends at start", [] { return TFlashHost("/bin/true").Start(); },
             QStringLiteral("The flash library host /bin/true did not start (the flash library "
                            "host ended (exit status 0))."),
             QStringLiteral("Der Host der Flash-Bibliotheken /bin/true ist nicht gestartet (der "
                            "Host der Flash-Bibliotheken hat sich beendet (Exit-Status 0)).")},
            {"library missing",
             [] {
                 TLibraryFiles files;
                 files.Can = "libvelmora-no-such-library.so";
                 return BindImportedCanLibrary(files);
             },
             QStringLiteral("The device library libvelmora-no-such-library.so cannot be loaded "
                            "(%S)."),
             QStringLiteral("Die Gerätebibliothek libvelmora-no-such-library.so kann nicht "
                            "geladen werden (%S).")},
            {"timeout no number", TimeoutNotice,
             QStringLiteral("VELMORA_DEVICE_TIMEOUT is no number of seconds from 1 to 604800: "
                            "the device timeout stays 600 seconds."),
             QStringLiteral("VELMORA_DEVICE_TIMEOUT ist keine Anzahl Sekunden von 1 bis 604800: "
                            "Die Gerätewartezeit bleibt 600 Sekunden.")},
        };
        for (const TCase &sentence : cases) {
            const TUserText said = sentence.Say();
            QVERIFY2(said.IsSentence(), sentence.Name);
            // The system's words: the reason the loader gave, or the errno text.
            const QString system = sentence.English.contains(QLatin1String("libvelmora-no-such"))
                                       ? TranslatedText(said.Arguments.at(1))
                                       : noSuchFile;
            for (const QString &language : {QStringLiteral("en"), QStringLiteral("de")}) {
                Language(language);
                const QString expected =
                    language == QLatin1String("de") ? sentence.German : sentence.English;
                QCOMPARE(TranslatedText(said), QString(expected).replace(u"%S"_qs, system));
                if (language == QLatin1String("en"))
                    QCOMPARE(QString::fromStdString(said.English()), TranslatedText(said));
            }
            // An error that carries it says it the same way.
            QCOMPARE(TranslatedError(TUserError(said)), TranslatedText(said));
        }
    }
};

int main(int argc, char **argv) {
    return RunGuardedTest<TTranslationsTest>(argc, argv);
}

#include "tst_translations.moc"
