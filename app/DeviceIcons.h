// The device-list icons (image list ImageListDevList): ten 16 x 16 icons, one per device family,
// index 0 for a device of unknown kind.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <initializer_list>

QList<QIcon> LoadDeviceIcons();

// The program's icons are drawn from their SVG files here rather than left to Qt's SVG icon
// plugin, so that they do not depend on which plugins the machine has. An icon of the given
// sizes (square, in pixels) drawn from the SVG resource; none when it cannot be read.
QIcon DrawSvgIcon(const QString &resource, std::initializer_list<int> sizes);
