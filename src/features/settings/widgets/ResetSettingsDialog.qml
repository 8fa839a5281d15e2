import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The reset confirmation, and the message shown after a reset. reset() runs
// when the user confirms; the dialog does not wait for it.
Item {
    id: root
    signal reset()
    anchors.fill: parent

    function open() { dialog.open() }

    Dialog {
        id: dialog
        objectName: "resetDialog"
        title: "Reset Settings"
        modal: true
        anchors.centerIn: parent
        width: 420

        contentHeight: message.implicitHeight
        Label {
            id: message
            width: dialog.availableWidth
            text: "Are you sure you want to reset all settings to their default values? This action cannot be undone."
            wrapMode: Text.WordWrap
        }
        footer: RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            Button {
                objectName: "resetCancel"
                text: "Cancel"
                flat: true
                onClicked: dialog.close()
            }
            Button {
                id: confirm
                objectName: "resetConfirm"
                text: "Reset"
                onClicked: {
                    root.reset()
                    dialog.close()
                    notice.show("Settings reset to defaults", 4000)
                }
                contentItem: Label {
                    text: confirm.text
                    color: "white"
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 88
                    implicitHeight: 36
                    radius: 18
                    color: confirm.down ? "#b71c1c" : "#d32f2f"
                }
            }
            Item { implicitWidth: 16 }
        }
    }

    ToolTip {
        id: notice
        objectName: "resetNotice"
        x: (root.width - width) / 2
        y: root.height - height - 24
        background: Rectangle { color: "#323232"; radius: 4 }
        contentItem: Label {
            objectName: "resetNoticeText"
            text: notice.text
            color: "white"
        }
    }
}
