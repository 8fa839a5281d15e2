import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillet.Settings

// The hotkey capture control: click, then press the new combination. All
// decisions are the controller's (HotkeyCaptureController); this only
// forwards key events and shows its texts.
Item {
    id: root
    required property HotkeyCaptureController controller

    implicitWidth: 320
    implicitHeight: column.implicitHeight

    readonly property bool capturing: controller ? controller.state === HotkeyCaptureController.Capturing : false

    onCapturingChanged: {
        if (capturing)
            field.forceActiveFocus()
        else
            field.focus = false
    }

    Connections {
        target: root.controller
        function onNotice(message, isError) {
            notice.text = message
            notice.isError = isError
            notice.visible = true
            noticeTimer.restart()
        }
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 6

        Rectangle {
            id: field
            objectName: "hotkeyField"
            Layout.fillWidth: true
            implicitHeight: 44
            radius: 8
            color: "transparent"
            border.width: root.capturing ? 2 : 1
            border.color: root.capturing ? Material.accent : Material.hintTextColor
            activeFocusOnTab: false

            Keys.onPressed: (event) => {
                if (root.controller)
                    event.accepted = root.controller.keyPressed(event.key, event.text, event.isAutoRepeat)
            }
            Keys.onReleased: (event) => {
                if (root.controller)
                    event.accepted = root.controller.keyReleased(event.key)
            }
            onActiveFocusChanged: {
                if (!activeFocus && root.controller)
                    root.controller.focusLost()
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 10
                Label {
                    text: "⌨"
                    font.pixelSize: 18
                }
                Label {
                    objectName: "hotkeyText"
                    Layout.fillWidth: true
                    text: root.controller ? (root.capturing ? root.controller.capturedDisplay
                                                           : root.controller.hotkeyDisplay) : ""
                    font.pixelSize: 15
                    font.bold: true
                }
                Label {
                    visible: !root.capturing
                    text: "Click to change"
                    opacity: 0.6
                }
            }

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    if (root.controller && !root.capturing)
                        root.controller.startCapture()
                }
            }
        }

        Label {
            objectName: "hotkeyHelp"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: root.controller ? root.controller.helpText : ""
            opacity: 0.7
            font.pixelSize: 12
        }

        Rectangle {
            id: notice
            objectName: "hotkeyNotice"
            property alias text: noticeLabel.text
            property bool isError: false
            visible: false
            Layout.fillWidth: true
            implicitHeight: noticeLabel.implicitHeight + 16
            radius: 6
            color: isError ? "#d32f2f" : "#323232"
            Label {
                id: noticeLabel
                anchors.fill: parent
                anchors.margins: 8
                color: "white"
                wrapMode: Text.WordWrap
            }
            Timer {
                id: noticeTimer
                interval: 3000
                onTriggered: notice.visible = false
            }
        }
    }
}
