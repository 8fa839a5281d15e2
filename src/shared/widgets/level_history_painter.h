#pragma once

#include <QColor>
#include <QLineF>
#include <QList>
#include <QQuickPaintedItem>
#include <QSizeF>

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
class LevelHistoryPainter : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QList<qreal> history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(qreal level READ level WRITE setLevel NOTIFY levelChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit LevelHistoryPainter(QQuickItem *parent = nullptr);

    QList<qreal> history() const { return m_history; }
    void setHistory(const QList<qreal> &history);
    qreal level() const { return m_level; }
    void setLevel(qreal level);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

signals:
    void historyChanged();
    void levelChanged();
    void colorChanged();

private:
    QList<qreal> m_history;
    qreal m_level = 0;
    QColor m_color{Qt::black};
};
