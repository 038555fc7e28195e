// Pictures of the window as a person sees it on a desktop: the headless platform draws no
// window frames, so each window gets a plain frame with its title, and a dialog open over the
// window is drawn where it stands, with a shadow.
#pragma once

#include <QImage>

class QWidget;

// The window, and the dialog over it when one is given.
QImage WindowPicture(QWidget &window, QWidget *dialog = nullptr);
