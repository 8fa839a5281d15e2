import QtQuick
import QtQuick.Controls
import Quillet.Shared

// Holds the place of a panel that is not built yet.
Rectangle {
    id: box
    required property ThemeViewModel theme
    property string text: ""
    radius: 12
    color: "transparent"
    border.width: 1
    border.color: theme ? theme.outlineVariant : "#c0c0c0"
    Label {
        anchors.centerIn: parent
        text: box.text
        opacity: 0.6
        color: box.theme ? box.theme.onSurfaceVariant : "gray"
    }
}
