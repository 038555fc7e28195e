// The release notes of the device page: the blue "View" cell with its hand cursor, a click on it,
// and "View release notes" in the context menu, driven with the mouse as a person would.
#include "GuardedTestMain.h"
#include "TTestServices.h"
#include "WindowGestures.h"

#include "TApplication.h"
#include "TDeviceListView.h"

#include "TCurrentDirectory.h"
#include "TExceptionHandler.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

enum { Leaf, Mini, Pro, Flex };
constexpr int DeviceColumn = 0, SerialColumn = 2, FirmwareColumn = 3, NewFirmwareColumn = 4,
              ViewColumn = 5;

// Four devices, one per row, each fitting a different set of the package:
// Leaf (qcanl) the "dune" set, Mini (qcany) the root's, Pro (qcanyr) the "morbel" set and
// Flex (qcanf) none at all.
struct TWindowFixture {
    TFakeServices Fakes;
    TTestForm Form{Fakes.Services()};

    TWindowFixture() {
        TFakeCanLibrary &can = Fakes.Can;
        can.AddDevice("Leaf interface with a long name", "qcanl", 3, 101, 48, 0x30001111);
        can.AddDevice("Mini interface with a long name", "qcany", 5, 102, 58, 0x30002222);
        can.AddDevice("Pro interface with a long name", "qcanyr", 7, 103, 88, 0x30003333);
        can.AddDevice("Flex interface with a long name", "qcanf", 9, 104, 62, 0x30004444);
        Fakes.TamoFlash.Identities[3] = {0x30001111, 0x73, 1};
        Fakes.OrbelFlash.Identities[5] = {0x30002222, 0x74};
        Fakes.OrbelFlash.Identities[7] = {0x30003333, 0x75};
        Fakes.OrbelFlash.Identities[9] = {0x30004444, 0x76};
        Fakes.TamoFlash.Fits("dune\\tamoflash.ini", 0x30001111);
        Fakes.OrbelFlash.Fits("orbelflash.ini", 0x30002222);
        Fakes.OrbelFlash.Fits("morbel\\orbelflash.ini", 0x30003333);
        Form.NewVersion = [](QTreeWidgetItem *, uint32_t, uint32_t) {
            return QStringLiteral("9.8.7");
        };
    }
};

QWidget *Viewport(const TMainForm &form) {
    return form.ListView->viewport();
}

// The centre of a cell, in viewport coordinates.
QPoint CellCenter(const TMainForm &form, int row, int column) {
    const QHeaderView *header = form.ListView->header();
    return {header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
            form.ListView->visualItemRect(form.Row(row)).center().y()};
}

// Puts the mouse pointer on a point of a widget, the pointer's screen position included.
void PointAt(QWidget *widget, QPoint point) {
    QCursor::setPos(widget->mapToGlobal(point));
    QTest::mouseMove(widget, point);
}

void ClickAt(QWidget *widget, QPoint point, Qt::KeyboardModifiers modifiers = {}) {
    PointAt(widget, point);
    QTest::mouseClick(widget, Qt::LeftButton, modifiers, point);
}

void ClickCell(TMainForm &form, int row, int column, Qt::KeyboardModifiers modifiers = {}) {
    ClickAt(Viewport(form), CellCenter(form, row, column), modifiers);
}

Qt::CursorShape ListCursor(const TMainForm &form) {
    return Viewport(form)->cursor().shape();
}

// The pixels of a cell that differ from the list's background: its text (and, in the caption
// column, its check box and icon).
QList<QPoint> Ink(const QImage &image, QRect cell, QColor background) {
    QList<QPoint> ink;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (image.pixelColor(x, y) != background)
                ink.append({x, y});
    return ink;
}

// The longest horizontal run of ink pixels: an underline runs under the whole text.
int LongestRun(const QList<QPoint> &ink) {
    int longest = 0, run = 0;
    QPoint previous(-2, -2);
    for (const QPoint &pixel : ink) {
        run = pixel.y() == previous.y() && pixel.x() == previous.x() + 1 ? run + 1 : 1;
        longest = std::max(longest, run);
        previous = pixel;
    }
    return longest;
}

} // namespace

class TReleaseNotesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TTemporaryPackage> Package;

    // The package as the process sees its current directory.
    QString PackagePath() const { return QFileInfo(Package->Folder.path()).canonicalFilePath(); }

    // The device page with the fixture's four rows.
    static bool ShowFourRows(TMainForm &form) {
        return ShowDevicePage(form) && form.RowCount() == 4;
    }

    static void OpenMenu(TMainForm &form, QPoint at) {
        QTest::mouseClick(Viewport(form), Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, Viewport(form)->mapToGlobal(at));
        QApplication::sendEvent(Viewport(form), &event);
        QTRY_VERIFY(form.PopupMenu1->isVisible());
    }

    static void ChooseViewReleaseNotes(TMainForm &form) {
        QTest::mouseClick(form.PopupMenu1, Qt::LeftButton, {},
                          form.PopupMenu1->actionGeometry(form.ReadMe1).center());
    }

private slots:
    void init() {
        Package = std::make_unique<TTemporaryPackage>();
        QVERIFY(Package->Folder.isValid());
    }
    void cleanup() { Package.reset(); }

    // A click on a row's "View" cell opens the notes of the set that fits the row's device,
    // whether the file is there or not; the window shows nothing of its own.
    void viewCellOpensTheSetsNotes_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("atFileSystemRoot");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set in the root") << int(Mini) << false << "/ReleaseNotes.txt";
        QTest::newRow("set in dune") << int(Leaf) << false << "/dune/ReleaseNotes.txt";
        QTest::newRow("set in morbel") << int(Pro) << false << "/morbel/ReleaseNotes.txt";
        QTest::newRow("no set fits") << int(Flex) << false << "/unknown/ReleaseNotes.txt";
        QTest::newRow("package at /, set in the root") << int(Mini) << true << "/ReleaseNotes.txt";
        QTest::newRow("package at /, set in dune") << int(Leaf) << true << "/dune/ReleaseNotes.txt";
    }
    void viewCellOpensTheSetsNotes() {
        QFETCH(int, row);
        QFETCH(bool, atFileSystemRoot);
        QFETCH(QString, expected);
        TWindowFixture window;
        TMainForm &form = window.Form;
        QVERIFY(ShowFourRows(form));
        if (atFileSystemRoot)
            TCurrentDirectory::Set("/");
        const QString package = atFileSystemRoot ? QString() : PackagePath();

        ClickCell(form, row, ViewColumn);
        QCOMPARE(window.Fakes.Documents.Opened, QStringList{package + expected});
        QVERIFY(window.Fakes.Messages.Errors.isEmpty());
        QVERIFY(window.Fakes.Messages.Informations.isEmpty());
        QVERIFY(!QFile::exists(window.Fakes.Documents.Opened.value(0)));
    }

    // The click also selects the row, which flips its check box; a click on a row that is
    // selected already opens the notes again and leaves the check box alone.
    void viewCellSelectsItsRow() {
        TWindowFixture window;
        TMainForm &form = window.Form;
        QVERIFY(ShowFourRows(form));
        form.Row(Pro)->setCheckState(0, Qt::Checked);

        ClickCell(form, Pro, ViewColumn);
        QVERIFY(form.RowSelected(Pro));
        QVERIFY(!form.RowChecked(Pro));
        ClickCell(form, Mini, ViewColumn);
        QVERIFY(form.RowSelected(Mini) && !form.RowSelected(Pro));
        QVERIFY(form.RowChecked(Mini));
        ClickCell(form, Mini, ViewColumn);
        QVERIFY(form.RowChecked(Mini));
        QVERIFY(form.NextBtn->isEnabled());

        const QString root = PackagePath();
        QCOMPARE(window.Fakes.Documents.Opened,
                 (QStringList{root + "/morbel/ReleaseNotes.txt", root + "/ReleaseNotes.txt",
                              root + "/ReleaseNotes.txt"}));
        QCOMPARE(form.PageIndex(), int(TMainForm::SelectDevicesPage));
    }

    void otherPlacesOpenNothing_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("onRow");
        QTest::newRow("Serial cell") << SerialColumn << true;
        QTest::newRow("caption") << DeviceColumn << true;
        QTest::newRow("Firmware version cell") << FirmwareColumn << true;
        QTest::newRow("New firmware version cell") << NewFirmwareColumn << true;
        QTest::newRow("Release notes column below the rows") << ViewColumn << false;
    }
    void otherPlacesOpenNothing() {
        QFETCH(int, column);
        QFETCH(bool, onRow);
        TWindowFixture window;
        TMainForm &form = window.Form;
        QVERIFY(ShowFourRows(form));
        QPoint point = CellCenter(form, Mini, column);
        if (!onRow)
            point.setY(Viewport(form)->height() - 5);
        QVERIFY(onRow == (form.ListView->itemAt(point) != nullptr));

        ClickAt(Viewport(form), point);
        QVERIFY(window.Fakes.Documents.Opened.isEmpty());
        QCOMPARE(form.RowSelected(Mini), onRow);
        QVERIFY(window.Fakes.Messages.Errors.isEmpty());
    }

    // The hand shows over any row's "View" cell and gives way to the arrow everywhere else, also
    // when the pointer leaves the list straight from the cell.
    void handCursorOverTheViewCell_data() {
        QTest::addColumn<QString>("elsewhere");
        for (const char *place :
             {"Serial cell", "caption", "New firmware version cell", "below the rows",
              "right of the columns", "header", "heading above the list", "bottom bar"})
            QTest::newRow(place) << QString::fromLatin1(place);
    }
    void handCursorOverTheViewCell() {
        QFETCH(QString, elsewhere);
        TWindowFixture window;
        TMainForm &form = window.Form;
        QVERIFY(ShowFourRows(form));
        QWidget *viewport = Viewport(form);
        const QPoint view = CellCenter(form, Pro, ViewColumn);
        const std::map<QString, std::pair<QWidget *, QPoint>> places = {
            {"Serial cell", {viewport, CellCenter(form, Pro, SerialColumn)}},
            {"caption", {viewport, CellCenter(form, Pro, DeviceColumn)}},
            {"New firmware version cell", {viewport, CellCenter(form, Pro, NewFirmwareColumn)}},
            {"below the rows", {viewport, {view.x(), viewport->height() - 5}}},
            {"right of the columns", {viewport, {viewport->width() - 5, view.y()}}},
            {"header",
             {form.ListView->header(), {view.x(), form.ListView->header()->height() / 2}}},
            {"heading above the list", {form.Label1, form.Label1->rect().center()}},
            {"bottom bar", {form.CloseBtn->parentWidget(), {5, 5}}}};
        const auto &[widget, point] = places.at(elsewhere);

        QCOMPARE(ListCursor(form), Qt::ArrowCursor);
        for (int round = 0; round < 2; ++round) {
            PointAt(viewport, CellCenter(form, round == 0 ? Pro : Leaf, ViewColumn));
            QTRY_COMPARE(ListCursor(form), Qt::PointingHandCursor);
            PointAt(widget, point);
            QTRY_COMPARE(ListCursor(form), Qt::ArrowCursor);
        }
        QVERIFY(window.Fakes.Documents.Opened.isEmpty());
    }

    // Only the text of the "View" cells turns pure blue: no underline, the list's own background,
    // and every other cell keeps its colours.
    void viewCellIsDrawnBlue() {
        TWindowFixture window;
        TMainForm &form = window.Form;
        QVERIFY(ShowFourRows(form));
        // Unblended glyphs, so that every pixel of a text shows the text's own colour.
        QFont crisp = form.ListView->font();
        crisp.setStyleStrategy(QFont::NoAntialias);
        form.ListView->setFont(crisp);
        // No current row, whose tinted frame would cover its caption.
        form.ListView->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
        const QImage image = Viewport(form)->grab().toImage();
        const QColor background = form.ListView->palette().color(QPalette::Base);
        const QColor blue(0, 0, 255);
        const QHeaderView *header = form.ListView->header();
        const auto cellRect = [&](int row, int column) {
            const QRect line = form.ListView->visualItemRect(form.Row(row));
            return QRect(header->sectionViewportPosition(column), line.top(),
                         header->sectionSize(column), line.height());
        };
        const auto noBlue = [&](const QList<QPoint> &ink) {
            return !ink.isEmpty() && std::none_of(ink.begin(), ink.end(), [&](QPoint pixel) {
                const QColor colour = image.pixelColor(pixel);
                return colour.blue() > colour.red() + 2;
            });
        };

        for (int row = 0; row < form.RowCount(); ++row) {
            // Anything but the background is the text, and all of it is pure blue (a background
            // of its own would show up here as well).
            const QList<QPoint> view = Ink(image, cellRect(row, ViewColumn), background);
            QVERIFY(!view.isEmpty());
            for (const QPoint &pixel : view)
                QVERIFY2(image.pixelColor(pixel) == blue,
                         qPrintable(image.pixelColor(pixel).name()));
            const auto [left, right] = std::minmax_element(
                view.begin(), view.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
            QVERIFY2(LongestRun(view) < (right->x() - left->x() + 1) / 2,
                     "the View text is underlined");

            for (int column : {SerialColumn, FirmwareColumn, NewFirmwareColumn})
                QVERIFY(noBlue(Ink(image, cellRect(row, column), background)));
            // The caption's text, right of its check box and icon.
            const QRect caption = cellRect(row, DeviceColumn).adjusted(60, 0, 0, 0);
            QVERIFY(noBlue(Ink(image, caption, background)));
        }
    }

    // "View release notes" opens the notes of the first selected row in list order, whichever
    // row was selected first.
    void menuOpensTheFirstSelectedRow() {
        TWindowFixture window;
        TMainForm &form = window.Form;
        QVERIFY(ShowFourRows(form));
        ClickCell(form, Pro, SerialColumn);
        ClickCell(form, Leaf, SerialColumn, Qt::ControlModifier);
        QCOMPARE(form.ListView->selectedItems().value(0), form.Row(Pro));
        QVERIFY(form.RowSelected(Leaf) && form.RowSelected(Pro));

        OpenMenu(form, CellCenter(form, Leaf, SerialColumn));
        QVERIFY(form.ReadMe1->isEnabled());
        ChooseViewReleaseNotes(form);
        QTRY_VERIFY(!form.PopupMenu1->isVisible());
        QCOMPARE(window.Fakes.Documents.Opened,
                 QStringList{PackagePath() + "/dune/ReleaseNotes.txt"});
        QVERIFY(form.RowSelected(Leaf) && form.RowSelected(Pro));
    }

    void menuWithoutSelectionOpensNothing() {
        TWindowFixture window;
        TMainForm &form = window.Form;
        QVERIFY(ShowFourRows(form));
        OpenMenu(form, {5, Viewport(form)->height() - 5});
        QVERIFY(!form.ReadMe1->isEnabled());
        ChooseViewReleaseNotes(form);
        form.PopupMenu1->close();
        // Reached some other way, the command finds no row either.
        form.ReadMe1Click();
        QVERIFY(window.Fakes.Documents.Opened.isEmpty());
        QVERIFY(window.Fakes.Messages.Errors.isEmpty());
    }

    // A failure while the fitting set is looked up is shown as an error, opens nothing, and the
    // window carries on.
    void lookupFailureIsShown() {
        TWindowFixture window;
        TMainForm &form = window.Form;
        QVERIFY(ShowFourRows(form));
        bool failing = true;
        window.Fakes.OrbelFlash.OnCall = [&](const std::string &call) {
            if (failing && call == "matchIniOrbel")
                throw std::runtime_error("The set cannot be matched.");
        };

        ClickCell(form, Mini, ViewColumn);
        OpenMenu(form, CellCenter(form, Mini, SerialColumn));
        ChooseViewReleaseNotes(form);
        QTRY_VERIFY(!form.PopupMenu1->isVisible());
        QCOMPARE(window.Fakes.Messages.Errors,
                 (QStringList{"The set cannot be matched.", "The set cannot be matched."}));
        QVERIFY(window.Fakes.Documents.Opened.isEmpty());

        failing = false;
        ClickCell(form, Mini, ViewColumn);
        QCOMPARE(window.Fakes.Documents.Opened, QStringList{PackagePath() + "/ReleaseNotes.txt"});
    }

    // A package folder whose name is not UTF-8 (made on a system with an 8-bit code page): the
    // desktop gets the notes under the folder's own bytes, and a file URL that keeps them.
    void folderNamedInAnotherCodePage() {
        const std::filesystem::path folder =
            std::filesystem::path(Package->Folder.path().toStdString()) / "Caf\xE9 package";
        std::filesystem::create_directories(folder / "dune");
        { std::ofstream(folder / "dune" / "ReleaseNotes.txt") << "notes\n"; }
        TCurrentDirectory::Set(folder);
        TWindowFixture window;
        TMainForm &form = window.Form;
        QVERIFY(ShowFourRows(form));
        ClickCell(form, Leaf, ViewColumn);
        QCOMPARE(window.Fakes.Documents.OpenedPaths.size(), size_t(1));
        const std::filesystem::path opened = window.Fakes.Documents.OpenedPaths[0];
        QVERIFY(opened.native().ends_with("/Caf\xE9 package/dune/ReleaseNotes.txt"));
        QVERIFY(std::filesystem::exists(opened));

        const QByteArray url = FileUrl(opened).toEncoded();
        QVERIFY2(url.startsWith("file:///") &&
                     url.endsWith("/Caf%E9%20package/dune/ReleaseNotes.txt"),
                 url.constData());
        // A UTF-8 name gives the URL the desktop's own conversion gives.
        const std::filesystem::path plain = "/tmp/Caf\xC3\xA9/ReleaseNotes.txt";
        QCOMPARE(FileUrl(plain),
                 QUrl::fromLocalFile(QString::fromUtf8("/tmp/Café/ReleaseNotes.txt")));
    }
};

int main(int argc, char **argv) {
    return RunGuardedTest<TReleaseNotesTest>(argc, argv);
}

#include "tst_releasenotes.moc"
