#include "app/app_entry.h"
#include "app/cli/command_line.h"
#include "app/cli/window_arguments.h"
#include "app/external_control.h"
#include "app/graphical_session_guard.h"
#include "app/quit_signal_watcher.h"
#include "app/secondary_window_arguments.h"
#include "host/linux/control_bus_client.h"
#include "host/linux/control_bus_service.h"
#include "host/linux/linux_host.h"
#include "platform/channels/channel_messenger.h"
#include "shared/utils/app_config.h"
#include "shared/utils/app_logger.h"

#include <QApplication>
#include <QQuickStyle>
#include <QTimer>

#include <cstdio>
#include <optional>

int main(int argc, char *argv[])
{
    // `quillet transcribe ...` and the like: no window, no display needed.
    if (CommandLine::isCommand(argc, argv))
        return CommandLine::run(argc, argv);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (const auto unknown = WindowArguments::firstUnknown(arguments)) {
        std::fputs(qPrintable(CommandLine::usageError(*unknown)), stderr);
        return 2;
    }

    // Qt's shader cache would be a folder made with the umask's mode, outside
    // Quillet's private ones; compiling the few shaders at start costs little.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    // QApplication rather than QGuiApplication: the tray menu needs widgets.
    std::optional<GraphicalSessionGuard> noDisplay(std::in_place);
    QApplication app(argc, argv);
    noDisplay.reset();
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillet"));
    QApplication::setDesktopFileName(QStringLiteral("quillet"));

    AppConfig::instance().setEnvironment(Environment::production);
    try {
        AppLogger::init();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "Quillet cannot open its log: %s\n", error.what());
        return 1;
    }
    QQuickStyle::setStyle(QStringLiteral("Material"));

    // One instance per session: a second plain start shows the first one's window.
    ControlBusService control;
    const bool secondaryWindow = isSecondaryWindowLaunch(QCoreApplication::arguments().mid(1));
    if (!secondaryWindow && control.claim() == ControlBusService::Claim::alreadyRunning) {
        const ControlBusClient::Reply shown = ControlBusClient::call(QStringLiteral("Activate"));
        if (shown.outcome == ControlBusClient::Reply::Outcome::answered) {
            AppLogger::info(QStringLiteral("Quillet is already running: its window is shown"));
            AppLogger::shutdown();
            return 0;
        }
        std::fprintf(stderr, "Quillet is already running but does not answer\n");
        AppLogger::shutdown();
        return 1;
    }

    // The native host runs in this process and answers the application's channels.
    LinuxHost host;
    host.install(ChannelMessenger::instance());
    QObject::connect(&control, &ControlBusService::startMayFollow, &host.audio(), &AudioCaptureHost::arm);

    AppEntry entry;
    ExternalControl external(entry, control);
    QuitSignalWatcher termination;
    QObject::connect(&termination, &QuitSignalWatcher::quitRequested, &entry, &AppEntry::requestQuit);
    QObject::connect(&entry, &AppEntry::mainWindowCreated, &host.mainWindow(), &MainWindowHost::setWindow);
    QTimer::singleShot(0, &entry, [&entry] { entry.start(QCoreApplication::arguments().mid(1)); });
    const int status = QApplication::exec();
    AppLogger::shutdown();
    return status;
}
