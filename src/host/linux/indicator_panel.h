#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QTimer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

class QQmlEngine;

// The floating recording indicator itself: a small frameless panel at the top
// centre of the screen, above other windows, that never takes the focus.
// While recording it shows the time since it appeared, the most recent input
// levels as bars and the hotkey that stops the dictation; after the stop it
// reads transcribing with the time since the stop until hidden; a short
// message hides it by itself. A click on it is reported.
// The window is built from QML on first show; its title names the phase.
class IndicatorPanel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(IndicatorPanelModel)
    QML_UNCREATABLE("The panel builds its own window")
    Q_PROPERTY(QList<qreal> bars READ bars NOTIFY barsChanged)
    Q_PROPERTY(QString hotkeyText READ hotkeyText NOTIFY hotkeyTextChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedTextChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString messageText READ messageText NOTIFY phaseChanged)
    Q_PROPERTY(QString title READ title NOTIFY phaseChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY phaseChanged)

public:
    enum class Phase { Recording, Transcribing, Message };
    Q_ENUM(Phase)

    // Bars shown, newest on the right.
    static constexpr int barCount = 24;
    // Gap between the panel and the top of the screen's usable area.
    static constexpr int topMargin = 8;
    // How long a message stays before the panel hides by itself.
    static constexpr int messageMs = 2500;
    // How long a notice (what to do about the last dictation) stays.
    static constexpr int noticeMs = 8000;

    explicit IndicatorPanel(QObject *parent = nullptr);
    ~IndicatorPanel() override;

    // False when the window cannot be built (no display) or may not be
    // shown (Wayland). Ends a notice.
    bool showTopCenter();
    // A notice stays up until its time is over.
    void hide();
    bool isVisible() const;
    // The recording ended: the panel, when up, reads transcribing with the
    // time since this call. False when it is not up.
    bool showTranscribing();
    // Shows `message` at the top centre, then hides after messageMs.
    bool showMessage(const QString &message);
    // Like a message, for noticeMs, and hide() leaves it up until its time
    // is over: the user must read it after the dictation has ended.
    bool showNotice(const QString &text);

    // Hotkey text as the application stores it ("option+space").
    void setHotkey(const QString &hotkey);
    // Levels 0 (silence) to 1 (full scale); each becomes the newest bar.
    void addLevels(const QList<double> &levels);

    // Bar height 0 to 1 for a level: quiet speech still shows clearly.
    static qreal barHeight(double level);
    // "0:07", "12:30", "1:02:03".
    static QString formatElapsed(qint64 seconds);

    QList<qreal> bars() const { return m_bars; }
    QString hotkeyText() const { return m_hotkeyText; }
    QString elapsedText() const { return m_elapsedText; }
    Phase phase() const { return m_phase; }
    QString messageText() const { return m_message; }
    // The notice shown, else empty.
    QString notice() const { return m_notice ? m_message : QString(); }
    // "Quillet recording", "Quillet transcribing", "Quillet: <message>".
    QString title() const;
    // Null until first shown.
    QQuickWindow *window() const { return m_window; }

    // From the panel's QML.
    Q_INVOKABLE void click();

signals:
    void clicked();
    void barsChanged();
    void hotkeyTextChanged();
    void elapsedTextChanged();
    void phaseChanged();

private:
    bool _build();
    bool _place();
    void _setPhase(Phase phase, const QString &message = QString());
    void _restartClock();
    bool _showMessage(const QString &message, bool notice);
    void _updateElapsed();

    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QList<qreal> m_bars;
    QString m_hotkeyText;
    QString m_elapsedText = QStringLiteral("0:00");
    QElapsedTimer m_shownFor;
    QTimer m_clock;
    QTimer m_messageTimeout;
    Phase m_phase = Phase::Recording;
    QString m_message;
    bool m_notice = false;
};
