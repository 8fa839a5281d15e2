/*
 * Setters for the level and the stroke colour that skip unchanged values, emit the property's
 * signal and ask for a repaint; a level goes through levelUpdated so a subclass decides how to
 * redraw.
 */
#include "level_painter.h"

LevelPainter::LevelPainter(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void LevelPainter::setLevel(qreal level)
{
    // qFuzzyCompare fails when either side is exactly zero, so both sides are shifted by 1 and
    // levels near zero still compare sensibly.
    if (qFuzzyCompare(level + 1.0, m_level + 1.0))
        return;
    m_level = level;
    emit levelChanged();
    levelUpdated();
}

void LevelPainter::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}
