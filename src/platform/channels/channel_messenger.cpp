/*
 * Implements ChannelMessenger on top of a single ChannelDeliveryQueue. An invocation encodes its
 * argument, waits for its turn on the queue, looks up the channel's handler only then, and runs it
 * through runHandler, which normalizes exceptions and encodes the result. postAppMethod queues a
 * fire-and-forget call whose task is detached and reported through logFailures. listen replaces
 * any earlier listener on the channel and hands the stream handler an EventSink bound to the same
 * queue. Listen failures are posted to the queue, so onError never runs inside listen itself. The
 * destructor stops live listeners and closes the queue, which fails the calls still waiting.
 */
#include "channel_messenger.h"

#include "channel_delivery_queue.h"
#include "channel_value.h"
#include "event_listener.h"
#include "shared/utils/app_logger.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Called from _invoke's coroutine body, so the AppException reaches the caller through the
// returned task rather than out of invokeHostMethod or invokeAppMethod.
QVariant encodeArgument(const QString &channel, const QString &method, const QVariant &arguments)
{
    std::optional<QVariant> encoded = ChannelValue::encode(arguments);
    if (!encoded) {
        throw AppException(QStringLiteral("Cannot send an argument of kind %1 to method %2 on channel %3")
                               .arg(ChannelValue::unsupportedKind(arguments), method, channel));
    }
    return *encoded;
}

// Runs a handler and brings whatever it gives into the shape the caller sees.
// The handler is held by value so that a lambda's captures outlive its
// coroutine even if the handler is replaced meanwhile.
QCoro::Task<QVariant> runHandler(MethodHandler handler, MethodCall call, QString channel)
{
    QVariant result;
    try {
        result = co_await handler(call);
    } catch (const PlatformException &) {
        // PlatformException and MissingPluginException pass through unchanged so the caller can
        // tell a missing handler from a failure; only other exceptions are rewrapped with code
        // "error".
        throw;
    } catch (const MissingPluginException &) {
        throw;
    } catch (const std::exception &error) {
        throw PlatformException(QStringLiteral("error"), QString::fromUtf8(error.what()));
    } catch (...) {
        throw PlatformException(
            QStringLiteral("error"),
            QStringLiteral("Unknown failure in method %1 on channel %2").arg(call.method, channel));
    }
    // The result is checked only after the handler returns; for example, an answer holding a kind
    // ChannelValue cannot carry becomes "invalid_result" for the caller.
    std::optional<QVariant> encoded = ChannelValue::encode(result);
    if (!encoded) {
        throw PlatformException(
            QStringLiteral("invalid_result"),
            QStringLiteral(
                "Method %1 on channel %2 answered with a value of kind %3, which channels cannot carry")
                .arg(call.method, channel, ChannelValue::unsupportedKind(result)));
    }
    co_return *encoded;
}

// Takes ownership of a detached call's task so its failure is logged instead of lost: a missing
// handler at debug level, anything else as a warning.
QCoro::Task<> logFailures(QCoro::Task<QVariant> task, QString channel, QString method)
{
    try {
        co_await task;
    } catch (const MissingPluginException &error) {
        AppLogger::debug(error.message());
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("Method %1 on channel %2 failed").arg(method, channel), error);
    }
}

} // namespace

ChannelMessenger::ChannelMessenger(QObject *parent)
    : QObject(parent)
    , m_queue(ChannelDeliveryQueue::create(this))
{}

ChannelMessenger::~ChannelMessenger()
{
    // Subscriptions end with the messenger; their hosts are told now rather
    // than whenever the application drops its handles.
    for (const std::weak_ptr<EventListener> &weak : std::as_const(m_listeners)) {
        // Only listeners still alive are stopped; expired weak entries are skipped.
        if (const std::shared_ptr<EventListener> listener = weak.lock())
            listener->stop(true);
    }
    // Closing runs every pending delivery with false: queued events and posted calls are dropped,
    // and waiting invocations throw MissingPluginException.
    m_queue->close();
}

ChannelMessenger &ChannelMessenger::instance()
{
    // Deliberately leaked: host threads may post until the process ends, and
    // destroying it at exit would run callers' continuations after main().
    static ChannelMessenger *const messenger = [] {
        auto *created = new ChannelMessenger;
        const QCoreApplication *app = QCoreApplication::instance();
        // When the first use happens on another thread, the messenger is moved to the
        // application's thread so queued deliveries run there. Without an application object yet,
        // it stays on the creating thread.
        if (app && created->thread() != app->thread())
            created->moveToThread(app->thread());
        return created;
    }();
    return *messenger;
}

QCoro::Task<QVariant> ChannelMessenger::invokeHostMethod(const QString &channel, const QString &method,
                                                         const QVariant &arguments)
{
    // Forwards to a coroutine with by-value parameters, whose copies live in the frame after the
    // caller's references are gone.
    return _invokeHost(channel, method, arguments);
}

QCoro::Task<QVariant> ChannelMessenger::_invokeHost(QString channel, QString method, QVariant arguments)
{
    return _invoke(m_hostHandlers, std::move(channel), std::move(method), std::move(arguments));
}

QCoro::Task<QVariant> ChannelMessenger::_invoke(const QHash<QString, MethodHandler> &handlers,
                                                QString channel, QString method, QVariant arguments)
{
    // The argument is encoded before waiting, so a refused kind fails without taking a turn.
    MethodCall call{method, encodeArgument(channel, method, arguments)};
    // Waiting for a turn keeps a handler from running inside its caller's own
    // call and keeps calls in the order they were made. A call from a host
    // thread runs on the messenger's thread from here on.
    if (!co_await m_queue->turn())
        throw MissingPluginException(method, channel);
    // The handler is looked up at turn time, so a handler set or removed between the call and its
    // turn is what decides.
    const MethodHandler handler = handlers.value(channel);
    if (!handler)
        throw MissingPluginException(method, channel);
    co_return co_await runHandler(handler, std::move(call), channel);
}

void ChannelMessenger::setHostMethodHandler(const QString &channel, MethodHandler handler)
{
    if (handler)
        m_hostHandlers.insert(channel, std::move(handler));
    else
        m_hostHandlers.remove(channel);
}

bool ChannelMessenger::hasHostMethodHandler(const QString &channel) const
{
    return m_hostHandlers.contains(channel);
}

QCoro::Task<QVariant> ChannelMessenger::invokeAppMethod(const QString &channel, const QString &method,
                                                        const QVariant &arguments)
{
    return _invokeApp(channel, method, arguments);
}

QCoro::Task<QVariant> ChannelMessenger::_invokeApp(QString channel, QString method, QVariant arguments)
{
    return _invoke(m_appHandlers, std::move(channel), std::move(method), std::move(arguments));
}

void ChannelMessenger::postAppMethod(const QString &channel, const QString &method, const QVariant &arguments)
{
    // Refused arguments are only logged here, since no task exists to carry the failure.
    std::optional<QVariant> encoded = ChannelValue::encode(arguments);
    if (!encoded) {
        AppLogger::warning(QStringLiteral("Cannot send an argument of kind %1 to method %2 on channel %3")
                               .arg(ChannelValue::unsupportedKind(arguments), method, channel));
        return;
    }
    // The messenger is alive whenever the delivery is told it is its turn.
    m_queue->post([this, channel, call = MethodCall{method, std::move(*encoded)}](bool delivered) {
        // False means the queue closed before this turn, and the call is dropped.
        if (delivered)
            _startAppCall(channel, call);
    });
}

QCoro::Task<> ChannelMessenger::deliverPending()
{
    // The queue is FIFO, so this turn comes after everything posted earlier; the turn's value is
    // ignored, so a closed queue completes this too.
    co_await m_queue->turn();
}

void ChannelMessenger::_startAppCall(const QString &channel, const MethodCall &call)
{
    const MethodHandler handler = m_appHandlers.value(channel);
    if (!handler) {
        // Logged rather than thrown, since no caller awaits a posted call.
        AppLogger::debug(MissingPluginException(call.method, channel).message());
        return;
    }
    // Detached: the task's frame frees itself when it finishes.
    logFailures(runHandler(handler, call, channel), channel, call.method);
}

void ChannelMessenger::setAppMethodHandler(const QString &channel, MethodHandler handler)
{
    if (handler)
        m_appHandlers.insert(channel, std::move(handler));
    else
        m_appHandlers.remove(channel);
}

bool ChannelMessenger::hasAppMethodHandler(const QString &channel) const
{
    return m_appHandlers.contains(channel);
}

void ChannelMessenger::setHostStreamHandler(const QString &channel, StreamHandler handler)
{
    if (handler.onListen)
        m_streamHandlers.insert(channel, std::move(handler));
    else
        m_streamHandlers.remove(channel);
}

bool ChannelMessenger::hasHostStreamHandler(const QString &channel) const
{
    return m_streamHandlers.contains(channel);
}

EventSubscription ChannelMessenger::listen(const QString &channel, QObject *context,
                                           std::function<void(const QVariant &)> onEvent,
                                           std::function<void(const PlatformException &)> onError,
                                           std::function<void()> onDone)
{
    // Only one listener is kept per channel, so the previous live one is stopped before the new
    // one replaces its map entry.
    if (const std::shared_ptr<EventListener> previous = m_listeners.value(channel).lock())
        previous->stop(true);

    auto listener = std::make_shared<EventListener>(channel, context, std::move(onEvent), std::move(onError),
                                                    std::move(onDone));
    // Stops the listener first, then posts the failure so onError runs in a later turn rather than
    // inside listen. If the queue is already closed, the failure is never delivered.
    const auto failListen = [&](const PlatformException &error) {
        listener->stop(false);
        m_queue->post([listener, error](bool delivered) {
            if (delivered)
                listener->deliverListenFailure(error);
        });
    };

    const StreamHandler handler = m_streamHandlers.value(channel);
    if (!handler.onListen) {
        failListen(PlatformException(QStringLiteral("no_handler"),
                                     QStringLiteral("No stream handler found on channel %1").arg(channel)));
        return EventSubscription(listener);
    }

    listener->setHostCancel(handler.onCancel);
    if (context) {
        // The connection's context is the messenger, so the watch ends with it, and the weak
        // capture keeps the watch from holding the listener alive.
        listener->setContextWatch(
            connect(context, &QObject::destroyed, this, [weak = std::weak_ptr<EventListener>(listener)] {
                if (const std::shared_ptr<EventListener> alive = weak.lock())
                    alive->stop(true);
            }));
    }
    // Registered before onListen runs, so a later listen or the destructor can find this listener
    // even if the handler fails.
    m_listeners.insert(channel, listener);
    try {
        handler.onListen(EventSink(m_queue, listener));
    } catch (const std::exception &error) {
        // A throwing onListen still returns a subscription; the error reaches the application only
        // through onError.
        failListen(PlatformException(QStringLiteral("error"), QString::fromUtf8(error.what())));
    }
    return EventSubscription(listener);
}
