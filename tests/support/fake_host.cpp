/*
 * Plays the host side of a ChannelMessenger in tests. Scripted replies per channel and method
 * answer the application's calls, and each call is recorded. Streams hand their sinks to the test
 * so it can push events, errors or an end. The first script on a channel registers one handler
 * that looks up the method at call time. The destructor removes every handler it registered so the
 * messenger cannot reach a destroyed host.
 */
#include "fake_host.h"

#include <QCoro/QCoroTimer>

FakeHost::FakeHost(ChannelMessenger &messenger, QObject *parent)
    : QObject(parent)
    , m_messenger(&messenger)
{}

FakeHost::~FakeHost()
{
    if (!m_messenger)
        return;
    for (auto it = m_scripts.cbegin(); it != m_scripts.cend(); ++it)
        m_messenger->setHostMethodHandler(it.key(), nullptr);
    for (const QString &channel : std::as_const(m_streams))
        m_messenger->setHostStreamHandler(channel, {});
}

void FakeHost::answer(const QString &channel, const QString &method, const QVariant &value)
{
    // The same value is returned whatever the arguments.
    _script(channel, method, [value](const QVariant &) { return value; });
}

void FakeHost::respond(const QString &channel, const QString &method,
                       std::function<QVariant(const QVariant &)> reply)
{
    _script(channel, method, std::move(reply));
}

void FakeHost::fail(const QString &channel, const QString &method, const QString &code,
                    const QString &message)
{
    // The thrown PlatformException ends the application's call with this code and message.
    _script(channel, method,
            [code, message](const QVariant &) -> QVariant { throw PlatformException(code, message); });
}

QList<FakeHost::Call> FakeHost::callsTo(const QString &channel, const QString &method) const
{
    QList<Call> matching;
    for (const Call &call : m_calls) {
        // An empty `method` matches every call on the channel, kept in the order received.
        if (call.channel == channel && (method.isEmpty() || call.method == method))
            matching.append(call);
    }
    return matching;
}

void FakeHost::_script(const QString &channel, const QString &method, Reply reply)
{
    const bool firstScript = !m_scripts.contains(channel);
    // A later script for the same method replaces the earlier one.
    m_scripts[channel].insert(method, std::move(reply));
    // Only the first script registers the handler; methods added later are found by _handle's
    // lookup.
    if (firstScript && m_messenger) {
        m_messenger->setHostMethodHandler(
            channel, [this, channel](const MethodCall &call) { return _handle(channel, call); });
    }
}

QCoro::Task<QVariant> FakeHost::_handle(QString channel, MethodCall call)
{
    QPointer<FakeHost> guard(this);
    // Recorded and signalled before any delay, so a test sees the call while its reply is still
    // pending.
    m_calls.append({channel, call.method, call.arguments});
    emit callReceived(channel, call.method);
    if (m_delay) {
        co_await QCoro::sleepFor(*m_delay);
        // A host destroyed during the delay ends the call with "host_gone" instead of touching
        // freed members.
        if (!guard)
            throw PlatformException(QStringLiteral("host_gone"),
                                    QStringLiteral("The fake host was destroyed"));
    }
    // Looked up after the delay, so a script changed meanwhile is the one used; an unscripted
    // method returns a null QVariant.
    const Reply reply = m_scripts.value(channel).value(call.method);
    co_return reply ? reply(call.arguments) : QVariant();
}

void FakeHost::provideStream(const QString &channel)
{
    m_streams.insert(channel);
    if (!m_messenger)
        return;
    // The application may cancel after this host is gone.
    const QPointer<FakeHost> guard(this);
    StreamHandler handler;
    // Each listen replaces the stored sink and counts; each cancel drops the sink and counts.
    handler.onListen = [guard, channel](EventSink sink) {
        if (!guard)
            return;
        guard->m_sinks.insert(channel, sink);
        ++guard->m_listenCounts[channel];
    };
    handler.onCancel = [guard, channel] {
        if (!guard)
            return;
        guard->m_sinks.remove(channel);
        ++guard->m_cancelCounts[channel];
    };
    m_messenger->setHostStreamHandler(channel, std::move(handler));
}

bool FakeHost::isListening(const QString &channel) const
{
    return m_sinks.value(channel).isActive();
}

bool FakeHost::emitEvent(const QString &channel, const QVariant &value)
{
    // Nothing is sent and false is returned while no listener is active; endStream and emitError
    // do the same.
    if (!isListening(channel))
        return false;
    m_sinks.value(channel).success(value);
    return true;
}

bool FakeHost::emitError(const QString &channel, const QString &code, const QString &message)
{
    if (!isListening(channel))
        return false;
    m_sinks.value(channel).error(code, message);
    return true;
}

bool FakeHost::endStream(const QString &channel)
{
    if (!isListening(channel))
        return false;
    m_sinks.value(channel).endOfStream();
    return true;
}

QCoro::Task<QVariant> FakeHost::callApp(const QString &channel, const QString &method,
                                        const QVariant &arguments)
{
    // Without a messenger the call fails at once instead of being forwarded.
    if (!m_messenger)
        throw AppException(QStringLiteral("The fake host's messenger is gone"));
    return m_messenger->invokeAppMethod(channel, method, arguments);
}
