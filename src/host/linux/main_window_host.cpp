/*
 * Answers the main-window channel's single query from the window handed to setWindow, held through
 * a QPointer so that a destroyed window reads as null.
 */
#include "main_window_host.h"

#include "platform/channels/contracts/main_window_channel.h"

MainWindowHost::MainWindowHost(QObject *parent)
    : HostChannel(MainWindowChannel::name, parent)
{}

MainWindowHost::~MainWindowHost() = default;

void MainWindowHost::setWindow(QWindow *window)
{
    m_window = window;
}

bool MainWindowHost::isVisibleToUser() const
{
    if (!m_window || !m_window->isVisible())
        return false;
    const QWindow::Visibility visibility = m_window->visibility();
    // A minimised window can still report isVisible(), so the visibility state is checked as well.
    if (visibility == QWindow::Hidden || visibility == QWindow::Minimized)
        return false;
    return m_window->isExposed();
}

QCoro::Task<QVariant> MainWindowHost::handleCall(MethodCall call)
{
    using MainWindowChannel::Method;
    switch (ChannelContract::methodOf<Method>(call)) {
    case Method::isVisibleToUser:
        co_return isVisibleToUser();
    }
    throw MissingPluginException(call.method, channel());
}
