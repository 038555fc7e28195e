/*
 * Each object pushes Qt's wait override cursor when made and pops it when destroyed.
 */
#include "THourglass.h"

#include <QCursor>
#include <QGuiApplication>

THourglass::THourglass() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

THourglass::~THourglass() {
    QGuiApplication::restoreOverrideCursor();
}
