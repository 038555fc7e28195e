// The device-list icons (image list ImageListDevList): ten 16 x 16 icons, one per device family,
// index 0 for a device of unknown kind.
#pragma once

#include <QIcon>
#include <QList>

QList<QIcon> LoadDeviceIcons();
