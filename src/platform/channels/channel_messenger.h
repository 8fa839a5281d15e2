#pragma once

#include "event_sink.h"
#include "event_subscription.h"
#include "platform_exception.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class ChannelDeliveryQueue;
class EventListener;

struct MethodCall {
    QString method;
    QVariant arguments;
};

// Answers one call; may suspend. Throwing PlatformException reports that
// error to the caller as it is; any other exception reaches the caller as a
// PlatformException with the code "error" and the exception's text.
using MethodHandler = std::function<QCoro::Task<QVariant>(const MethodCall &)>;

// The in-process message bus between the application and the native host.
// Both sides address each other only by channel name, with method calls in
// either direction and event streams from the host to the application.
//
// Values: none, bool, int, qint64, double, QString, QByteArray, QVariantList
// and QVariantMap, nested (see ChannelValue). An argument of another kind is
// refused with an AppException; a handler's result of another kind reaches
// the caller as PlatformException "invalid_result".
//
// Delivery: every call, in either direction, and every event goes through one
// queue drained on the messenger's thread, so a handler never runs inside the
// caller's own invoke call, and host calls and events arrive one per event
// loop turn in the order the host sent them, whatever thread sent them. A
// handler that suspends does not hold up the next delivery. Every failure,
// including a refused argument, comes through the returned task.
//
// No handler: a method call fails with MissingPluginException; listening
// fails with a PlatformException "no_handler" delivered to onError.
//
// The messenger lives on the thread that created it (the UI thread) and must
// be used there, except for the calls marked "any thread". When it is
// destroyed, calls still waiting for their turn fail with
// MissingPluginException and events still queued are dropped.
class ChannelMessenger : public QObject {
    Q_OBJECT

public:
    explicit ChannelMessenger(QObject *parent = nullptr);
    ~ChannelMessenger() override;

    // The process-wide messenger, on the application's main thread. Never
    // destroyed: host threads may post to it until the process ends.
    static ChannelMessenger &instance();

    // Application -> host.
    QCoro::Task<QVariant> invokeHostMethod(const QString &channel, const QString &method,
                                           const QVariant &arguments = {});
    // A null handler removes the channel's handler.
    void setHostMethodHandler(const QString &channel, MethodHandler handler);
    bool hasHostMethodHandler(const QString &channel) const;

    // Host -> application. Any thread; the returned task completes on the
    // messenger's thread, so only a caller there may await it (other threads
    // drop it, or use postAppMethod).
    QCoro::Task<QVariant> invokeAppMethod(const QString &channel, const QString &method,
                                          const QVariant &arguments = {});
    // Any thread. Fire and forget: a missing handler is logged at debug
    // level, any other failure as a warning.
    void postAppMethod(const QString &channel, const QString &method, const QVariant &arguments = {});
    // The messenger's thread: completes once everything posted before it has
    // been handed to the application, so that a host handler's answer can
    // follow what it posted.
    QCoro::Task<> deliverPending();
    void setAppMethodHandler(const QString &channel, MethodHandler handler);
    bool hasAppMethodHandler(const QString &channel) const;

    // Event channels. An empty handler (no onListen) removes the channel's
    // handler; subscriptions already made keep their sinks.
    void setHostStreamHandler(const QString &channel, StreamHandler handler);
    bool hasHostStreamHandler(const QString &channel) const;

    // Subscribes to the host's stream on `channel`. Events stop when the
    // subscription is cancelled or destroyed, when `context` (optional) is
    // destroyed, or after onDone. A channel has one subscription at a time:
    // listening again cancels the previous one first, as the host keeps one
    // sink per channel.
    EventSubscription listen(const QString &channel, QObject *context,
                             std::function<void(const QVariant &)> onEvent,
                             std::function<void(const PlatformException &)> onError = {},
                             std::function<void()> onDone = {});

private:
    // Parameters by value: the coroutines outlive the caller's arguments.
    QCoro::Task<QVariant> _invokeHost(QString channel, QString method, QVariant arguments);
    QCoro::Task<QVariant> _invokeApp(QString channel, QString method, QVariant arguments);
    QCoro::Task<QVariant> _invoke(const QHash<QString, MethodHandler> &handlers, QString channel,
                                  QString method, QVariant arguments);
    void _startAppCall(const QString &channel, const MethodCall &call);

    std::shared_ptr<ChannelDeliveryQueue> m_queue;
    QHash<QString, MethodHandler> m_hostHandlers;
    QHash<QString, MethodHandler> m_appHandlers;
    QHash<QString, StreamHandler> m_streamHandlers;
    QHash<QString, std::weak_ptr<EventListener>> m_listeners;
};
