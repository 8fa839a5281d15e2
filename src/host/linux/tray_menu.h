#pragma once

#include "host/linux/menu_bar_host.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

// The status-bar menu of the Linux desktop: a tray icon with a menu that shows
// what MenuBarHost last heard (status, model, hotkey) and sends the user's
// commands back through it. Needs a QApplication. Without a system tray the
// application runs on: the menu is built all the same and shows up when a
// tray appears.
class TrayMenu : public QObject {
    Q_OBJECT

public:
    struct Entry {
        MenuBarChannel::Command command;
        const char *label;
    };
    // The menu commands, in menu order.
    static constexpr int commandCount = 9;
    static const Entry commands[commandCount];

    explicit TrayMenu(MenuBarHost &menuBar, QObject *parent = nullptr);
    ~TrayMenu() override;

    // "Recording" for "recording", ...; an unknown word shown as it is.
    static QString statusText(const std::optional<QString> &status);
    static QString modelText(const std::optional<bool> &loaded, const std::optional<QString> &modelName);
    static QString hotkeyText(const std::optional<QString> &hotkey,
                              const std::optional<QString> &problem = std::nullopt);

    QMenu &menu() { return *m_menu; }
    QSystemTrayIcon &icon() { return *m_icon; }
    // The action that sends the command of that name, or null.
    QAction *action(const QString &method) const;
    QAction *statusLine() const { return m_status; }
    QAction *modelLine() const { return m_model; }
    QAction *hotkeyLine() const { return m_hotkey; }
    // Shown only while the hotkey is not active.
    QAction *chooseHotkeyAction() const { return m_chooseHotkey; }

private:
    void _build();
    void _refresh();

    MenuBarHost &m_menuBar;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QAction *m_status = nullptr;
    QAction *m_model = nullptr;
    QAction *m_hotkey = nullptr;
    QAction *m_chooseHotkey = nullptr;
    QString m_iconStatus;
};
