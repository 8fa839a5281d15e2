#pragma once

#include "platform/channels/channel_messenger.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

// The host's end of one event channel: keeps the sink of the application's
// subscription and sends to it. Events are dropped while nobody listens.
class HostEventStream : public QObject {
    Q_OBJECT

public:
    explicit HostEventStream(QString channelName, QObject *parent = nullptr);
    ~HostEventStream() override;

    void install(ChannelMessenger &messenger);
    // Stops taking subscriptions; the current one gets no more events.
    void uninstall();
    // Tells the current subscriber that nothing more comes.
    void end();

    bool isListened() const { return m_sink.isActive(); }
    void send(const QVariant &event) const;

signals:
    // The application has subscribed.
    void listened();

private:
    QString m_channel;
    QPointer<ChannelMessenger> m_messenger;
    EventSink m_sink;
};
