#pragma once

#include <QList>
#include <QQmlError>

class QQmlEngine;

// Routes what Qt and the QML engine report into the application log, so that
// no interface error is lost on a console nobody reads and none ends the
// process. QML errors go to ErrorHandler; a component that cannot be built
// counts as fatal.
namespace FrameworkErrorHook {

// Qt's message handler for the whole process.
void install();

// The engine's warnings no longer go to standard error but to ErrorHandler.
void attach(QQmlEngine &engine);

// Reports the errors of a component that could not be built (fatal).
void reportBuildFailure(const QList<QQmlError> &errors);

} // namespace FrameworkErrorHook
