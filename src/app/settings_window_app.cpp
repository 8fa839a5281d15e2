#include "settings_window_app.h"

#include "app/framework_error_hook.h"
#include "app/inter_window_channel.h"
#include "shared/providers/app_providers.h"

SettingsWindowApp::SettingsWindowApp(int windowId, std::optional<QString> initialTab,
                                     std::shared_ptr<QSettings> preferences, DesktopAppearance &desktop,
                                     QObject *parent)
    : QObject(parent)
    , m_windowId(windowId)
    , m_initialTab(std::move(initialTab))
    , m_registry(std::make_unique<Registry>(std::vector<Override>{
          overrideWithValue(sharedPreferencesProvider, std::move(preferences)),
          overrideWithValue(isSecondaryWindowProvider, true),
          overrideWithValue<std::shared_ptr<InterWindowSender>>(
              interWindowSenderProvider,
              std::make_shared<ChannelInterWindowSender>(InterWindowChannel::messenger()))}))
    , m_desktop(desktop)
{}

SettingsWindowApp::~SettingsWindowApp()
{
    m_engine.reset();
    m_theme.reset();
    m_registry.reset();
}

bool SettingsWindowApp::start()
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    FrameworkErrorHook::attach(*m_engine);
    m_theme = std::make_unique<ThemeViewModel>(*m_registry, m_desktop);
    m_engine->setInitialProperties({{QStringLiteral("initialTab"), m_initialTab.value_or(QString())},
                                    {QStringLiteral("theme"), QVariant::fromValue(m_theme.get())}});
    m_engine->load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Quillet/App/SettingsWindow.qml")));
    if (m_engine->rootObjects().isEmpty())
        return false;
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    if (!m_window)
        return false;
    connect(m_window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            emit closed();
    });
    m_window->show();
    return true;
}
