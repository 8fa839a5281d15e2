import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillet.Workflow

// Offered once the paste permission has been granted while the application
// runs: pasting starts working after a restart. Shown and hidden by the
// prompt's state (RestartPromptViewModel), never by a click outside.
Dialog {
    id: dialog
    required property RestartPromptViewModel prompt

    objectName: "restartRequiredDialog"
    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay
    width: Math.min(460, parent ? parent.width - 24 : 460)
    visible: prompt ? prompt.visible : false
    padding: 20

    contentItem: ColumnLayout {
        spacing: 12
        RowLayout {
            spacing: 10
            Rectangle {
                width: 28
                height: 28
                radius: 14
                color: "#2e7d32"
                Label {
                    anchors.centerIn: parent
                    text: "✓"
                    color: "white"
                    font.pixelSize: 16
                    font.bold: true
                }
            }
            Label {
                Layout.fillWidth: true
                text: "Permissions Granted. You can now start recording."
                wrapMode: Text.WordWrap
                font.pixelSize: 16
                font.bold: true
            }
        }
        Label {
            Layout.fillWidth: true
            text: "Accessibility permissions have been enabled."
            font.weight: Font.Medium
            wrapMode: Text.WordWrap
        }
        Label {
            Layout.fillWidth: true
            text: "To enable automatic text pasting, Quillet needs to restart. Until then, transcribed text will be copied to your clipboard."
            wrapMode: Text.WordWrap
            opacity: 0.8
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "laterButton"
                text: "Later"
                flat: true
                onClicked: if (dialog.prompt) dialog.prompt.later()
            }
            Button {
                objectName: "quitAndReopenButton"
                text: "⟳  Quit & Reopen"
                highlighted: true
                enabled: dialog.prompt ? !dialog.prompt.restarting : false
                onClicked: if (dialog.prompt) dialog.prompt.quitAndReopen()
            }
        }
    }
}
