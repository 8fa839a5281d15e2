#include "hotkey_host.h"

#include "x11_session.h"

#include "shared/utils/app_logger.h"

HotkeyHost::HotkeyHost(QObject *parent)
    : HostChannel(channelName, parent)
    , m_grabber(new X11HotkeyGrabber(this))
{
    connect(m_grabber, &X11HotkeyGrabber::pressed, this, &HotkeyHost::_sendPress);
}

HotkeyHost::~HotkeyHost()
{
    uninstallAll();
}

void HotkeyHost::installAll(ChannelMessenger &messenger)
{
    uninstallAll();
    install(messenger);
    m_eventMessenger = &messenger;
    StreamHandler handler;
    handler.onListen = [guard = QPointer<HotkeyHost>(this)](EventSink sink) {
        if (guard)
            guard->m_sink = std::move(sink);
    };
    handler.onCancel = [guard = QPointer<HotkeyHost>(this)] {
        if (guard)
            guard->m_sink.reset();
    };
    messenger.setHostStreamHandler(eventChannelName, std::move(handler));
}

void HotkeyHost::uninstallAll()
{
    uninstall();
    if (m_eventMessenger)
        m_eventMessenger->setHostStreamHandler(eventChannelName, {});
    m_eventMessenger = nullptr;
    if (m_sink)
        m_sink->endOfStream();
    m_sink.reset();
}

void HotkeyHost::releaseAll()
{
    m_grabber->ungrabAll();
}

void HotkeyHost::_sendPress(const QString &hotkey)
{
    if (!m_sink)
        return;
    m_sink->success(QVariantMap{{QStringLiteral("type"), QStringLiteral("hotkey_pressed")},
                                {QStringLiteral("hotkey"), hotkey}});
}

namespace {

QString hotkeyArgument(const MethodCall &call)
{
    const QVariant value = call.arguments.toMap().value(QStringLiteral("hotkey"));
    if (call.arguments.metaType().id() != QMetaType::QVariantMap || value.metaType().id() != QMetaType::QString)
        throw PlatformException(QStringLiteral("bad_args"),
                                call.method + QStringLiteral(" needs the text \"hotkey\""));
    return value.toString();
}

} // namespace

QVariant HotkeyHost::_handle(const MethodCall &call)
{
    if (call.method == QLatin1String("registerHotkey")) {
        const QString hotkey = hotkeyArgument(call);
        const X11HotkeyGrabber::Result result = m_grabber->grab(hotkey);
        switch (result.outcome) {
        case X11HotkeyGrabber::Outcome::grabbed:
            return true;
        case X11HotkeyGrabber::Outcome::invalidHotkey:
            throw PlatformException(QStringLiteral("INVALID_HOTKEY"), result.message);
        case X11HotkeyGrabber::Outcome::inUse:
            throw PlatformException(QStringLiteral("HOTKEY_IN_USE"), result.message);
        case X11HotkeyGrabber::Outcome::unavailable:
            X11Session::checkAndReport();
            throw PlatformException(QStringLiteral("UNAVAILABLE"), result.message);
        }
    }
    if (call.method == QLatin1String("unregisterHotkey"))
        return m_grabber->ungrab(hotkeyArgument(call));
    throw MissingPluginException(call.method, channelName);
}

QCoro::Task<QVariant> HotkeyHost::handleCall(MethodCall call)
{
    co_return _handle(call);
}
