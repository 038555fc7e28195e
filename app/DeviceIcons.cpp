#include "DeviceIcons.h"

#include "HardwareIcons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

static void InitIconResources() {
    Q_INIT_RESOURCE(icons);
}

QList<QIcon> LoadDeviceIcons() {
    InitIconResources();
    QList<QIcon> icons;
    for (int index = 0; index < DeviceIconCount; ++index) {
        QSvgRenderer renderer(QStringLiteral(":/icons/device-%1.svg").arg(index));
        QIcon icon;
        for (const int size : {16, 32}) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            renderer.render(&painter);
            painter.end();
            icon.addPixmap(pixmap);
        }
        icons.append(icon);
    }
    return icons;
}
