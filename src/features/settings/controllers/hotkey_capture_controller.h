#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// The logic of the hotkey capture control: turns the key events of one
// capture into a hotkey text of the shared grammar ("cmd+shift+d"). The QML
// control (HotkeySettingWidget) forwards its key events and focus changes
// here and shows the texts this publishes; whoever owns the control stores
// the captured hotkey (hotkeyCaptured) and shows the notices.
class HotkeyCaptureController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the control's owner")
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(QString hotkey READ hotkey WRITE setHotkey NOTIFY changed)
    Q_PROPERTY(QString hotkeyDisplay READ hotkeyDisplay NOTIFY changed)
    Q_PROPERTY(QString capturedDisplay READ capturedDisplay NOTIFY changed)
    Q_PROPERTY(QString helpText READ helpText NOTIFY changed)

public:
    enum class State { Idle, Capturing };
    Q_ENUM(State)

    explicit HotkeyCaptureController(QObject *parent = nullptr);

    State state() const { return m_capturing ? State::Capturing : State::Idle; }
    bool capturing() const { return m_capturing; }
    // The hotkey currently in force (the settings' hotkey), shown while idle.
    const QString &hotkey() const { return m_hotkey; }
    void setHotkey(const QString &hotkey);
    QString hotkeyDisplay() const;
    // While capturing: "Press keys...", or the held modifiers' symbols and the
    // main key (or "...").
    QString capturedDisplay() const;
    QString helpText() const;

    Q_INVOKABLE void startCapture();
    Q_INVOKABLE void cancel();
    // Qt key codes. Return true when the event was consumed (always while
    // capturing).
    Q_INVOKABLE bool keyPressed(int key, const QString &text, bool autoRepeat = false);
    Q_INVOKABLE bool keyReleased(int key);
    Q_INVOKABLE void focusLost();

    // The grammar's name of a modifier key ("cmd", "ctrl", "option",
    // "shift"), or none.
    static std::optional<QString> modifierName(int key);
    // The grammar's name of a main key ("a", "5", "f3", "space", "return",
    // "tab", "delete"), or none for keys a hotkey cannot use.
    static std::optional<QString> keyName(int key, const QString &text);

signals:
    void changed();
    // A complete combination, e.g. "cmd+shift+d"; the control is idle again.
    void hotkeyCaptured(const QString &hotkey);
    // A transient message for the user; errors are shown red.
    void notice(const QString &message, bool isError);

private:
    void _finish(const QString &mainKey);
    void _reset(bool capturing);

    bool m_capturing = false;
    QString m_hotkey;
    QStringList m_heldModifiers; // in the order pressed
    std::optional<QString> m_mainKey;
};
