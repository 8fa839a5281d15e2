#pragma once

#include "platform/channels/channel_messenger.h"

#include <QObject>
#include <QPointer>

// One channel of the host: installs its handler on a messenger, removes it
// again on uninstall or destruction, and answers "no handler" once it is gone.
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
    // The messenger installed on, or null.
    ChannelMessenger *messenger() const { return m_messenger.data(); }

private:
    QString m_channel;
    QPointer<ChannelMessenger> m_messenger;
};
