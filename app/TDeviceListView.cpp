/*
 * Extends QTreeWidget for the device list. The mouse handlers let only the left and right buttons
 * act, and DoubleClickPending carries a double click from mouseDoubleClickEvent to the release
 * after it, where DoubleClicked is emitted. selectionCommand uses CheckBoxRect to keep check-box
 * clicks from changing the selection, Space toggles the current row's box, and each item change
 * reaches AnnounceCheckState.
 */
#include "TDeviceListView.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

TDeviceListView::TDeviceListView(QWidget *parent) : QTreeWidget(parent) {
    // Moves without a button held are reported too.
    viewport()->setMouseTracking(true);
    // The rows change after they were made only by their check boxes.
    connect(this, &QTreeWidget::itemChanged, this, &TDeviceListView::AnnounceCheckState);
}

void TDeviceListView::AnnounceCheckState(QTreeWidgetItem *item) {
    // Nothing is built or sent while no assistive technology is active.
    if (!QAccessible::isActive() || item == nullptr)
        return;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface *table = list ? list->tableInterface() : nullptr;
    if (table == nullptr)
        return;
    QAccessibleInterface *cell = table->cellAt(indexOfTopLevelItem(item), 0);
    if (cell == nullptr)
        return;
    // Only the checked flag is set, naming which state changed rather than its new value.
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(cell, changed);
    QAccessible::updateAccessibility(&event);
}

QRect TDeviceListView::CheckBoxRect(const QTreeWidgetItem *item) const {
    const QModelIndex index = indexFromItem(item, 0);
    QStyleOptionViewItem option;
    // The style option the row's first cell would be drawn with, its check indicator forced on;
    // visualRect gives viewport coordinates.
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
        // The item of the row's first column, whichever column was clicked; only a click on the
        // box in column 0 keeps the selection.
        const QTreeWidgetItem *item = itemFromIndex(index.siblingAtColumn(0));
        if (index.column() == 0 && item && CheckBoxRect(item).contains(mouse->position().toPoint()))
            return QItemSelectionModel::NoUpdate;
    }
    return QTreeWidget::selectionCommand(index, event);
}

namespace {
// The middle button and any other besides left and right leave the list as it is.
bool ActsOnTheList(Qt::MouseButton button) {
    return button == Qt::LeftButton || button == Qt::RightButton;
}
} // namespace

void TDeviceListView::mousePressEvent(QMouseEvent *event) {
    // A new press drops any pending double click, so only the release right after a double click
    // can report it.
    DoubleClickPending = false;
    if (!ActsOnTheList(event->button())) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void TDeviceListView::mouseReleaseEvent(QMouseEvent *event) {
    if (!ActsOnTheList(event->button())) {
        event->accept();
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
    // Emitted after the base release, so any check-box toggle that release makes is done before
    // DoubleClicked is heard.
    if (DoubleClickPending && event->button() == Qt::LeftButton) {
        DoubleClickPending = false;
        emit DoubleClicked();
    }
}

void TDeviceListView::mouseDoubleClickEvent(QMouseEvent *event) {
    if (!ActsOnTheList(event->button())) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // A double click on a row is meant for that row, its check box included, which a
        // single click would leave unselected.
        const QModelIndex cell = indexAt(event->position().toPoint());
        // For example, the first click landed on an unselected row's check box, which left the
        // selection alone; the double click selects that row now.
        if (cell.isValid() && !selectionModel()->isRowSelected(cell.row(), cell.parent()))
            selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
        DoubleClickPending = true;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void TDeviceListView::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() != Qt::NoButton &&
        !(event->buttons() & (Qt::LeftButton | Qt::RightButton))) {
        // Dragged with a button that does not act on the list: a plain move.
        QMouseEvent move(event->type(), event->position(), event->scenePosition(),
                         event->globalPosition(), Qt::NoButton, Qt::NoButton, event->modifiers(),
                         event->pointingDevice());
        QTreeWidget::mouseMoveEvent(&move);
    } else {
        QTreeWidget::mouseMoveEvent(event);
    }
    emit MouseMoved();
}

void TDeviceListView::keyPressEvent(QKeyEvent *event) {
    // Shift alone only: with Ctrl added as well, the key goes on to the base handler.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // Where the toolkit puts the Menu key's menu: at the current row.
        const QPoint at = inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, mapToGlobal(at),
                               event->modifiers());
        QCoreApplication::sendEvent(this, &menu);
        event->accept();
        return;
    }
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select)) {
        // A partly checked row becomes checked; setCheckState raises itemChanged, which reaches
        // AnnounceCheckState. The key is accepted even with no current row, so the base's own
        // Space handling never runs.
        if (QTreeWidgetItem *row = currentItem())
            row->setCheckState(0, row->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

bool TDeviceListView::viewportEvent(QEvent *event) {
    const bool handled = QTreeWidget::viewportEvent(event);
    if (event->type() == QEvent::Leave)
        emit MouseLeft();
    return handled;
}
