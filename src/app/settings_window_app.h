#pragma once

#include "shared/registry/registry.h"
#include "shared/theme/theme_view_model.h"

#include <QObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>

#include <memory>
#include <optional>

// The settings window's application: a second top-level window with its own
// registry over its own preferences store. It shares nothing in memory with
// the main window; changes reach the main window over the inter-window channel.
class SettingsWindowApp : public QObject {
    Q_OBJECT

public:
    SettingsWindowApp(int windowId, std::optional<QString> initialTab, std::shared_ptr<QSettings> preferences,
                      DesktopAppearance &desktop, QObject *parent = nullptr);
    ~SettingsWindowApp() override;

    // Loads and shows the window; false (logged) when it cannot be built.
    bool start();

    int windowId() const { return m_windowId; }
    const std::optional<QString> &initialTab() const { return m_initialTab; }
    QQuickWindow *window() const { return m_window; }
    Registry &registry() { return *m_registry; }

signals:
    void closed();

private:
    int m_windowId;
    std::optional<QString> m_initialTab;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    DesktopAppearance &m_desktop;
    std::unique_ptr<ThemeViewModel> m_theme;
    QQuickWindow *m_window = nullptr;
};
