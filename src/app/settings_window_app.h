#pragma once

#include "features/settings/controllers/settings_page_models.h"
#include "shared/registry/registry.h"
#include "shared/theme/theme_view_model.h"

#include <QObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QSize>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <optional>

// The settings window's application: a second top-level window with its own
// registry over its own preferences store. It shares nothing in memory with
// the main window; changes reach the main window over the inter-window
// channel. The window shows a spinner until the store is open, then the
// sidebar and the pages.
class SettingsWindowApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the secondary-window entry")
    Q_PROPERTY(bool loading READ loading NOTIFY loaded)
    Q_PROPERTY(QString initialPageName READ initialPageName CONSTANT)
    Q_PROPERTY(ThemeViewModel *theme READ theme CONSTANT)
    // Null while loading.
    Q_PROPERTY(SettingsPageModels *pages READ pages NOTIFY loaded)

public:
    static constexpr QSize minimumSize{700, 500};
    static constexpr QSize defaultSize{1000, 700};

    SettingsWindowApp(int windowId, std::optional<QString> initialTab, std::shared_ptr<QSettings> preferences,
                      DesktopAppearance &desktop, QObject *parent = nullptr);
    ~SettingsWindowApp() override;

    // Loads the window; it sizes and shows itself after its first frame.
    // False (logged) when it cannot be built.
    bool start();

    int windowId() const { return m_windowId; }
    const std::optional<QString> &initialTab() const { return m_initialTab; }
    QString initialPageName() const { return m_initialTab.value_or(QString()); }
    QQuickWindow *window() const { return m_window; }
    Registry &registry() { return *m_registry; }

    bool loading() const { return !m_pages; }
    ThemeViewModel *theme() const { return m_theme.get(); }
    SettingsPageModels *pages() const { return m_pages.get(); }

    // The stored size when both keys hold a size, else none.
    static std::optional<QSize> storedSize(QSettings &preferences);

signals:
    void loaded();
    void closed();

private:
    void _load();
    void _setUpWindow();
    void _storeSize();

    int m_windowId;
    std::optional<QString> m_initialTab;
    std::shared_ptr<QSettings> m_preferences;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    DesktopAppearance &m_desktop;
    std::unique_ptr<ThemeViewModel> m_theme;
    std::unique_ptr<SettingsPageModels> m_pages;
    QQuickWindow *m_window = nullptr;
};
