import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillet.App
import Quillet.Settings.Shell
import Quillet.Shared

// The settings window: a second top-level window with its own registry. It
// shows a spinner until its settings are open, then the sidebar and pages.
ApplicationWindow {
    id: window
    required property SettingsWindowApp app
    readonly property ThemeViewModel theme: app ? app.theme : null
    title: "Quillet Settings"
    width: 1000
    height: 700
    minimumWidth: 700
    minimumHeight: 500
    visible: false

    Material.theme: theme && theme.dark ? Material.Dark : Material.Light
    Material.primary: theme ? theme.primary : Material.Blue
    Material.accent: theme ? theme.primary : Material.Blue
    Material.foreground: theme ? theme.onSurface : undefined

    background: Rectangle {
        color: window.theme ? window.theme.surface : "white"
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    BusyIndicator {
        objectName: "settingsLoading"
        anchors.centerIn: parent
        visible: !window.app || window.app.loading
        running: visible
    }
    Loader {
        objectName: "scaffoldLoader"
        anchors.fill: parent
        active: window.app !== null && !window.app.loading
        sourceComponent: SettingsWindowScaffold {
            objectName: "settingsScaffold"
            initialPageName: window.app.initialPageName // qmllint disable unqualified
            pages: window.app.pages // qmllint disable unqualified
            theme: window.theme // qmllint disable unqualified
        }
    }
}
