#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQmlIntegration/qqmlintegration.h>

// What both recording painters draw from: the microphone's level and the
// colour of the strokes (the theme's on-surface colour).
class LevelPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(qreal level READ level WRITE setLevel NOTIFY levelChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit LevelPainter(QQuickItem *parent = nullptr);

    qreal level() const { return m_level; }
    void setLevel(qreal level);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

signals:
    void levelChanged();
    void colorChanged();

protected:
    // A new level arrived; repaints by default.
    virtual void levelUpdated() { update(); }

private:
    qreal m_level = 0;
    QColor m_color{Qt::black};
};
