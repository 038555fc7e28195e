// The program's identity on the desktop: the window shows the program's own icon (the picture
// the desktop entry names), and the window class and app id are the ones the entry expects.
#include "GuardedTestMain.h"
#include "TTestServices.h"

#include "TApplication.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

namespace {

// The value of KEY in the [Desktop Entry] group of the desktop entry in the source tree.
QString DesktopEntryValue(const QString &key) {
    QFile file(QStringLiteral(VELMORA_DESKTOP_ENTRY));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("<cannot read %1>").arg(file.fileName());
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QLatin1String("[Desktop Entry]");
        else if (inGroup && line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return QStringLiteral("<no %1>").arg(key);
}

// SVG drawn at SIZE the way an icon from it must look.
QImage Rendered(const QString &svgPath, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid())
        return {};
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

QImage IconImage(const QIcon &icon, int size) {
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

class TIdentityTest : public QObject {
    Q_OBJECT

private slots:
    void desktopEntryNamesTheProgramAndItsWindowClass() {
        const QString name = TApplication::DesktopName();
        QCOMPARE(QFileInfo(QStringLiteral(VELMORA_DESKTOP_ENTRY)).completeBaseName(), name);
        // Started with the folder it is opened on ("Open With" on a folder), or none; but it
        // claims no type, so that file managers do not offer it for every folder.
        QCOMPARE(DesktopEntryValue(QStringLiteral("Exec")), name + QStringLiteral(" %f"));
        QCOMPARE(DesktopEntryValue(QStringLiteral("MimeType")), QStringLiteral("<no MimeType>"));
        QCOMPARE(DesktopEntryValue(QStringLiteral("Icon")), name);
        // X11 takes the window class from the application name, Wayland the desktop file name.
        QCOMPARE(DesktopEntryValue(QStringLiteral("StartupWMClass")),
                 QCoreApplication::applicationName());
        QCOMPARE(QGuiApplication::desktopFileName(), name);
    }

    void windowShowsTheProgramsOwnIcon_data() {
        QTest::addColumn<int>("size");
        for (const int size : {16, 32, 48, 64, 256})
            QTest::addRow("%d px", size) << size;
    }

    void windowShowsTheProgramsOwnIcon() {
        QFETCH(int, size);
        // The icon the desktop entry names, as installed from the source tree.
        const QString svg =
            QFileInfo(QStringLiteral(VELMORA_DESKTOP_ENTRY))
                .dir()
                .filePath(DesktopEntryValue(QStringLiteral("Icon")) + QStringLiteral(".svg"));
        const QImage expected = Rendered(svg, size);
        QVERIFY2(!expected.isNull(), qPrintable(svg));

        TFakeServices fakes;
        TTemporaryPackage package;
        TTestForm form(fakes.Services());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QIcon shown = form.windowHandle() ? form.windowHandle()->icon() : QIcon();
        QVERIFY(!shown.isNull());
        QCOMPARE(IconImage(shown, size), expected);
        QCOMPARE(IconImage(form.windowIcon(), size), expected);
        // Not a blank picture: the interface's blue body is in the middle.
        QCOMPARE(expected.pixelColor(size / 2, size / 2).name(), QStringLiteral("#2f6fd0"));
    }
};

int main(int argc, char **argv) {
    return RunGuardedTest<TIdentityTest>(argc, argv);
}

#include "tst_identity.moc"
