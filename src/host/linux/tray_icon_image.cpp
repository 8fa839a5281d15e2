/*
 * Builds the tray icon for a status word. The word picks a badge colour from a fixed table, and
 * the same microphone drawing is rendered at six sizes into one QIcon. Each pixmap is drawn on a
 * 32-unit grid scaled to its size.
 */
#include "tray_icon_image.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

struct StatusColour {
    const char *status;
    QRgb badge;
};

constexpr StatusColour statusColours[] = {
    {"idle", 0xff5f6368},
    {"recording", 0xffd93025},
    {"processing", 0xfff29900},
    {"error", 0xff8e24aa},
};

// Linear search over the table. Any word not listed falls back to the first entry's colour.
QRgb badgeColour(const QString &status)
{
    for (const StatusColour &entry : statusColours) {
        if (status == QLatin1String(entry.status))
            return entry.badge;
    }
    return statusColours[0].badge;
}

QPixmap draw(int size, QRgb badge)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on a 32×32 grid. At size 16 the scale is 0.5, so the badge at (1,
    // 1, 30, 30) lands at (0.5, 0.5, 15, 15).
    painter.scale(size / 32.0, size / 32.0);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(badge));
    painter.drawEllipse(QRectF(1, 1, 30, 30));

    // Microphone: capsule, cradle and stand, in white.
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(12, 6, 8, 13), 4, 4);
    QPen pen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath cradle;
    cradle.moveTo(9, 14);
    cradle.cubicTo(9, 23, 23, 23, 23, 14);
    painter.drawPath(cradle);
    painter.drawLine(QPointF(16, 21.5), QPointF(16, 25.5));
    painter.drawLine(QPointF(12, 25.5), QPointF(20, 25.5));
    return pixmap;
}

} // namespace

QIcon TrayIconImage::forStatus(const QString &status)
{
    const QRgb badge = badgeColour(status);
    QIcon icon;
    // Each size is drawn on its own, and QIcon hands the tray the pixmap that best fits the size
    // it asks for.
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(draw(size, badge));
    return icon;
}
