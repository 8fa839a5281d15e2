#pragma once

#include "host/linux/host_event_stream.h"
#include "platform/channels/channel_messenger.h"

#include <QObject>
#include <QPointer>

// One channel of the host: installs its handler on a messenger, removes it
// again on uninstall or destruction, and answers "no handler" once it is gone.
// An event channel that belongs to it comes and goes with it.
class HostChannel : public QObject {
    Q_OBJECT

public:
    HostChannel(QString channelName, QObject *parent = nullptr);
    ~HostChannel() override;

    void install(ChannelMessenger &messenger);
    void uninstall();
    const QString &channel() const { return m_channel; }

protected:
    virtual QCoro::Task<QVariant> handleCall(MethodCall call) = 0;
    // The stream is ended when the channel is uninstalled.
    void setEventStream(HostEventStream *events) { m_events = events; }
    // The messenger installed on, or null.
    ChannelMessenger *messenger() const { return m_messenger.data(); }

private:
    QString m_channel;
    QPointer<ChannelMessenger> m_messenger;
    QPointer<HostEventStream> m_events;
};
