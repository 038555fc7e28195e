// A box that one child fills, and that keeps the child's changes of size hint to itself.
//
// A label whose text changes asks its page's layout again; the layout's request climbs to the
// page control, which then repaints the whole page. The status text changes once a device during
// a run, so that repaint was most of the run's own cost per device. In this box the child's
// request stops here: the box has no layout, and it keeps the child at its own size.
#pragma once

#include <QResizeEvent>
#include <QWidget>

class TSteadyBox : public QWidget {
public:
    // The box takes the child's size hints as they are now, and the child for its own.
    TSteadyBox(QWidget *child, QWidget *parent)
        : QWidget(parent), Child(child), Hint(child->sizeHint()),
          MinimumHint(child->minimumSizeHint()) {
        setSizePolicy(child->sizePolicy());
        setMinimumSize(child->minimumSize());
        setMaximumSize(child->maximumSize());
        child->setParent(this);
    }

    QSize sizeHint() const override { return Hint; }
    QSize minimumSizeHint() const override { return MinimumHint; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        Child->setGeometry(QRect(QPoint(0, 0), event->size()));
    }

private:
    QWidget *Child;
    QSize Hint;
    QSize MinimumHint;
};
