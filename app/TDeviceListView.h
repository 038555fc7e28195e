// The device list: a report-style list with a check box per row. A click on a check box only
// toggles it and leaves the selection alone; a double click anywhere in the list is reported, and
// so is every move of the pointer over the rows' area and its leaving that area.
#pragma once

#include <QTreeWidget>

class TDeviceListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TDeviceListView(QWidget *parent = nullptr);

    // The check box of a row, in viewport coordinates.
    QRect CheckBoxRect(const QTreeWidgetItem *item) const;

signals:
    void DoubleClicked();
    // The pointer moved over the viewport, with or without a button held.
    void MouseMoved();
    // The pointer left the viewport.
    void MouseLeft();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
};
