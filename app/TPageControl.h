// The wizard's page area: a tab widget whose tabs can be hidden, after which its pages change
// only by the program's own navigation (the tab widget's Ctrl+Tab keys no longer apply).
#pragma once

#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    using QTabWidget::QTabWidget;

    // Without its tabs the page area is no tab stop of its own.
    void SetTabsVisible(bool visible) {
        tabBar()->setVisible(visible);
        setFocusPolicy(visible ? Qt::TabFocus : Qt::NoFocus);
    }
    bool TabsVisible() const { return !tabBar()->isHidden(); }

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (!TabsVisible()) {
            event->ignore();
            return;
        }
        QTabWidget::keyPressEvent(event);
    }
};
