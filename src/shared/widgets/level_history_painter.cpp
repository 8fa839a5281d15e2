/*
 * Draws the microphone level history. LevelHistoryGeometry::lines turns the history and the
 * current level into vertical strokes, and paint draws them with the item's colour. setHistory
 * stores each new list and schedules a repaint.
 */
#include "level_history_painter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace LevelHistoryGeometry {

QList<QLineF> lines(const QList<double> &history, double level, QSizeF size)
{
    const qsizetype count = qsizetype(std::floor(size.width() / pitch));
    const qsizetype length = history.size();
    const double middle = size.height() / 2.0;
    QList<QLineF> result;
    if (count <= 0)
        return result;
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // Aligns the newest entry with the rightmost column. For example, width 40 gives 10
        // columns, and a 3-entry history fills columns 7 to 9, the live level fills columns 5 and
        // 6, and the rest stay zero.
        const qsizetype index = i + length - count;
        double entry = 0.0;
        if (index >= 0)
            entry = history[index];
        else if (i >= count - liveLines)
            entry = level;
        // Levels are scaled by four, so 0.25 and above is full height. The square root lifts quiet
        // levels, and zero still gives a 1-pixel line.
        const double value = std::clamp(entry * 4.0, 0.0, 1.0);
        const double half = (0.9 * size.height() * std::sqrt(value) + 1.0) / 2.0;
        const double x = pitch * double(i) + 1.0;
        result.append(QLineF(x, middle - half, x, middle + half));
    }
    return result;
}

} // namespace LevelHistoryGeometry

LevelHistoryPainter::LevelHistoryPainter(QQuickItem *parent)
    : LevelPainter(parent)
{}

void LevelHistoryPainter::setHistory(const QList<qreal> &history)
{
    // A new list object repaints even when equal: the owner hands one over
    // only when it changed.
    m_history = history;
    emit historyChanged();
    update();
}

void LevelHistoryPainter::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(color(), 2.0);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->drawLines(LevelHistoryGeometry::lines(m_history, level(), size()));
}
