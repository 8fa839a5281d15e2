import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillet.Recording
import Quillet.Shared

// Puts the given text on the clipboard; shows a check mark for 2 seconds after.
ToolButton {
    id: button
    required property HomePageViewModel page
    property string copyText: ""
    property color iconColor: Material.foreground
    property bool copied: false

    implicitWidth: 32
    implicitHeight: 32
    padding: 0
    ToolTip.text: "Copy to clipboard"
    ToolTip.visible: hovered
    ToolTip.delay: 500

    contentItem: Item {
        MaterialIcon {
            anchors.centerIn: parent
            size: 18
            name: button.copied ? "check" : "copy"
            color: button.iconColor
        }
    }
    onClicked: {
        page.copyToClipboard(button.copyText)
        copied = true
        resetTimer.restart()
    }
    Timer {
        id: resetTimer
        interval: 2000
        onTriggered: button.copied = false
    }
}
