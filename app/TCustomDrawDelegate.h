// Lets the window adjust how a list cell is drawn (colours, font) just before the style draws it.
// The cell's text and data stay the list's own.
#pragma once

#include <QStyledItemDelegate>

#include <functional>
#include <utility>

class TCustomDrawDelegate final : public QStyledItemDelegate {
public:
    using TCustomDraw = std::function<void(const QModelIndex &cell, QStyleOptionViewItem &option)>;

    TCustomDrawDelegate(TCustomDraw customDraw, QObject *parent)
        : QStyledItemDelegate(parent), CustomDraw(std::move(customDraw)) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &cell) const override {
        QStyledItemDelegate::initStyleOption(option, cell);
        if (CustomDraw)
            CustomDraw(cell, *option);
    }

private:
    TCustomDraw CustomDraw;
};
