/*
 * Turns audio samples into at most 20 bar heights and draws them as bars with rounded tops; with
 * no samples, the bars come from the level alone. barValues reduces the samples to one value per
 * bar, barRects lays those values out in the item's size, and paint fills each outline in the
 * stroke colour. The painter keeps the samples and the bars last computed. A new sample list or a
 * new level recomputes the bars, and a repaint is asked for only when the bars differ.
 */
#include "oscilloscope_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace OscilloscopeGeometry {

QList<double> barValues(const QList<double> &samples, double level)
{
    const qsizetype n = samples.size();
    if (n == 0)
        return QList<double>(maxBars, level * 0.05 + 0.02);
    // Short lists pass through unchanged, signs included; barRects takes their magnitude.
    if (n <= maxBars)
        return samples;
    QList<double> bars;
    bars.reserve(maxBars);
    for (qsizetype i = 0; i < maxBars; ++i) {
        // Integer division spreads the remainder: n = 50 gives buckets 0–2, 2–5, 5–7 and so on, so
        // sizes alternate between 2 and 3 and the last bucket ends at 50.
        const qsizetype begin = i * n / maxBars;
        const qsizetype end = std::min(n, (i + 1) * n / maxBars);
        // Starting from 0 and taking abs keeps every bar non-negative, whatever the sign of the
        // samples.
        double loudest = 0.0;
        for (qsizetype j = begin; j < end; ++j)
            loudest = std::max(loudest, std::abs(samples[j]));
        bars.append(loudest);
    }
    return bars;
}

QList<QRectF> barRects(const QList<double> &values, QSizeF size)
{
    QList<QRectF> rects;
    if (values.isEmpty())
        return rects;
    const double height = size.height();
    const double slot = size.width() / values.size();
    rects.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        const double value = std::clamp(std::abs(values[i]), 0.0, 1.0);
        // Example with height 100: a value of 0.5 gives 47.5; 0.01 gives 0.95, which is raised to
        // the floor of 2; 1 gives the ceiling of 95.
        const double barHeight = std::clamp(value * 0.95 * height, 0.02 * height, 0.95 * height);
        // A margin of 0.15 slot on each side of a bar 0.7 slot wide centres the bar in its slot.
        const double x = i * slot + 0.15 * slot;
        rects.append(QRectF(x, height - barHeight, 0.7 * slot, barHeight));
    }
    return rects;
}

} // namespace OscilloscopeGeometry

OscilloscopePainter::OscilloscopePainter(QQuickItem *parent)
    : LevelPainter(parent)
{
    setClip(true);
    // Starts with the resting bars for level 0, so the first paint has something to draw.
    m_bars = OscilloscopeGeometry::barValues({}, 0.0);
}

void OscilloscopePainter::setSamples(const QList<qreal> &samples)
{
    if (samples == m_samples)
        return;
    m_samples = samples;
    emit samplesChanged();
    _updateBars();
}

void OscilloscopePainter::_updateBars()
{
    // barValues ignores the level once samples are present, so a level change then yields equal
    // bars and no repaint.
    QList<double> bars = OscilloscopeGeometry::barValues(m_samples, level());
    if (bars == m_bars)
        return;
    m_bars = std::move(bars);
    update();
}

void OscilloscopePainter::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color());
    constexpr double radius = 2.0;
    for (const QRectF &bar : OscilloscopeGeometry::barRects(m_bars, size())) {
        // Rounded at the top only: the bars stand on the bottom edge.
        const double r = std::min({radius, bar.width() / 2, bar.height()});
        QPainterPath path;
        path.moveTo(bar.bottomLeft());
        path.lineTo(bar.left(), bar.top() + r);
        path.quadTo(bar.topLeft(), QPointF(bar.left() + r, bar.top()));
        path.lineTo(bar.right() - r, bar.top());
        path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + r));
        path.lineTo(bar.bottomRight());
        path.closeSubpath();
        painter->drawPath(path);
    }
}
