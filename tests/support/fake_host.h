#pragma once

#include "platform/channels/channel_messenger.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>

// A scripted native host for tests. Each channel that has at least one
// script gets a handler on the messenger: scripted methods answer as told,
// other methods of that channel answer none. Channels without scripts get
// no handler, so the "no handler" path stays reachable. Every call the
// handlers receive is recorded in order.
class FakeHost : public QObject {
    Q_OBJECT

public:
    struct Call {
        QString channel;
        QString method;
        QVariant arguments;
    };

    explicit FakeHost(ChannelMessenger &messenger, QObject *parent = nullptr);
    // Removes every handler it registered.
    ~FakeHost() override;

    void answer(const QString &channel, const QString &method, const QVariant &value);
    // Answers computed from the arguments; a thrown exception is the reply.
    void respond(const QString &channel, const QString &method,
                 std::function<QVariant(const QVariant &)> reply);
    void fail(const QString &channel, const QString &method, const QString &code, const QString &message);
    // Every answer waits this long first (0 = next turn of the event loop).
    void setDelay(std::chrono::milliseconds delay) { m_delay = delay; }

    const QList<Call> &calls() const { return m_calls; }
    QList<Call> callsTo(const QString &channel, const QString &method = {}) const;
    void clearCalls() { m_calls.clear(); }

    // Registers a stream handler for `channel`; the application can then
    // listen. emitEvent/emitError/endStream return false when nobody listens.
    void provideStream(const QString &channel);
    bool isListening(const QString &channel) const;
    int listenCount(const QString &channel) const { return m_listenCounts.value(channel); }
    int cancelCount(const QString &channel) const { return m_cancelCounts.value(channel); }
    bool emitEvent(const QString &channel, const QVariant &value);
    bool emitError(const QString &channel, const QString &code, const QString &message);
    bool endStream(const QString &channel);

    // A host -> application call, as the real host would make it.
    QCoro::Task<QVariant> callApp(const QString &channel, const QString &method,
                                  const QVariant &arguments = {});

signals:
    void callReceived(const QString &channel, const QString &method);

private:
    using Reply = std::function<QVariant(const QVariant &)>;

    void _script(const QString &channel, const QString &method, Reply reply);
    QCoro::Task<QVariant> _handle(QString channel, MethodCall call);

    QPointer<ChannelMessenger> m_messenger;
    QHash<QString, QHash<QString, Reply>> m_scripts;
    QSet<QString> m_streams;
    QHash<QString, EventSink> m_sinks;
    QHash<QString, int> m_listenCounts;
    QHash<QString, int> m_cancelCounts;
    QList<Call> m_calls;
    std::optional<std::chrono::milliseconds> m_delay;
};
