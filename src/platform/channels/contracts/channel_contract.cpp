/*
 * Shared argument checks for host methods; each throws PlatformException with "bad_args" and a
 * message naming the method.
 */
#include "channel_contract.h"

namespace ChannelContract {

QVariantMap mapArgument(const MethodCall &call)
{
    // An exact type test: a QVariantHash is refused even though toMap could convert it.
    if (call.arguments.metaType().id() != QMetaType::QVariantMap)
        throw PlatformException(QString::fromLatin1(badArguments),
                                call.method + QStringLiteral(" needs a map argument"));
    return call.arguments.toMap();
}

QString textArgument(const MethodCall &call, const QString &key)
{
    const QVariant value = mapArgument(call).value(key);
    // There is no conversion, so a missing key or a number under it is refused.
    if (value.metaType().id() != QMetaType::QString)
        throw PlatformException(QString::fromLatin1(badArguments),
                                QStringLiteral("%1 needs the text \"%2\"").arg(call.method, key));
    return value.toString();
}

} // namespace ChannelContract
