#pragma once

#include "shared/utils/app_exception.h"

#include <QString>
#include <QVariant>

// A failure reported across a native channel: a code the caller can test
// ("PERMISSION_DENIED", "error", ...), a message and optional details.
// Text form: "PlatformException(<code>, <message>)".
class PlatformException : public AppException {
public:
    PlatformException(QString code, QString message, QVariant details = {});

    const QString &code() const { return m_code; }
    const QVariant &details() const { return m_details; }

    QString typeName() const override { return QStringLiteral("PlatformException"); }
    QString toString() const override;

private:
    QString m_code;
    QVariant m_details;
};

// The other side has no handler for a channel or method. Kept apart from
// PlatformException because callers often treat "not there" differently from
// "failed". Text form: "MissingPluginException: No implementation found for
// method <method> on channel <channel>".
class MissingPluginException : public AppException {
public:
    MissingPluginException(const QString &method, const QString &channel);

    const QString &method() const { return m_method; }
    const QString &channel() const { return m_channel; }

    QString typeName() const override { return QStringLiteral("MissingPluginException"); }

private:
    QString m_method;
    QString m_channel;
};
