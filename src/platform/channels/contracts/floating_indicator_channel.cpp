/*
 * Builds the indicator's NOT_VISIBLE error and converts updateVolume's list of levels to and from
 * a channel map.
 */
#include "floating_indicator_channel.h"

namespace FloatingIndicatorChannel {

PlatformException notVisibleError()
{
    return PlatformException(QString::fromLatin1(ErrorCode::notVisible),
                             QStringLiteral("Indicator is not visible"));
}

bool isNotVisible(const PlatformException &error)
{
    // Matches on the message, not the code, so any PlatformException whose message contains "not
    // visible" counts.
    return error.message().contains(QLatin1String("not visible"));
}

QVariant VolumeArgs::toVariant() const
{
    QVariantList values;
    // Levels go out as doubles, in their order.
    for (double level : levels)
        values.append(level);
    return QVariantMap{{QLatin1String(Key::levels), values}};
}

VolumeArgs VolumeArgs::fromCall(const MethodCall &call)
{
    const QVariant levels = ChannelContract::mapArgument(call).value(QLatin1String(Key::levels));
    const QString badArguments = QString::fromLatin1(ChannelContract::badArguments);
    if (levels.metaType().id() != QMetaType::QVariantList)
        throw PlatformException(badArguments, QStringLiteral("updateVolume needs the list \"levels\""));
    VolumeArgs arguments;
    for (const QVariant &level : levels.toList()) {
        bool isNumber = false;
        // Numeric texts convert too: "0.5" is accepted and "loud" is refused. An empty list
        // passes.
        const double value = level.toDouble(&isNumber);
        if (!isNumber)
            throw PlatformException(badArguments, QStringLiteral("updateVolume levels must be numbers"));
        arguments.levels.append(value);
    }
    return arguments;
}

} // namespace FloatingIndicatorChannel
