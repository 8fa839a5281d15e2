#include "quillet_app.h"

#include "app/dictation_sounds.h"
#include "features/recording/providers/expanded_view_provider.h"
#include "shared/providers/app_providers.h"
#include "shared/providers/window_providers.h"

QuilletApp::QuilletApp(WindowControl &windowControl, std::shared_ptr<QSettings> preferences,
                       DesktopService &desktop, QObject *parent)
    : QObject(parent)
    , m_registry(std::make_unique<Registry>(
          std::vector<Override>{overrideWithValue(sharedPreferencesProvider, std::move(preferences)),
                                overrideWithValue(mainWindowControlProvider, &windowControl)}))
    , m_state(std::make_unique<QuilletAppState>(*m_registry, windowControl, InterWindowChannel::messenger()))
{
    m_theme = std::make_unique<ThemeViewModel>(*m_registry, desktop.appearance());
    m_initialization = std::make_unique<InitializationViewModel>(*m_registry);
    m_unfinished = std::make_unique<UnfinishedDictations>(*m_registry);
    m_restartPrompt = std::make_unique<RestartPromptViewModel>(*m_registry);
    m_state->setRestartPrompt(m_restartPrompt.get());
    m_desktopSupport = std::make_unique<DesktopSupport>(desktop);
    connect(m_state.get(), &QuilletAppState::settingsPanelRequested, this, &QuilletApp::showSettingsPanel);
    m_about = std::make_unique<AboutPageViewModel>(*m_registry);
    m_state->setAbout(m_about.get());
}

QVariantMap QuilletApp::windowProperties()
{
    return {{QStringLiteral("app"), QVariant::fromValue(this)},
            {QStringLiteral("initialization"), QVariant::fromValue(m_initialization.get())},
            {QStringLiteral("theme"), QVariant::fromValue(m_theme.get())},
            {QStringLiteral("restartPrompt"), QVariant::fromValue(m_restartPrompt.get())},
            {QStringLiteral("desktopSupport"), QVariant::fromValue(m_desktopSupport.get())},
            {QStringLiteral("about"), QVariant::fromValue(m_about.get())}};
}

void QuilletApp::start(QQuickWindow *window)
{
    // Building the start-up state starts the model check and load.
    m_initialization->start();
    connect(m_initialization.get(), &InitializationViewModel::changed, this, &QuilletApp::_showHomePage);
    _showHomePage();
    m_state->listenToInitialization();
    m_state->listenToRecording();
    m_sounds = std::make_unique<DictationSounds>(*m_registry);
    connect(
        window, &QQuickWindow::frameSwapped, m_state.get(), [this] { m_state->setUp(); },
        Qt::SingleShotConnection);
    window->update();
}

void QuilletApp::_showHomePage()
{
    if (m_homePage || m_initialization->screen() != InitializationViewModel::Screen::HomeScreen)
        return;
    // Built once, the first time the home screen shows.
    m_homePage = std::make_unique<HomePageViewModel>(*m_registry, HomePageViewModel::RecordingActions{});
    connect(m_homePage.get(), &HomePageViewModel::settingsPanelRequested, this,
            &QuilletApp::showSettingsPanel);
    m_fileBrowser = std::make_unique<FileBrowserViewModel>(*m_registry);
    emit homePageChanged();
    // The model is ready now: what the last quit left unfinished can be transcribed.
    m_unfinished->start();
}

void QuilletApp::showSettingsPanel()
{
    if (m_settingsPanel)
        return;
    m_settingsPanel = std::make_unique<SettingsPageModels>(*m_registry);
    // The 500 × 165 strip is too small for a page of settings.
    m_registry->read(expandedViewProvider.notifier)->setExpanded();
    emit settingsPanelChanged();
}

void QuilletApp::closeSettingsPanel()
{
    // The panel's items go first; the models on the next turn.
    std::unique_ptr<SettingsPageModels> panel = std::move(m_settingsPanel);
    emit settingsPanelChanged();
    panel.release()->deleteLater();
}

QuilletApp::~QuilletApp()
{
    // The page's items go before the model they show (the window stops
    // showing a page that is gone), and listeners before the registry they
    // listen to.
    std::unique_ptr<HomePageViewModel> page = std::move(m_homePage);
    std::unique_ptr<FileBrowserViewModel> browser = std::move(m_fileBrowser);
    emit homePageChanged();
    page.reset();
    browser.reset();
    std::unique_ptr<SettingsPageModels> panel = std::move(m_settingsPanel);
    emit settingsPanelChanged();
    panel.reset();
    m_initialization.reset();
    m_theme.reset();
    m_restartPrompt.reset();
    m_about.reset();
    m_sounds.reset();
    m_unfinished.reset();
    m_state.reset();
    m_registry.reset();
}

void QuilletApp::closeRequested()
{
    m_state->closeMainWindow(); // runs on by itself
}
