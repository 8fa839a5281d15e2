#include "quillet_app.h"

#include "shared/providers/app_providers.h"
#include "shared/providers/window_providers.h"

QuilletApp::QuilletApp(QQuickWindow *window, WindowControl &windowControl,
                       std::shared_ptr<QSettings> preferences, DesktopService &desktop, QObject *parent)
    : QObject(parent)
    , m_registry(std::make_unique<Registry>(
          std::vector<Override>{overrideWithValue(sharedPreferencesProvider, std::move(preferences)),
                                overrideWithValue(mainWindowControlProvider, &windowControl)}))
    , m_state(std::make_unique<QuilletAppState>(*m_registry, windowControl, InterWindowChannel::messenger()))
{
    m_window = window;
    m_theme = std::make_unique<ThemeViewModel>(*m_registry, desktop.appearance());
    window->setProperty("theme", QVariant::fromValue<QObject *>(m_theme.get()));
    // Building the start-up state starts the model check and load.
    m_initialization = std::make_unique<InitializationViewModel>(*m_registry);
    window->setProperty("initialization", QVariant::fromValue<QObject *>(m_initialization.get()));
    m_restartPrompt = std::make_unique<RestartPromptViewModel>(*m_registry);
    window->setProperty("restartPrompt", QVariant::fromValue<QObject *>(m_restartPrompt.get()));
    m_state->setRestartPrompt(m_restartPrompt.get());
    m_desktopSupport = std::make_unique<DesktopSupport>(desktop);
    window->setProperty("desktopSupport", QVariant::fromValue<QObject *>(m_desktopSupport.get()));
    connect(m_initialization.get(), &InitializationViewModel::changed, this,
            [this, window] { _showHomePage(window); });
    _showHomePage(window);
    m_state->listenToInitialization();
    m_state->listenToRecording();
    connect(
        window, &QQuickWindow::frameSwapped, m_state.get(), [this] { m_state->setUp(); },
        Qt::SingleShotConnection);
    window->update();
}

void QuilletApp::_showHomePage(QQuickWindow *window)
{
    if (m_homePage || m_initialization->screen() != QLatin1String("home"))
        return;
    // Built once, the first time the home screen shows.
    m_homePage = std::make_unique<HomePageViewModel>(*m_registry, HomePageViewModel::RecordingActions{});
    window->setProperty("homePage", QVariant::fromValue<QObject *>(m_homePage.get()));
}

QuilletApp::~QuilletApp()
{
    // The page's items go before the model they show, and listeners before
    // the registry they listen to.
    if (m_window) {
        if (QObject *loader = m_window->findChild<QObject *>(QStringLiteral("homePageLoader")))
            loader->setProperty("active", false);
    }
    m_homePage.reset();
    m_initialization.reset();
    m_theme.reset();
    m_restartPrompt.reset();
    m_state.reset();
    m_registry.reset();
}
