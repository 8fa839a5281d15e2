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
// centre of the screen, above other windows, that never takes the focus. It
// shows the time since it appeared, the most recent input levels as bars and
// the hotkey that stops the dictation; a click on it is reported.
// The window is built from QML on first show.
class IndicatorPanel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(IndicatorPanelModel)
    QML_UNCREATABLE("The panel builds its own window")
    Q_PROPERTY(QList<qreal> bars READ bars NOTIFY barsChanged)
    Q_PROPERTY(QString hotkeyText READ hotkeyText NOTIFY hotkeyTextChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedTextChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)

public:
    // Bars shown, newest on the right.
    static constexpr int barCount = 24;
    // Gap between the panel and the top of the screen's usable area.
    static constexpr int topMargin = 8;

    explicit IndicatorPanel(QObject *parent = nullptr);
    ~IndicatorPanel() override;

    // How long a notice stays up.
    static constexpr int noticeMs = 8000;

    // False when the window cannot be built (no display). Ends a notice.
    bool showTopCenter();
    // A notice stays up until its time is over.
    void hide();
    bool isVisible() const;
    // Shows the panel with `text` in place of the recording display, for
    // noticeMs (what the user must do about the last dictation).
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
    QString notice() const { return m_notice; }
    // Null until first shown.
    QQuickWindow *window() const { return m_window; }

    // From the panel's QML.
    Q_INVOKABLE void click();

signals:
    void clicked();
    void barsChanged();
    void hotkeyTextChanged();
    void elapsedTextChanged();
    void noticeChanged();

private:
    bool _build();
    void _updateElapsed();
    bool _place();
    void _setNotice(const QString &text);

    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QList<qreal> m_bars;
    QString m_hotkeyText;
    QString m_elapsedText = QStringLiteral("0:00");
    QElapsedTimer m_shownFor;
    QTimer m_clock;
    QString m_notice;
    QTimer m_noticeTimer;
};
