/*
 * Turns SIGTERM and SIGINT into work on the Qt event loop through a socket pair. The handler only
 * writes the signal number as one byte into one end. A QSocketNotifier on the other end wakes
 * _onSignal, which drains the bytes and emits quitRequested on the first request, or exits at once
 * on a repeat. The pair lives at file scope because the handler cannot reach the object. The
 * destructor restores default handling before it closes both ends.
 */
#include "quit_signal_watcher.h"

#include "shared/utils/app_logger.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onUnixSignal(int number)
{
    // A single write() is all the handler does. The byte carries the signal number for the log
    // line, and a failed write is ignored.
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

QuitSignalWatcher::QuitSignalWatcher(QObject *parent)
    : QObject(parent)
{
    // Non-blocking, so the handler never blocks on a full buffer and the drain loop in _onSignal
    // stops once the socket is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        AppLogger::warning(QStringLiteral("Termination signals cannot be watched; they end Quillet at once"));
        return;
    }
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignalWatcher::_onSignal);
    struct sigaction action = {};
    action.sa_handler = onUnixSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls cut into by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    if (!m_notifier)
        return;
    // Default handling is restored before the ends close, so no later signal reaches a handler
    // whose socket is gone.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void QuitSignalWatcher::_onSignal()
{
    char byte = 0;
    // Reads until the socket is empty, so signals that queued up together count as one request;
    // byte keeps the last number read.
    while (::read(signalPipe[0], &byte, 1) == 1) {
    }
    // A repeat after quitRequested was already emitted: the logger is flushed, then _Exit ends the
    // process without running destructors or exit handlers.
    if (m_requested) {
        AppLogger::warning(QStringLiteral("Second termination signal: quitting at once"));
        AppLogger::shutdown();
        std::_Exit(0);
    }
    m_requested = true;
    AppLogger::info(QStringLiteral("Termination signal %1: quitting").arg(int(byte)));
    emit quitRequested();
}
