#pragma once

#include "host/linux/host_event_stream.h"

#include "platform/channels/contracts/escape_key_events_channel.h"

#include <QObject>

// The host's side of the escape-key event channel (see
// EscapeKeyEventsChannel): clicks on the floating indicator and Escape
// presses, to whoever in the application listens.
class EscapeKeyEventsHost : public QObject {
    Q_OBJECT

public:
    explicit EscapeKeyEventsHost(QObject *parent = nullptr);
    ~EscapeKeyEventsHost() override;

    void install(ChannelMessenger &messenger);
    void uninstall();

    bool isListened() const { return m_stream.isListened(); }
    // Dropped when nobody listens.
    void send(EscapeKeyEventsChannel::Event event);

private:
    HostEventStream m_stream;
};
