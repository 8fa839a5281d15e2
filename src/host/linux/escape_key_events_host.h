#pragma once

#include "platform/channels/channel_messenger.h"

#include <QObject>
#include <QPointer>
#include <QString>

// The host's side of the event channel "com.quillet.macos/escape_key_events":
// plain-text events about the floating indicator ("panel_clicked",
// "escape_pressed") to whoever in the application listens.
class EscapeKeyEventsHost : public QObject {
    Q_OBJECT

public:
    static inline const QString channelName = QStringLiteral("com.quillet.macos/escape_key_events");
    static inline const QString panelClicked = QStringLiteral("panel_clicked");
    static inline const QString escapePressed = QStringLiteral("escape_pressed");

    explicit EscapeKeyEventsHost(QObject *parent = nullptr);
    ~EscapeKeyEventsHost() override;

    void install(ChannelMessenger &messenger);
    void uninstall();

    bool isListened() const { return m_sink.isActive(); }
    // Dropped when nobody listens.
    void send(const QString &event);

private:
    QPointer<ChannelMessenger> m_messenger;
    EventSink m_sink;
};
