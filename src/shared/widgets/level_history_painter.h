#pragma once

#include "level_painter.h"

#include <QLineF>
#include <QList>
#include <QSizeF>
#include <QtQmlIntegration/qqmlintegration.h>

// The geometry of the level-history waveform, apart from any window.
namespace LevelHistoryGeometry {

inline constexpr double pitch = 4.0;
// Lines at the right edge that show the current level while the history is
// too short to reach them, so the newest column always responds.
inline constexpr int liveLines = 5;

// Vertical lines on a 4-pixel pitch, the newest entry at the right edge,
// centred on the middle line; silence is a 1-pixel dot.
QList<QLineF> lines(const QList<double> &history, double level, QSizeF size);

} // namespace LevelHistoryGeometry

// The recent levels of the microphone as a scrolling row of lines.
class LevelHistoryPainter : public LevelPainter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<qreal> history READ history WRITE setHistory NOTIFY historyChanged)

public:
    explicit LevelHistoryPainter(QQuickItem *parent = nullptr);

    QList<qreal> history() const { return m_history; }
    void setHistory(const QList<qreal> &history);

    void paint(QPainter *painter) override;

signals:
    void historyChanged();

private:
    QList<qreal> m_history;
};
