#include "app_entry.h"

#include "app/framework_error_hook.h"
#include "app/main_window_preparation.h"
#include "app/provider_initializer.h"
#include "app/secondary_window_arguments.h"
#include "platform/macos/desktop_service_macos.h"
#include "platform/macos/multi_window.h"
#include "shared/providers/app_providers.h"
#include "shared/utils/app_logger.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdlib>

namespace {

// How long a quit may take before the process ends regardless: the wait
// for dictations to land, then the recording's and the recogniser's end.
constexpr std::chrono::milliseconds quitDeadline =
    QuilletAppState::quitGrace + std::chrono::milliseconds(1500);

} // namespace

AppEntry::AppEntry()
    : m_desktop(std::make_unique<DesktopServiceMacOS>(ChannelMessenger::instance()))
{
    MultiWindow::instance().setEntry([this](QStringList arguments) -> QCoro::Task<> {
        co_await runSecondaryWindow(std::move(arguments));
    });
}

AppEntry::~AppEntry()
{
    MultiWindow::instance().setEntry(nullptr);
    m_settingsWindows.clear();
    m_app.reset();
    m_mainWindowControl.reset();
    m_mainEngine.reset();
}

QCoro::Task<> AppEntry::start(QStringList arguments)
{
    if (isSecondaryWindowLaunch(arguments))
        co_await runSecondaryWindow(std::move(arguments));
    else
        co_await runMain();
}

QCoro::Task<> AppEntry::runMain()
{
    FrameworkErrorHook::install();
    ProviderInitializer::initialize();

    m_mainEngine = std::make_unique<QQmlApplicationEngine>();
    FrameworkErrorHook::attach(*m_mainEngine);
    m_mainWindowControl = std::make_unique<QuickWindowControl>(nullptr);
    // The window is built with its view models; the application starts once
    // the window is prepared.
    m_app = std::make_unique<QuilletApp>(*m_mainWindowControl, loadPreferences(), *m_desktop);
    m_app->state().setOnQuitStarted([] {
        // The recording is finalised and the recognition told to end well
        // within this; a recogniser still inside its encoder pass is not
        // waited for (a logout does not wait for us), nor are the workers:
        // their dictations are listed for the next start.
        QTimer::singleShot(quitDeadline, qApp, [] {
            AppLogger::warning(QStringLiteral("Quitting took too long: ending now"));
            AppLogger::shutdown();
            std::_Exit(0);
        });
    });
    m_mainEngine->setInitialProperties(m_app->windowProperties());
    m_mainEngine->load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Quillet/App/Main.qml")));
    auto *window = m_mainEngine->rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow *>(m_mainEngine->rootObjects().constFirst());
    if (!window) {
        AppLogger::fatal(QStringLiteral("The main window could not be built"));
        QCoreApplication::exit(1);
        co_return;
    }
    emit mainWindowCreated(window);
    m_mainWindowControl->setWindow(window);
    co_await prepareMainWindow(*m_mainWindowControl);

    m_app->start(window);
    m_mainStarted = true;
    emit mainAppStarted();
}

QCoro::Task<> AppEntry::runSecondaryWindow(QStringList arguments)
{
    try {
        AppLogger::init(); // a fresh logger on the same file
    } catch (const std::exception &error) {
        AppLogger::error(QStringLiteral("The log could not be opened for the secondary window"), error);
        co_return;
    }
    const SecondaryWindowArguments parsed = parseSecondaryWindowArguments(arguments);
    AppLogger::info(QStringLiteral("Starting secondary window: type=%1, id=%2")
                        .arg(parsed.argumentString)
                        .arg(parsed.windowId));
    if (parsed.type != QLatin1String("settings")) {
        AppLogger::warning(QStringLiteral("Unknown secondary window type: ") + parsed.argumentString);
        co_return;
    }
    ProviderInitializer::initialize();
    auto app = std::make_unique<SettingsWindowApp>(parsed.windowId, parsed.initialTab, loadPreferences(),
                                                   m_desktop->appearance());
    if (!app->start()) {
        AppLogger::error(QStringLiteral("The settings window could not be built"));
        co_return;
    }
    SettingsWindowApp *raw = app.get();
    MultiWindow::instance().registerWindow(parsed.windowId, parsed.argumentString, raw->window());
    connect(raw, &SettingsWindowApp::closed, this, [this, raw] {
        // Released on the next turn: the window's own signal is still running.
        QMetaObject::invokeMethod(
            this,
            [this, raw] {
                std::erase_if(m_settingsWindows, [raw](const auto &window) { return window.get() == raw; });
            },
            Qt::QueuedConnection);
    });
    m_settingsWindows.push_back(std::move(app));
}

void AppEntry::requestQuit()
{
    if (m_quitting)
        return;
    if (!mainApp()) {
        QCoreApplication::quit();
        return;
    }
    m_quitting.emplace(mainApp()->state().requestQuit());
}
