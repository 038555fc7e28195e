/*
 * Builds the device-list icons by rendering numbered SVG resources into square pixmaps, one QIcon
 * per index; DrawSvgIcon does the rendering for any resource and list of sizes.
 */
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
    for (int index = 0; index < DeviceIconCount; ++index)
        icons.append(DrawSvgIcon(QStringLiteral(":/icons/device-%1.svg").arg(index), {16, 32}));
    return icons;
}

QIcon DrawSvgIcon(const QString &resource, std::initializer_list<int> sizes) {
    QSvgRenderer renderer(resource);
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (const int size : sizes) {
        QPixmap pixmap(size, size);
        // A new pixmap's contents are undefined; clearing it keeps the SVG's empty areas
        // transparent.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
