/*
 * Drives the host's floating indicator panel through method calls and turns the host's event
 * strings into the clicked signal. Every public call goes through _invoke, which treats anything
 * but a boolean true reply as false and logs platform errors. The show and hide wrappers keep
 * m_visible as the local record of whether the panel is up. The event subscription made at
 * construction lasts until dispose, which the destructor also runs; events that arrive after
 * dispose are dropped.
 */
#include "floating_indicator_macos.h"

#include "shared/utils/app_logger.h"

using EscapeKeyEventsChannel::Event;
using FloatingIndicatorChannel::Method;

FloatingIndicatorMacOS::FloatingIndicatorMacOS(ChannelMessenger &messenger, QObject *parent)
    : FloatingIndicator(parent)
    , m_channel(QString::fromLatin1(channelName), messenger)
{
    // The EventChannel itself is local; only the subscription it returns is kept, in m_events, and
    // that is what dispose cancels.
    EventChannel events(QString::fromLatin1(eventChannelName), messenger);
    m_events = events.receiveBroadcastStream(
        this, [this](const QVariant &event) { _onEvent(event); },
        [](const PlatformException &error) {
            AppLogger::warning(QStringLiteral("FloatingIndicator: event channel error"), error);
        });
}

FloatingIndicatorMacOS::~FloatingIndicatorMacOS()
{
    dispose();
}

void FloatingIndicatorMacOS::dispose()
{
    // Makes a second call a no-op, so an explicit dispose followed by the destructor cancels the
    // subscription only once.
    if (m_disposed)
        return;
    m_disposed = true;
    m_events.cancel();
}

void FloatingIndicatorMacOS::_onEvent(const QVariant &event)
{
    // Only string events can name a known event; other types and unknown names are ignored without
    // a log line.
    if (m_disposed || event.metaType().id() != QMetaType::QString)
        return;
    const std::optional<Event> known = ChannelContract::fromWire<Event>(event.toString());
    if (!known)
        return;
    switch (*known) {
    case Event::panelClicked:
        AppLogger::info(QStringLiteral("FloatingIndicator: panel clicked"));
        emit clicked();
        break;
    // Escape is only logged here; it neither hides the panel nor emits a signal.
    case Event::escapePressed:
        AppLogger::info(QStringLiteral("FloatingIndicator: escape pressed"));
        break;
    }
}

QCoro::Task<bool> FloatingIndicatorMacOS::_invoke(Method method, QVariant arguments, bool quietWhenNotVisible)
{
    try {
        // Built in its own statement: g++ 12 mishandles temporaries inside co_await.
        QCoro::Task<QVariant> calling = m_channel.invoke(method, arguments);
        const QVariant reply = co_await calling;
        // A reply of any other type, for example an integer 1 or no value at all, gives false.
        co_return reply.metaType().id() == QMetaType::Bool &&reply.toBool();
    } catch (const PlatformException &error) {
        // Only updateVolume passes quietWhenNotVisible, so a "not visible" error from a hidden
        // panel goes unlogged there; every other platform error is still logged.
        if (!(quietWhenNotVisible && FloatingIndicatorChannel::isNotVisible(error)))
            AppLogger::warning(
                QStringLiteral("FloatingIndicator: %1 failed").arg(ChannelContract::wireName(method)), error);
    }
    co_return false;
}

QCoro::Task<bool> FloatingIndicatorMacOS::showTopCenter()
{
    QCoro::Task<bool> showing = _invoke(Method::showTopCenter, QVariant());
    const bool shown = co_await showing;
    m_visible = shown;
    AppLogger::info(QStringLiteral("FloatingIndicator shown at top center: ") +
                    (shown ? QStringLiteral("true") : QStringLiteral("false")));
    co_return shown;
}

QCoro::Task<bool> FloatingIndicatorMacOS::hide()
{
    QCoro::Task<bool> hiding = _invoke(Method::hide, QVariant());
    const bool hidden = co_await hiding;
    // Marked hidden even when the host call failed, so after any hide isVisible reports false.
    m_visible = false;
    co_return hidden;
}

QCoro::Task<bool> FloatingIndicatorMacOS::setHotkey(QString hotkey)
{
    const QVariant arguments = FloatingIndicatorChannel::SetHotkeyArgs{hotkey}.toVariant();
    QCoro::Task<bool> setting = _invoke(Method::setHotkey, arguments);
    const bool done = co_await setting;
    AppLogger::info(QStringLiteral("FloatingIndicator hotkey set to: ") + hotkey);
    co_return done;
}

QCoro::Task<bool> FloatingIndicatorMacOS::updateVolume(QList<double> levels)
{
    // Returns _invoke's task directly, so a volume update never changes m_visible.
    return _invoke(Method::updateVolume, FloatingIndicatorChannel::VolumeArgs{levels}.toVariant(), true);
}

QCoro::Task<bool> FloatingIndicatorMacOS::showTranscribing()
{
    QCoro::Task<bool> switching = _invoke(Method::showTranscribing, QVariant());
    const bool shown = co_await switching;
    m_visible = shown;
    co_return shown;
}

QCoro::Task<bool> FloatingIndicatorMacOS::showMessage(QString message)
{
    const QVariant arguments = FloatingIndicatorChannel::MessageArgs{message}.toVariant();
    QCoro::Task<bool> showing = _invoke(Method::showMessage, arguments);
    const bool shown = co_await showing;
    m_visible = false;
    AppLogger::info(QStringLiteral("FloatingIndicator message shown: ") + message);
    co_return shown;
}
