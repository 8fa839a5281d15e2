/*
 * Keeps the menu state the application sends, answers whether a tray shows the menu, quits the
 * process on terminateNow and posts menu commands back while installed.
 */
#include "menu_bar_host.h"

#include <QCoreApplication>
#include <QTimer>

using namespace MenuBarChannel;

MenuBarHost::MenuBarHost(QObject *parent)
    : HostChannel(MenuBarChannel::name, parent)
{}

MenuBarHost::~MenuBarHost() = default;

void MenuBarHost::sendCommand(Command command)
{
    // messenger() is null when not installed, and the command is then dropped.
    if (ChannelMessenger *target = messenger())
        ChannelContract::post(*target, command);
}

QVariant MenuBarHost::_handle(const MethodCall &call)
{
    switch (ChannelContract::methodOf<Method>(call)) {
    case Method::updateStatus:
        m_state.status = StatusArgs::fromCall(call).text;
        break;
    case Method::updateHotkey: {
        const HotkeyArgs arguments = HotkeyArgs::fromCall(call);
        m_state.hotkey = arguments.text;
        m_state.hotkeyProblem = arguments.problem;
        break;
    }
    case Method::updateModelLoaded: {
        const ModelLoadedArgs arguments = ModelLoadedArgs::fromCall(call);
        m_state.modelLoaded = arguments.loaded;
        m_state.modelName = arguments.modelName;
        break;
    }
    case Method::isTrayShown:
        // Without a query set, the answer is false.
        return m_trayShown && m_trayShown();
    // Returns early, as isTrayShown does, so neither emits stateChanged; only the three update
    // methods reach the emit below.
    case Method::terminateNow:
        emit terminateRequested();
        // Queued so that the caller still receives its answer.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        return {};
    }
    emit stateChanged();
    return {};
}

QCoro::Task<QVariant> MenuBarHost::handleCall(MethodCall call)
{
    co_return _handle(call);
}
