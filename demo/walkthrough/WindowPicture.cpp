#include "WindowPicture.h"

#include <QApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

constexpr int TitleHeight = 26;
constexpr int Border = 1;
constexpr int Shadow = 6;

QSize FramedSize(const QWidget &widget) {
    return widget.size() + QSize(2 * Border, TitleHeight + 2 * Border);
}

// Draws a widget's frame and contents with the frame's top left corner at the given point.
void DrawFramed(QPainter &painter, QWidget &widget, QPoint topLeft, bool active) {
    const QRect frame(topLeft, FramedSize(widget));
    painter.fillRect(frame, QColor(120, 120, 120));
    const QRect title(topLeft + QPoint(Border, Border), QSize(widget.width(), TitleHeight));
    QLinearGradient gradient(title.topLeft(), title.bottomLeft());
    gradient.setColorAt(0, active ? QColor(236, 240, 246) : QColor(246, 246, 246));
    gradient.setColorAt(1, active ? QColor(208, 216, 228) : QColor(226, 226, 226));
    painter.fillRect(title, gradient);
    QFont font = widget.font();
    font.setPointSize(9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(title.adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     widget.windowTitle());
    painter.drawPixmap(title.bottomLeft() + QPoint(0, 1), widget.grab());
}

} // namespace

QImage WindowPicture(QWidget &window, QWidget *dialog) {
    QImage picture(FramedSize(window), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    DrawFramed(painter, window, {0, 0}, dialog == nullptr);
    if (dialog != nullptr) {
        // Where the dialog stands over the window (both frames are alike, so the offset of the
        // contents is the offset of the frames); centred when it stands elsewhere.
        const QSize size = FramedSize(*dialog);
        QPoint at = dialog->geometry().topLeft() - window.geometry().topLeft();
        const QRect inside = picture.rect().adjusted(0, 0, -Shadow, -Shadow);
        if (!inside.contains(QRect(at, size)))
            at = inside.center() - QRect(QPoint(), size).center();
        painter.fillRect(QRect(at + QPoint(Shadow, Shadow), size), QColor(0, 0, 0, 60));
        DrawFramed(painter, *dialog, at, true);
    }
    painter.end();
    return picture;
}
