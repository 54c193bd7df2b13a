#include "ExamTabBar.h"

#include <QPainter>

void TExamTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont font = painter.font();
    font.setBold(false);
    font.setItalic(false);
    painter.setFont(font);
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i))
            continue;
        const QRect tab = tabRect(i);
        painter.fillRect(tab, kBackground);
        painter.setPen(kCaption);
        painter.drawText(tab.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, tabText(i));
    }
}

TExamPageControl::TExamPageControl(QWidget* parent) : QTabWidget(parent) { setTabBar(new TExamTabBar(this)); }
