/*
 * Builds short error text for the user. reason() unpacks an exception by its type, withReason()
 * joins that reason to a message without repeating it, and homeRelative() shortens paths under the
 * home folder.
 */
#include "error_for_user.h"

#include "shared/utils/app_exception.h"

#include <QDir>

namespace ErrorForUser {

QString homeRelative(const QString &path)
{
    const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
    const QString clean = QDir::cleanPath(path);
    // An unset HOME or a home of "/" would turn every path into "~", so the path comes back only
    // cleaned.
    if (home.isEmpty() || home == QLatin1String("/"))
        return clean;
    if (clean == home)
        return QStringLiteral("~");
    // The slash keeps "/home/user2" from matching home "/home/user".
    if (clean.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + clean.mid(home.size());
    return clean;
}

QString reason(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FileSystemException &failure) {
        return failure.cause()
                   ? failure.operation() + QStringLiteral(" (") + *failure.cause() + QLatin1Char(')')
                   : failure.operation();
    } catch (const AppException &failure) {
        return failure.message();
    } catch (...) {
        return describeError(std::current_exception());
    }
}

QString withReason(const QString &message, std::exception_ptr error)
{
    QString why = reason(error);
    if (why.isEmpty() || why == message)
        return message;
    // Errors that already carry the message: "Failed to start recording:
    // <platform reason>" or "Failed to start recording - platform returned false".
    for (const QString &separator : {QStringLiteral(": "), QStringLiteral(" - ")}) {
        // Message "Failed" with reason "Failed: disk full" gives "Failed: disk full", not "Failed:
        // Failed: disk full".
        if (why.startsWith(message + separator)) {
            why = why.mid(message.size() + separator.size());
            break;
        }
    }
    return message + QStringLiteral(": ") + why;
}

} // namespace ErrorForUser
