#pragma once

#include "app/quillet_app_state.h"
#include "features/initialization/controllers/initialization_view_model.h"
#include "features/recording/controllers/home_page_view_model.h"
#include "features/workflow/controllers/desktop_support.h"
#include "features/workflow/controllers/restart_prompt_view_model.h"
#include "shared/registry/registry.h"
#include "shared/theme/theme_view_model.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSettings>

#include <memory>

// The main window's application: its registry (with the loaded preferences
// store as the one override) and the root state, which sets itself up after
// the window's first frame.
class QuilletApp : public QObject {
    Q_OBJECT

public:
    QuilletApp(QQuickWindow *window, WindowControl &windowControl, std::shared_ptr<QSettings> preferences,
               DesktopService &desktop, QObject *parent = nullptr);
    ~QuilletApp() override;

    Registry &registry() { return *m_registry; }
    QuilletAppState &state() { return *m_state; }
    // Null until the home screen is first shown.
    HomePageViewModel *homePage() const { return m_homePage.get(); }

private:
    void _showHomePage(QQuickWindow *window);

    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<QuilletAppState> m_state;
    std::unique_ptr<InitializationViewModel> m_initialization;
    std::unique_ptr<ThemeViewModel> m_theme;
    std::unique_ptr<RestartPromptViewModel> m_restartPrompt;
    std::unique_ptr<DesktopSupport> m_desktopSupport;
    std::unique_ptr<HomePageViewModel> m_homePage;
    QPointer<QQuickWindow> m_window;
};
