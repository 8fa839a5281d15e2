#include "floating_indicator_host.h"

FloatingIndicatorHost::FloatingIndicatorHost(QObject *parent)
    : HostChannel(channelName, parent)
{
    connect(&m_panel, &IndicatorPanel::clicked, this, &FloatingIndicatorHost::panelClicked);
    connect(&m_escape, &EscapeKeyGrab::pressed, this, &FloatingIndicatorHost::escapePressed);
}

FloatingIndicatorHost::~FloatingIndicatorHost()
{
    _hide();
}

bool FloatingIndicatorHost::_show()
{
    if (!m_panel.showTopCenter())
        return false;
    // Without a grab (no X11, Escape taken) the panel still shows; only the
    // Escape events are missing.
    m_escape.grab();
    return true;
}

void FloatingIndicatorHost::_hide()
{
    m_escape.release();
    m_panel.hide();
}

QVariantMap FloatingIndicatorHost::_argumentMap(const MethodCall &call)
{
    if (call.arguments.metaType().id() != QMetaType::QVariantMap)
        throw PlatformException(QStringLiteral("bad_args"),
                                call.method + QStringLiteral(" needs a map argument"));
    return call.arguments.toMap();
}

QVariant FloatingIndicatorHost::_handle(const MethodCall &call)
{
    if (call.method == QLatin1String("showTopCenter"))
        return _show();
    if (call.method == QLatin1String("hide")) {
        _hide();
        return true;
    }
    if (call.method == QLatin1String("setHotkey")) {
        const QVariant hotkey = _argumentMap(call).value(QStringLiteral("hotkey"));
        if (hotkey.metaType().id() != QMetaType::QString)
            throw PlatformException(QStringLiteral("bad_args"),
                                    QStringLiteral("setHotkey needs the text \"hotkey\""));
        m_panel.setHotkey(hotkey.toString());
        return true;
    }
    if (call.method == QLatin1String("updateVolume")) {
        const QVariant levels = _argumentMap(call).value(QStringLiteral("levels"));
        if (levels.metaType().id() != QMetaType::QVariantList)
            throw PlatformException(QStringLiteral("bad_args"),
                                    QStringLiteral("updateVolume needs the list \"levels\""));
        if (!m_panel.isVisible())
            throw PlatformException(QStringLiteral("NOT_VISIBLE"),
                                    QStringLiteral("Indicator is not visible"));
        QList<double> values;
        for (const QVariant &level : levels.toList()) {
            bool isNumber = false;
            const double value = level.toDouble(&isNumber);
            if (!isNumber)
                throw PlatformException(QStringLiteral("bad_args"),
                                        QStringLiteral("updateVolume levels must be numbers"));
            values.append(value);
        }
        m_panel.addLevels(values);
        return true;
    }
    throw MissingPluginException(call.method, channelName);
}

QCoro::Task<QVariant> FloatingIndicatorHost::handleCall(MethodCall call)
{
    co_return _handle(call);
}
