#include "TDeviceListView.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

TDeviceListView::TDeviceListView(QWidget *parent) : QTreeWidget(parent) {
    // Moves without a button held are reported too.
    viewport()->setMouseTracking(true);
}

QRect TDeviceListView::CheckBoxRect(const QTreeWidgetItem *item) const {
    const QModelIndex index = indexFromItem(item, 0);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.index = index;
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

QItemSelectionModel::SelectionFlags TDeviceListView::selectionCommand(const QModelIndex &index,
                                                                      const QEvent *event) const {
    if (event && index.isValid() &&
        (event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonRelease)) {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        const QTreeWidgetItem *item = itemFromIndex(index.siblingAtColumn(0));
        if (index.column() == 0 && item && CheckBoxRect(item).contains(mouse->position().toPoint()))
            return QItemSelectionModel::NoUpdate;
    }
    return QTreeWidget::selectionCommand(index, event);
}

void TDeviceListView::mouseDoubleClickEvent(QMouseEvent *event) {
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DoubleClicked();
}

void TDeviceListView::mouseMoveEvent(QMouseEvent *event) {
    QTreeWidget::mouseMoveEvent(event);
    emit MouseMoved();
}

bool TDeviceListView::viewportEvent(QEvent *event) {
    const bool handled = QTreeWidget::viewportEvent(event);
    if (event->type() == QEvent::Leave)
        emit MouseLeft();
    return handled;
}
