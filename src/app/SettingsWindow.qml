import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillet.Shared

// The settings window: a second top-level window with its own registry.
ApplicationWindow {
    id: window
    required property string initialTab
    required property ThemeViewModel theme
    title: "Quillet Settings"
    width: 900
    height: 640
    minimumWidth: 700
    minimumHeight: 500
    visible: false

    Material.theme: theme && theme.dark ? Material.Dark : Material.Light
    Material.primary: Material.Blue
    Material.accent: Material.Blue

    Label {
        anchors.centerIn: parent
        text: "Settings"
        font.pixelSize: 24
    }
}
