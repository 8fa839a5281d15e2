/*
 * Prefixes the framework label to the error text, or to "Unknown error" when there is none, and
 * logs it as fatal or error.
 */
#include "error_handler.h"

namespace ErrorHandler {

void handle(const LoggedError &error, bool fatal)
{
    const QString message = QString::fromLatin1(frameworkErrorLabel) + QStringLiteral(": ") +
                            error.text().value_or(QStringLiteral("Unknown error"));
    if (fatal)
        AppLogger::fatal(message, error);
    else
        AppLogger::error(message, error);
}

} // namespace ErrorHandler
