/*
 * Registers the two painters with QML under the module name given here, version 1.0, and does so
 * only once however often it is called.
 */
#include "widget_types.h"

#include "shared/widgets/level_history_painter.h"
#include "shared/widgets/oscilloscope_painter.h"

#include <QtQml>

void registerWidgetTypes()
{
    // A function-local static is initialised on the first call only, and C++ makes that
    // initialisation thread-safe; the registrations run inside it.
    static const bool registered = [] {
        qmlRegisterType<OscilloscopePainter>("Quillet.Widgets", 1, 0, "OscilloscopePainter");
        qmlRegisterType<LevelHistoryPainter>("Quillet.Widgets", 1, 0, "LevelHistoryPainter");
        return true;
    }();
    Q_UNUSED(registered);
}
