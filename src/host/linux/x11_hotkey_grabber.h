#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

struct xcb_connection_t;

// Global hotkeys on X11: passive key grabs on the root window through Qt's
// connection, one per hotkey text, each grabbed with and without CapsLock and
// NumLock so that those locks do not disable it. Presses arrive through a
// native event filter; holding the key fires once (detectable auto-repeat
// turns the server's release/press pairs into presses we can recognise).
class X11HotkeyGrabber
    : public QObject
    , public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    enum class Outcome { grabbed, invalidHotkey, inUse, unavailable };
    struct Result {
        Outcome outcome;
        QString message; // why it failed, for the user
    };

    explicit X11HotkeyGrabber(QObject *parent = nullptr);
    ~X11HotkeyGrabber() override;

    // Grabbing a hotkey text that is already grabbed succeeds without a new grab.
    Result grab(const QString &hotkey);
    // False when the hotkey was not grabbed.
    bool ungrab(const QString &hotkey);
    void ungrabAll();
    bool isGrabbed(const QString &hotkey) const;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    // The registered text, exactly as grab() got it.
    void pressed(const QString &hotkey);
    // The key of a pressed hotkey went up (once per press).
    void released(const QString &hotkey);

private:
    struct Grab {
        QString hotkey;
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;
        bool down = false;
    };

    void _ensureSetUp();
    std::uint16_t _numLockMask();
    void _ungrabKey(const Grab &grab);
    QList<std::uint16_t> _lockVariants();

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    bool m_setUp = false;
    QList<Grab> m_grabs;
};
