#include "menu_bar_host.h"

#include <QCoreApplication>
#include <QTimer>

MenuBarHost::MenuBarHost(QObject *parent)
    : HostChannel(channelName, parent)
{}

MenuBarHost::~MenuBarHost() = default;

void MenuBarHost::sendCommand(const QString &method)
{
    if (ChannelMessenger *target = messenger())
        target->postAppMethod(channelName, method);
}

QVariant MenuBarHost::_handle(const MethodCall &call)
{
    if (call.method == QLatin1String("updateStatus")) {
        m_state.status = _requiredText(call, QStringLiteral("status"));
    } else if (call.method == QLatin1String("updateHotkey")) {
        m_state.hotkey = _requiredText(call, QStringLiteral("hotkey"));
    } else if (call.method == QLatin1String("updateModelLoaded")) {
        const QVariantMap arguments = _argumentMap(call);
        const QVariant loaded = arguments.value(QStringLiteral("loaded"));
        if (loaded.metaType().id() != QMetaType::Bool)
            throw PlatformException(QStringLiteral("bad_args"),
                                    QStringLiteral("updateModelLoaded needs \"loaded\""));
        const QVariant name = arguments.value(QStringLiteral("modelName"));
        m_state.modelLoaded = loaded.toBool();
        m_state.modelName = name.isValid() ? std::optional<QString>(name.toString()) : std::nullopt;
    } else if (call.method == QLatin1String("terminateNow")) {
        emit terminateRequested();
        // Queued so that the caller still receives its answer.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        return {};
    } else {
        throw MissingPluginException(call.method, channelName);
    }
    emit stateChanged();
    return {};
}

QVariantMap MenuBarHost::_argumentMap(const MethodCall &call)
{
    if (call.arguments.metaType().id() != QMetaType::QVariantMap)
        throw PlatformException(QStringLiteral("bad_args"),
                                call.method + QStringLiteral(" needs a map argument"));
    return call.arguments.toMap();
}

QString MenuBarHost::_requiredText(const MethodCall &call, const QString &key)
{
    const QVariant value = _argumentMap(call).value(key);
    if (value.metaType().id() != QMetaType::QString)
        throw PlatformException(QStringLiteral("bad_args"),
                                QStringLiteral("%1 needs the text \"%2\"").arg(call.method, key));
    return value.toString();
}

QCoro::Task<QVariant> MenuBarHost::handleCall(MethodCall call)
{
    co_return _handle(call);
}
