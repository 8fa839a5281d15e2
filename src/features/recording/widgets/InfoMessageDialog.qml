import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillet.Shared

// A short message with a green check; closes itself after 3 seconds or at a
// click outside it.
Popup {
    id: dialog
    property string message: ""

    function show(text) {
        message = text
        open()
    }

    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.min(300, implicitWidth)
    padding: 16

    onOpened: autoClose.restart()
    onClosed: autoClose.stop()

    Timer {
        id: autoClose
        interval: 3000
        onTriggered: dialog.close()
    }

    contentItem: RowLayout {
        spacing: 10
        MaterialIcon {
            Layout.alignment: Qt.AlignVCenter
            size: 22
            name: "checkCircle"
            color: "#4CAF50"
        }
        Label {
            objectName: "infoMessageText"
            Layout.fillWidth: true
            Layout.maximumWidth: 230
            text: dialog.message
            font.pointSize: 14
            wrapMode: Text.Wrap
        }
    }
}
