#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

// `quillet toggle|start|stop|cancel|status`: asks the running instance over
// the session bus. Exit status 0 when it answered (status prints its word),
// 1 when no instance runs ("Quillet is not running") or it refused, 2 for
// arguments it does not take. Needs a QCoreApplication; never throws.
QCoro::Task<int> runControlCommand(QString verb, QStringList arguments);
