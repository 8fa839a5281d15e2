#pragma once

#include "platform_exception.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>

// One application subscription to an event channel, shared by the
// application's EventSubscription, the host's EventSink and the deliveries in
// flight. Host threads only read `active`; everything else is touched on the
// messenger's thread.
class EventListener {
public:
    using EventCallback = std::function<void(const QVariant &)>;
    using ErrorCallback = std::function<void(const PlatformException &)>;
    using DoneCallback = std::function<void()>;

    EventListener(QString channel, QObject *context, EventCallback onEvent, ErrorCallback onError,
                  DoneCallback onDone);

    const QString &channel() const { return m_channel; }
    bool isActive() const { return m_active.load(std::memory_order_acquire); }

    // Set once, before the host is told about the listener.
    void setHostCancel(std::function<void()> onCancel) { m_hostCancel = std::move(onCancel); }
    void setContextWatch(QMetaObject::Connection connection) { m_contextWatch = connection; }

    // Stops delivery for good; tells the host when `notifyHost` and the
    // listener was still active. Idempotent.
    void stop(bool notifyHost);

    // Messenger's thread: each runs only while the listener is active and
    // its context alive. Failures of the application's callbacks are logged,
    // never thrown into the event loop.
    void deliverEvent(const QVariant &event);
    void deliverError(const PlatformException &error);
    void deliverEnd();

    // The error of a listen that never started: delivered even though the
    // listener is no longer active.
    void deliverListenFailure(const PlatformException &error);

private:
    bool _canDeliver() const;
    void _reportError(const PlatformException &error);

    QString m_channel;
    std::atomic<bool> m_active{true};
    QPointer<QObject> m_context;
    bool m_hasContext;
    EventCallback m_onEvent;
    ErrorCallback m_onError;
    DoneCallback m_onDone;
    std::function<void()> m_hostCancel;
    QMetaObject::Connection m_contextWatch;
};
