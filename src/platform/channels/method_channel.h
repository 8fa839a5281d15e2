#pragma once

#include "channel_messenger.h"
#include "contracts/channel_contract.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>

// The application's side of a named method channel: calls to the host, and
// the handler for calls the host makes to the application.
class MethodChannel {
public:
    explicit MethodChannel(QString name, ChannelMessenger &messenger);

    const QString &name() const { return m_name; }

    QCoro::Task<QVariant> invokeMethod(const QString &method, const QVariant &arguments = {}) const;
    // A call by a contract's method (see contracts/channel_contract.h).
    template <ChannelContract::ChannelMethod M>
    QCoro::Task<QVariant> invoke(M method, const QVariant &arguments = {}) const
    {
        Q_ASSERT(ChannelContract::channelName(method) == m_name);
        return invokeMethod(ChannelContract::wireName(method), arguments);
    }
    template <ChannelContract::ChannelMethod M, ChannelContract::Arguments A>
    QCoro::Task<QVariant> invoke(M method, const A &arguments) const
    {
        return invoke(method, arguments.toVariant());
    }
    // A null handler removes it.
    void setMethodCallHandler(MethodHandler handler) const;

private:
    QString m_name;
    ChannelMessenger *m_messenger;
};

// The application's side of a named event channel.
class EventChannel {
public:
    explicit EventChannel(QString name, ChannelMessenger &messenger);

    const QString &name() const { return m_name; }

    EventSubscription receiveBroadcastStream(QObject *context, std::function<void(const QVariant &)> onEvent,
                                             std::function<void(const PlatformException &)> onError = {},
                                             std::function<void()> onDone = {}) const;

private:
    QString m_name;
    ChannelMessenger *m_messenger;
};
