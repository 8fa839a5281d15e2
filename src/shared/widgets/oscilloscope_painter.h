#pragma once

#include "level_painter.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QtQmlIntegration/qqmlintegration.h>

// The geometry of the recording oscilloscope, apart from any window.
namespace OscilloscopeGeometry {

inline constexpr int maxBars = 20;

// One value per bar. No samples: 20 equal bars from the level, so the box
// still breathes with the microphone. Up to 20 samples: one bar each. More:
// 20 buckets of nearly equal size, each bar the largest magnitude in it.
QList<double> barValues(const QList<double> &samples, double level);

// Bars side by side, each 70 % of its slot and centred in it, standing on the
// bottom edge; never lower than 2 % nor higher than 95 % of the height.
QList<QRectF> barRects(const QList<double> &values, QSizeF size);

} // namespace OscilloscopeGeometry

// Bars of the latest audio frame while recording.
class OscilloscopePainter : public LevelPainter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<qreal> samples READ samples WRITE setSamples NOTIFY samplesChanged)

public:
    explicit OscilloscopePainter(QQuickItem *parent = nullptr);

    QList<qreal> samples() const { return m_samples; }
    void setSamples(const QList<qreal> &samples);

    void paint(QPainter *painter) override;

signals:
    void samplesChanged();

protected:
    // Without samples the bars follow the level.
    void levelUpdated() override { _updateBars(); }

private:
    void _updateBars();

    QList<qreal> m_samples;
    QList<double> m_bars;
};
