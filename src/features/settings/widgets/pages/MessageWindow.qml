import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillet.Shared

// A short message with an OK button, in a small window of its own (the
// collapsed main window has no room for it).
ApplicationWindow {
    id: message
    required property ThemeViewModel theme
    property string text: ""

    function showMessage(title, text) {
        message.title = title
        message.text = text
        show()
        raise()
        requestActivate()
    }

    objectName: "messageWindow"
    flags: Qt.Dialog
    modality: Qt.ApplicationModal
    width: 420
    height: Math.max(150, content.implicitHeight + 100)
    visible: false
    Material.theme: theme && theme.dark ? Material.Dark : Material.Light
    Material.primary: theme ? theme.primary : Material.Blue
    Material.accent: theme ? theme.primary : Material.Blue
    background: Rectangle { color: message.theme ? message.theme.surface : "white" }

    RowLayout {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
        spacing: 14
        PageIcon {
            Layout.alignment: Qt.AlignTop
            name: "info"
            size: 26
            color: message.theme ? message.theme.primary : "#1976d2"
        }
        Label {
            objectName: "messageText"
            Layout.fillWidth: true
            text: message.text
            wrapMode: Text.Wrap
            font.pixelSize: 14
        }
    }

    footer: RowLayout {
        Item { Layout.fillWidth: true }
        Button {
            objectName: "messageOkButton"
            Layout.rightMargin: 12
            Layout.bottomMargin: 6
            text: "OK"
            flat: true
            onClicked: message.close()
        }
    }

    // Keyboard users see where they are.
    FocusRing {}
}
