// The device list: a report-style list with a check box per row. A click on a check box only
// toggles it and leaves the selection alone; a double click anywhere in the list is reported once
// its last release has done its work (a double click on a row also selects that row), and so is
// every move of the pointer over the rows' area and its leaving that area. Only the left and the
// right button act on the list; Shift+F10 opens the context menu as the Menu key does. Space
// toggles the check box of the current row, as a click on the check box does, wherever in the row
// the current cell is; the selection stays as it is. Assistive technology hears of every change
// of a check box.
#pragma once

#include <QTreeWidget>

class TDeviceListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TDeviceListView(QWidget *parent = nullptr);

    // The check box of a row, in viewport coordinates.
    QRect CheckBoxRect(const QTreeWidgetItem *item) const;
    // Tells assistive technology that the check box of a row may have changed.
    void AnnounceCheckState(QTreeWidgetItem *item);

signals:
    void DoubleClicked();
    // The pointer moved over the viewport, with or without a button held.
    void MouseMoved();
    // The pointer left the viewport.
    void MouseLeft();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    // A double click has come; it is reported after the release that ends it, which would
    // otherwise toggle a check box once more after the report.
    bool DoubleClickPending = false;
};
