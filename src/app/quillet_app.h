#pragma once

#include "app/quillet_app_state.h"
#include "app/unfinished_dictations.h"
#include "features/initialization/controllers/initialization_view_model.h"
#include "features/recording/controllers/file_browser_view_model.h"
#include "features/recording/controllers/home_page_view_model.h"
#include "features/settings/controllers/about_page_view_model.h"
#include "features/settings/controllers/settings_page_models.h"
#include "features/workflow/controllers/desktop_support.h"
#include "features/workflow/controllers/restart_prompt_view_model.h"
#include "shared/registry/registry.h"
#include "shared/theme/theme_view_model.h"

#include <QObject>
#include <QQuickWindow>
#include <QSettings>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

// The main window's application: its registry (with the loaded preferences
// store as the one override), the window's view models and the root state,
// which sets itself up after the window's first frame.
class DictationSounds;

class QuilletApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main entry")
    // Null until the home screen is first shown, and again while the
    // application goes.
    Q_PROPERTY(HomePageViewModel *homePage READ homePage NOTIFY homePageChanged)
    // The settings shown inside the main window when no settings window can
    // be opened; null when not shown.
    Q_PROPERTY(SettingsPageModels *settingsPanel READ settingsPanel NOTIFY settingsPanelChanged)
    // Built with the home page.
    Q_PROPERTY(FileBrowserViewModel *fileBrowser READ fileBrowser NOTIFY homePageChanged)

public:
    // Builds the registry and the view models; nothing starts before start().
    QuilletApp(WindowControl &windowControl, std::shared_ptr<QSettings> preferences, DesktopService &desktop,
               QObject *parent = nullptr);
    ~QuilletApp() override;

    // The main window's required properties.
    QVariantMap windowProperties();

    // Once the window is prepared: starts the start-up sequence and sets up
    // after the window's first frame.
    void start(QQuickWindow *window);

    // The window's close button (the window itself stays open: see
    // QuilletAppState::closeMainWindow).
    Q_INVOKABLE void closeRequested();

    Registry &registry() { return *m_registry; }
    QuilletAppState &state() { return *m_state; }
    HomePageViewModel *homePage() const { return m_homePage.get(); }
    SettingsPageModels *settingsPanel() const { return m_settingsPanel.get(); }
    void showSettingsPanel();
    // Going back from the panel.
    Q_INVOKABLE void closeSettingsPanel();
    FileBrowserViewModel *fileBrowser() const { return m_fileBrowser.get(); }

signals:
    void homePageChanged();
    void settingsPanelChanged();

private:
    void _showHomePage();

    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<QuilletAppState> m_state;
    std::unique_ptr<InitializationViewModel> m_initialization;
    std::unique_ptr<ThemeViewModel> m_theme;
    std::unique_ptr<RestartPromptViewModel> m_restartPrompt;
    std::unique_ptr<DesktopSupport> m_desktopSupport;
    std::unique_ptr<HomePageViewModel> m_homePage;
    std::unique_ptr<SettingsPageModels> m_settingsPanel;
    std::unique_ptr<AboutPageViewModel> m_about;
    std::unique_ptr<FileBrowserViewModel> m_fileBrowser;
    std::unique_ptr<DictationSounds> m_sounds;
    std::unique_ptr<UnfinishedDictations> m_unfinished;
};
