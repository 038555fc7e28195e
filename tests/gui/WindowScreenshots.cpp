// Writes pictures of the wizard's pages (instructions, device list, update) with a few devices,
// for a person to look at: velmora_window_screenshots <folder>.
#include "TTestServices.h"

#include "TApplication.h"

#include "TDeviceListView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

#include <cstdio>

int main(int argc, char **argv) {
    TApplication application(argc, argv);
    // Without a folder argument, prints usage and exits with 2 before anything is drawn.
    if (argc < 2) {
        std::fputs("usage: velmora_window_screenshots <folder>\n", stderr);
        return 2;
    }
    // The folder is made absolute here, before the current directory moves to the temporary
    // package, so a relative argument still resolves against the caller's directory.
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(folder);

    QTemporaryDir package;
    // The temporary folder becomes the current directory, so readme.txt below is written into it
    // and goes away with it.
    QDir::setCurrent(package.path());
    QFile readme(QStringLiteral("readme.txt"));
    if (!readme.open(QIODevice::WriteOnly))
        return 1;
    // The last step is one long line, so the picture shows how the box wraps it.
    readme.write("Velmora firmware package 4.2\r\n\r\n"
                 "1. Close every program that uses a Velmora CAN interface.\r\n"
                 "2. Attach the devices you want to update and press Next.\r\n"
                 "3. Check the devices, press Next, then Start Upgrade. Do not unplug a device "
                 "while it is being programmed; a long line like this one wraps at the edge of "
                 "the box instead of scrolling sideways.\r\n");
    readme.close();

    TFakeServices fakes;
    // The serials include a negative one and 2147483647, and one name is very long.
    fakes.Can.AddDevice("Velmora Leaf Pro HS", "qcanl", 3, 11234, 48);
    fakes.Can.AddDevice("Velmora Mini PCIe 2xHS", "qcany", 5, -20, 58);
    fakes.Can.AddDevice("Velmora Memorator Pro 5xHS with a very long device name", "qcanyr", 7,
                        2147483647, 88);
    fakes.Can.AddDevice("Velmora USBcan Light 4xHS", "qcanf", 9, 42, 72);
    fakes.Can.Channels[3].Items.erase(26);
    TTestForm form(fakes.Services());
    // Every row is offered the same new version, so the version columns are filled.
    form.NewVersion = [](QTreeWidgetItem *, uint32_t, uint32_t) {
        return QStringLiteral("3.5.1F");
    };
    form.show();
    // The window must be exposed before grab() can capture it; if it is not, the program exits
    // with 1.
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;

    form.grab().save(folder + QStringLiteral("/page0.png"));
    form.NextBtnClick();
    form.Row(1)->setSelected(true);
    form.Row(2)->setCheckState(0, Qt::Checked);
    form.ListView->setFocus();
    form.grab().save(folder + QStringLiteral("/page1.png"));
    form.NextBtnClick();
    form.Memo1->setPlainText(QStringLiteral("Erasing... done.\nWriting block 1 of 12"));
    form.grab().save(folder + QStringLiteral("/page2.png"));

    // The ten device icons, four times their size, in index order.
    QPixmap icons(10 * 72, 72);
    icons.fill(Qt::white);
    QPainter painter(&icons);
    for (int index = 0; index < form.ImageListDevList.size(); ++index)
        painter.drawPixmap(index * 72 + 4, 4, 64, 64, form.ImageListDevList[index].pixmap(16, 16));
    painter.end();
    icons.save(folder + QStringLiteral("/icons.png"));
    std::printf("%s\n", qPrintable(folder));
    return 0;
}
