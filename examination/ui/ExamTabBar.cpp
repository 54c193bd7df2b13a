#include "ExamTabBar.h"

#include <QPainter>

void TExamTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont font = painter.font();
    font.setItalic(false);
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i))
            continue;
        const QRect tab = tabRect(i);
        const bool active = i == currentIndex();
        // The page on show has a white tab with a bold caption over a bar in the caption's colour.
        painter.fillRect(tab, active ? kActiveBackground : kBackground);
        if (active)
            painter.fillRect(tab.left(), tab.bottom() - kActiveBar + 1, tab.width(), kActiveBar, kCaption);
        font.setBold(active);
        painter.setFont(font);
        painter.setPen(kCaption);
        painter.drawText(tab.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, tabText(i));
    }
}

QSize TExamTabBar::tabSizeHint(int index) const
{
    // Room for the bold caption of the active tab, so no caption is cut when it becomes active.
    QSize size = QTabBar::tabSizeHint(index);
    QFont bold = font();
    bold.setBold(true);
    size.setWidth(std::max(size.width(), QFontMetrics(bold).horizontalAdvance(tabText(index)) + 8));
    return size;
}

TExamPageControl::TExamPageControl(QWidget* parent) : QTabWidget(parent) { setTabBar(new TExamTabBar(this)); }
