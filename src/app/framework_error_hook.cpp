/*
 * Redirects Qt's messages and the QML engine's diagnostics into AppLogger and ErrorHandler.
 * install replaces the process-wide message handler, attach reroutes one engine's warnings, and
 * reportBuildFailure passes a component's errors on as fatal.
 */
#include "framework_error_hook.h"

#include "shared/utils/app_logger.h"
#include "shared/utils/error_handler.h"

#include <QQmlEngine>

namespace {

void handleQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QString text = message;
    // Messages from the "default" category keep their text; others get their category as a prefix,
    // such as "qt.qpa.xcb: …".
    if (context.category && qstrcmp(context.category, "default") != 0)
        text = QString::fromLatin1(context.category) + QStringLiteral(": ") + message;
    switch (type) {
    case QtDebugMsg:
        AppLogger::debug(text);
        break;
    case QtInfoMsg:
        AppLogger::info(text);
        break;
    case QtWarningMsg:
        AppLogger::warning(text);
        break;
    case QtCriticalMsg:
        // Only critical and fatal messages reach ErrorHandler; debug, info and warning are just
        // logged at their level.
        ErrorHandler::handle(text, false);
        break;
    case QtFatalMsg:
        // Qt aborts after this returns; at least the log has it.
        ErrorHandler::handle(text, true);
        break;
    }
}

} // namespace

namespace FrameworkErrorHook {

void install()
{
    qInstallMessageHandler(handleQtMessage);
}

void attach(QQmlEngine &engine)
{
    // Standard-error output is switched off so that each warning appears once, through
    // ErrorHandler.
    engine.setOutputWarningsToStandardError(false);
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings)
            ErrorHandler::handle(warning.toString(), false);
    });
}

void reportBuildFailure(const QList<QQmlError> &errors)
{
    // Every error is passed on as fatal, one call each, so all of them are reported.
    for (const QQmlError &error : errors)
        ErrorHandler::handle(error.toString(), true);
}

} // namespace FrameworkErrorHook
