/*
 * Builds both channel exceptions: the code and details are stored beside the base message, and the
 * missing-plugin message is made from the method and channel names.
 */
#include "platform_exception.h"

PlatformException::PlatformException(QString code, QString message, QVariant details)
    : AppException(std::move(message))
    , m_code(std::move(code))
    , m_details(std::move(details))
{}

QString PlatformException::toString() const
{
    return QStringLiteral("PlatformException(%1, %2)").arg(m_code, message());
}

MissingPluginException::MissingPluginException(const QString &method, const QString &channel)
    : AppException(QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel))
    , m_method(method)
    , m_channel(channel)
{}
