/*
 * Tracks the host desktop's support record and colour scheme. The constructor subscribes to change
 * events and asks once for both current values. Replies and events alike update m_support,
 * emitting supportChanged, and the appearance's dark preference. Host failures are only logged,
 * leaving the previous values in place.
 */
#include "desktop_service_macos.h"

#include "shared/utils/app_logger.h"

#include <QPointer>

using DesktopChannel::ColorScheme;
using DesktopChannel::Method;
using DesktopChannel::Support;

DesktopServiceMacOS::DesktopServiceMacOS(ChannelMessenger &messenger, QObject *parent)
    : DesktopService(parent)
    , m_channel(QString::fromLatin1(channelName), messenger)
{
    EventChannel events(QString::fromLatin1(DesktopChannel::eventsName), messenger);
    // The stream is tied to this object. A stream error is logged at debug level only, because it
    // means just that no changes will arrive.
    m_events = events.receiveBroadcastStream(
        this,
        [this](const QVariant &event) {
            if (const std::optional<ColorScheme> scheme = ColorScheme::fromChangeEvent(event))
                m_appearance.setPrefersDark(scheme->prefersDark);
            if (const std::optional<Support> support = Support::fromChangeEvent(event)) {
                m_support = *support;
                emit supportChanged();
            }
        },
        [](const PlatformException &error) {
            AppLogger::debug(QStringLiteral("Desktop: no colour scheme changes: ") + error.message());
        });
    // Both requests are started without being awaited, so each reply is applied whenever it comes
    // back.
    _ask(Method::getDesktopSupport);
    _ask(Method::getColorScheme);
}

DesktopServiceMacOS::~DesktopServiceMacOS() = default;

QCoro::Task<> DesktopServiceMacOS::_ask(Method method)
{
    // Guards against the object being destroyed during the await: _take runs only if the object
    // survived and the host answered.
    const QPointer<DesktopServiceMacOS> alive(this);
    QVariant reply;
    bool answered = false;
    try {
        QCoro::Task<QVariant> asking = m_channel.invoke(method);
        reply = co_await asking;
        answered = true;
    } catch (const PlatformException &error) {
        AppLogger::warning(QStringLiteral("Desktop: %1 failed").arg(ChannelContract::wireName(method)),
                           error);
    } catch (const MissingPluginException &error) {
        AppLogger::debug(error.message());
    }
    if (answered && alive)
        _take(method, reply);
}

void DesktopServiceMacOS::_take(Method method, const QVariant &reply)
{
    switch (method) {
    case Method::getDesktopSupport:
        // A reply that does not parse is ignored, leaving the earlier support record and no
        // signal.
        if (const std::optional<Support> support = Support::fromReply(reply)) {
            m_support = *support;
            emit supportChanged();
        }
        break;
    case Method::getColorScheme:
        if (const std::optional<ColorScheme> scheme = ColorScheme::fromReply(reply))
            m_appearance.setPrefersDark(scheme->prefersDark);
        break;
    }
}
