#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

// The small panel shown at the top centre of the screen while a dictation
// runs outside the main window: live input levels and the hotkey that stops
// the dictation. Every operation answers whether the host did it; clicks on
// the panel arrive as `clicked`.
class FloatingIndicator : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QCoro::Task<bool> showTopCenter() = 0;
    virtual QCoro::Task<bool> hide() = 0;
    virtual QCoro::Task<bool> setHotkey(QString hotkey) = 0;
    // The workflow sends one level per call.
    virtual QCoro::Task<bool> updateVolume(QList<double> levels) = 0;
    // The recording ended and its text is being made: a panel that is up
    // says so, with the time since, until hidden. False when it is not up.
    virtual QCoro::Task<bool> showTranscribing() = 0;
    // A short message ("No speech detected"); the panel hides by itself after it.
    virtual QCoro::Task<bool> showMessage(QString message) = 0;
    // Follows the last show or hide answer.
    virtual bool isVisible() const = 0;
    // Stops listening to the host; no click is reported afterwards.
    virtual void dispose() = 0;

signals:
    void clicked();
};
