/*
 * Paints a centre hexagon ringed by six touching neighbours into a transparent square pixmap for
 * each of seven sizes. On first use it caches the combined QIcon in a function-local static.
 */
#include "ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <cmath>

namespace {

QPolygonF Hexagon(QPointF centre, double radius)
{
    QPolygonF corners;
    for (int k = 0; k < 6; ++k) {
        // Starting the corners at 30 degrees puts one vertex straight up and one straight down.
        const double angle = M_PI / 3.0 * k + M_PI / 6.0;
        corners << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    return corners;
}

QPixmap Draw(int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = size / 6.2;
    // Centres r√3 apart make neighbours share an edge. At size 32, r is about 5.2 and step about
    // 8.9, so the cluster reaches about 14.1 px from a centre 16 px from the edge.
    const double step = radius * std::sqrt(3.0);
    const QPointF centre(size / 2.0, size / 2.0);
    painter.setPen(QPen(QColor(20, 40, 90), std::max(1.0, size / 32.0)));
    // The centre cell and its six neighbours; the centre one stands out as the cell being measured.
    for (int k = -1; k < 6; ++k) {
        const QPointF at = k < 0 ? centre
                                 : centre + QPointF(step * std::cos(M_PI / 3.0 * k), step * std::sin(M_PI / 3.0 * k));
        painter.setBrush(k < 0 ? QColor(111, 215, 152) : QColor(203, 235, 255));
        // Drawing at 0.98 of the radius leaves a hairline gap between neighbouring outlines.
        painter.drawPolygon(Hexagon(at, radius * 0.98));
    }
    return picture;
}

} // namespace

QIcon ProgramIcon()
{
    static const QIcon icon = [] {
        QIcon drawn;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            drawn.addPixmap(Draw(size));
        return drawn;
    }();
    return icon;
}
