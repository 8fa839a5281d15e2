// Static QML modules register their types and files through their plugins,
// which a program has to import by name.

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuilletAppPlugin)
Q_IMPORT_QML_PLUGIN(QuilletHostPlugin)
Q_IMPORT_QML_PLUGIN(QuilletInitializationPlugin)
Q_IMPORT_QML_PLUGIN(QuilletRecordingPlugin)
Q_IMPORT_QML_PLUGIN(QuilletSettingsPlugin)
Q_IMPORT_QML_PLUGIN(QuilletSettingsPagesPlugin)
Q_IMPORT_QML_PLUGIN(QuilletSettingsShellPlugin)
Q_IMPORT_QML_PLUGIN(QuilletSharedPlugin)
Q_IMPORT_QML_PLUGIN(QuilletWorkflowPlugin)
