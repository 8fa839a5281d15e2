/*
 * Builds the settings window over its own registry, whose overrides point the preferences provider
 * at the given store and mark the window as secondary. start() creates the engine and the theme,
 * loads the QML root, then sizes and shows the window. It defers the page models to the next
 * event-loop turn, so loading stays true until loaded is emitted. Hiding the window stores its
 * size and emits closed. The destructor releases engine, pages, theme and registry in that order.
 */
#include "settings_window_app.h"

#include "app/framework_error_hook.h"
#include "shared/providers/app_providers.h"
#include "shared/utils/app_logger.h"

#include <QTimer>

namespace {

// Keys for the last window size, stored as doubles.
constexpr char widthKey[] = "settings_window_width";
constexpr char heightKey[] = "settings_window_height";

} // namespace

SettingsWindowApp::SettingsWindowApp(int windowId, std::optional<QString> initialTab,
                                     std::shared_ptr<QSettings> preferences, DesktopAppearance &desktop,
                                     QObject *parent)
    : QObject(parent)
    , m_windowId(windowId)
    , m_initialTab(std::move(initialTab))
    , m_preferences(preferences)
    , m_registry(std::make_unique<Registry>(
          std::vector<Override>{overrideWithValue(sharedPreferencesProvider, std::move(preferences)),
                                overrideWithValue(isSecondaryWindowProvider, true)}))
    , m_desktop(desktop)
{}

SettingsWindowApp::~SettingsWindowApp()
{
    // The window's items go before the models they show, and the models
    // (which may still tell the main window something) before the registry.
    m_engine.reset();
    m_pages.reset();
    m_theme.reset();
    m_registry.reset();
}

bool SettingsWindowApp::start()
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    FrameworkErrorHook::attach(*m_engine);
    m_theme = std::make_unique<ThemeViewModel>(*m_registry, m_desktop);
    // Set before load so the root object has "app" from its creation on.
    m_engine->setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(this)}});
    m_engine->load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Quillet/App/SettingsWindow.qml")));
    // No root object means the QML failed to load; the caller gets false.
    if (m_engine->rootObjects().isEmpty())
        return false;
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    if (!m_window)
        return false;
    // Hiding counts as closing. The size is saved before closed is emitted, so whoever reacts to
    // closed finds it stored.
    connect(m_window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) {
            _storeSize();
            emit closed();
        }
    });
    // The store is open already: the pages come on the next turn, after the
    // spinner's first frame.
    QTimer::singleShot(0, this, &SettingsWindowApp::_load);
    // Created hidden: it draws no frame before it is shown, so it is sized
    // and shown now.
    _setUpWindow();
    return true;
}

void SettingsWindowApp::_load()
{
    // Until here pages() is null and loading() is true; emitting loaded updates both properties.
    m_pages = std::make_unique<SettingsPageModels>(*m_registry);
    emit loaded();
}

std::optional<QSize> SettingsWindowApp::storedSize(QSettings &preferences)
{
    bool widthOk = false;
    bool heightOk = false;
    // A missing key or a non-number fails the ok flag. Width "1200.6" and height "800" give
    // 1201x800, while a width of 0 gives none.
    const double width = preferences.value(QLatin1String(widthKey)).toDouble(&widthOk);
    const double height = preferences.value(QLatin1String(heightKey)).toDouble(&heightOk);
    if (!widthOk || !heightOk || width <= 0 || height <= 0)
        return std::nullopt;
    return QSize(qRound(width), qRound(height));
}

void SettingsWindowApp::_setUpWindow()
{
    // Only a hidden window is sized, so a visible one keeps the size the user gave it.
    if (!m_window || m_window->isVisible())
        return;
    try {
        m_window->setMinimumSize(minimumSize);
        // sync first, so a size written to the store by another process is read.
        m_preferences->sync();
        const std::optional<QSize> stored = storedSize(*m_preferences);
        if (stored)
            AppLogger::info(
                QStringLiteral("Restored window size: %1x%2").arg(stored->width()).arg(stored->height()));
        // A stored 600x800 becomes 700x800 through the minimum, and no stored size gives 1000x700.
        m_window->resize(stored.value_or(defaultSize).expandedTo(minimumSize));
        m_window->show();
    } catch (const std::exception &error) {
        // The window is still shown on failure, unsized, rather than left hidden.
        AppLogger::error(QStringLiteral("Failed to configure settings window: ") +
                         *LoggedError(error).text());
        m_window->show();
    }
}

void SettingsWindowApp::_storeSize()
{
    // Remembered for the next time the window opens.
    if (!m_window || !m_preferences)
        return;
    // Written as doubles, the form storedSize reads back.
    m_preferences->setValue(QLatin1String(widthKey), double(m_window->width()));
    m_preferences->setValue(QLatin1String(heightKey), double(m_window->height()));
    m_preferences->sync();
}
