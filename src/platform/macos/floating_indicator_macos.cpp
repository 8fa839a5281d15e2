#include "floating_indicator_macos.h"

#include "shared/utils/app_logger.h"

FloatingIndicatorMacOS::FloatingIndicatorMacOS(ChannelMessenger &messenger, QObject *parent)
    : FloatingIndicator(parent)
    , m_channel(QString::fromLatin1(channelName), messenger)
{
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
    if (m_disposed)
        return;
    m_disposed = true;
    m_events.cancel();
}

void FloatingIndicatorMacOS::_onEvent(const QVariant &event)
{
    if (m_disposed || event.metaType().id() != QMetaType::QString)
        return;
    const QString text = event.toString();
    if (text == QLatin1String("panel_clicked")) {
        AppLogger::info(QStringLiteral("FloatingIndicator: panel clicked"));
        emit clicked();
    } else if (text == QLatin1String("escape_pressed")) {
        AppLogger::info(QStringLiteral("FloatingIndicator: escape pressed"));
    }
}

QCoro::Task<bool> FloatingIndicatorMacOS::_invoke(QString method, QVariant arguments,
                                                  bool quietWhenNotVisible)
{
    try {
        // Built in its own statement: g++ 12 mishandles temporaries inside co_await.
        QCoro::Task<QVariant> calling = m_channel.invokeMethod(method, arguments);
        const QVariant reply = co_await calling;
        co_return reply.metaType().id() == QMetaType::Bool &&reply.toBool();
    } catch (const PlatformException &error) {
        if (!(quietWhenNotVisible && error.message().contains(QLatin1String("not visible"))))
            AppLogger::warning(QStringLiteral("FloatingIndicator: %1 failed").arg(method), error);
    }
    co_return false;
}

QCoro::Task<bool> FloatingIndicatorMacOS::showTopCenter()
{
    QCoro::Task<bool> showing = _invoke(QStringLiteral("showTopCenter"), QVariant());
    const bool shown = co_await showing;
    m_visible = shown;
    AppLogger::info(QStringLiteral("FloatingIndicator shown at top center: ") +
                    (shown ? QStringLiteral("true") : QStringLiteral("false")));
    co_return shown;
}

QCoro::Task<bool> FloatingIndicatorMacOS::hide()
{
    QCoro::Task<bool> hiding = _invoke(QStringLiteral("hide"), QVariant());
    const bool hidden = co_await hiding;
    m_visible = false;
    co_return hidden;
}

QCoro::Task<bool> FloatingIndicatorMacOS::setHotkey(QString hotkey)
{
    const QVariantMap arguments{{QStringLiteral("hotkey"), hotkey}};
    QCoro::Task<bool> setting = _invoke(QStringLiteral("setHotkey"), arguments);
    const bool done = co_await setting;
    AppLogger::info(QStringLiteral("FloatingIndicator hotkey set to: ") + hotkey);
    co_return done;
}

QCoro::Task<bool> FloatingIndicatorMacOS::updateVolume(QList<double> levels)
{
    QVariantList values;
    for (double level : levels)
        values.append(level);
    const QVariantMap arguments{{QStringLiteral("levels"), values}};
    return _invoke(QStringLiteral("updateVolume"), arguments, true);
}
