#pragma once

#include <QCoro/QCoroTask>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

// The global hotkey in a Wayland session, through the XDG GlobalShortcuts
// portal (KDE Plasma 5.27+, GNOME 48+, Hyprland): one session with one
// shortcut, the dictation hotkey as its preferred trigger; the desktop may
// show the user a dialog to confirm or change it. A session binds only once,
// so another hotkey opens a new session.
class GlobalShortcutsPortal : public QObject {
    Q_OBJECT

public:
    static constexpr char shortcutId[] = "dictation";

    struct Result {
        bool bound = false;
        QString problem;      // why not, for the user
        bool missing = false; // no such portal in this session
    };

    explicit GlobalShortcutsPortal(QObject *parent = nullptr);
    ~GlobalShortcutsPortal() override;

    QCoro::Task<Result> bind(QString hotkey);
    // Ends the session (and its shortcut); false when there was none.
    bool release();
    bool isBound() const { return !m_session.isEmpty(); }
    QString boundHotkey() const { return m_hotkey; }

    // The trigger in the notation of the GlobalShortcuts portal (XDG shortcut notation):
    // "ctrl+option+space" -> "CTRL+ALT+space", "cmd" -> "LOGO".
    static QString triggerFor(const QString &hotkey);

signals:
    // The registered hotkey text, as bind() got it.
    void pressed(const QString &hotkey);
    void boundChanged();

private slots:
    void _onActivated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp,
                      const QVariantMap &options);

private:
    void _listen();

    bool m_listening = false;
    QString m_session;
    QString m_hotkey;
};
