// The window in German as in English: every label, button and list header on each page fits its
// control (no text is cut off, measured with the control's own font), the German texts are there,
// and the English texts are the ones the window always had.
#include "GuardedTestMain.h"
#include "WindowFixtures.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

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
        form.SetStatusText(
            QCoreApplication::translate("ProgrammingRun", "Programming device %1...").arg(7));
        check("update, programming");
        form.ProgramBtnClick();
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
};

int main(int argc, char **argv) {
    return RunGuardedTest<TTranslationsTest>(argc, argv);
}

#include "tst_translations.moc"
