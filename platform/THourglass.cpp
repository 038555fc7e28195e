#include "THourglass.h"

#include <QGuiApplication>

THourglass::THourglass() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

THourglass::~THourglass() {
    QGuiApplication::restoreOverrideCursor();
}
