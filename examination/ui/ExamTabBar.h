// The page control of the examination window, whose tabs the window paints itself: a light blue-grey
// background and the caption in dark blue, 2 pixels in from the tab's top-left corner; the tab of the page
// on show is white, its caption bold, with a dark blue bar along its foot.
#pragma once

#include <QTabBar>
#include <QTabWidget>

class TExamTabBar : public QTabBar {
    Q_OBJECT
public:
    static inline const QColor kBackground{217, 232, 236};
    static inline const QColor kCaption{58, 110, 165};
    static inline const QColor kActiveBackground{255, 255, 255};
    static constexpr int kActiveBar = 3;

    using QTabBar::QTabBar;

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;
};

class TExamPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TExamPageControl(QWidget* parent = nullptr);
};
