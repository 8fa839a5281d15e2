/*
 * Holds the state of one event subscription and lets a delivery through only while the listener is
 * active and, if a context object was given, that object still exists. stop() clears the flag once
 * and may ask the host to cancel. The deliver methods wrap the application's callbacks so their
 * exceptions are logged rather than thrown.
 */
#include "event_listener.h"

#include "shared/utils/app_logger.h"

namespace {

// Catches std and non-std exceptions alike, logs them with the channel and what failed, and never
// rethrows.
template <typename Callback>
void guarded(const QString &channel, const char *what, Callback &&callback)
{
    try {
        callback();
    } catch (const std::exception &error) {
        AppLogger::error(QStringLiteral("Event channel %1: %2 failed").arg(channel, QLatin1String(what)),
                         error);
    } catch (...) {
        AppLogger::error(QStringLiteral("Event channel %1: %2 failed").arg(channel, QLatin1String(what)),
                         "unknown exception");
    }
}

} // namespace

EventListener::EventListener(QString channel, QObject *context, EventCallback onEvent, ErrorCallback onError,
                             DoneCallback onDone)
    : m_channel(std::move(channel))
    , m_context(context)
    , m_hasContext(context != nullptr)
    , m_onEvent(std::move(onEvent))
    , m_onError(std::move(onError))
    , m_onDone(std::move(onDone))
{}

void EventListener::stop(bool notifyHost)
{
    // The atomic exchange lets only the first caller through, so the host's cancel runs at most
    // once, whether stop is reached from the subscription or from deliverEnd.
    if (!m_active.exchange(false, std::memory_order_acq_rel))
        return;
    QObject::disconnect(m_contextWatch);
    if (notifyHost && m_hostCancel)
        guarded(m_channel, "the host's cancel", m_hostCancel);
}

void EventListener::deliverEvent(const QVariant &event)
{
    if (_canDeliver() && m_onEvent)
        guarded(m_channel, "an event handler", [&] { m_onEvent(event); });
}

void EventListener::deliverError(const PlatformException &error)
{
    if (_canDeliver())
        _reportError(error);
}

void EventListener::deliverEnd()
{
    if (!_canDeliver())
        return;
    // The host ended the stream itself, so it is not asked to cancel it.
    stop(false);
    if (m_onDone)
        guarded(m_channel, "the end-of-stream handler", m_onDone);
}

void EventListener::deliverListenFailure(const PlatformException &error)
{
    // Skips the active check so the failure still reaches the application after the listener was
    // stopped; a destroyed context still blocks it.
    if (!m_hasContext || m_context)
        _reportError(error);
}

bool EventListener::_canDeliver() const
{
    return isActive() && (!m_hasContext || m_context);
}

void EventListener::_reportError(const PlatformException &error)
{
    if (m_onError)
        guarded(m_channel, "an error handler", [&] { m_onError(error); });
    else
        AppLogger::warning(QStringLiteral("Event channel %1 reported an error").arg(m_channel), error);
}
