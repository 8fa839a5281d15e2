import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillet.Initialization

// Start-up failed: what went wrong, and a way to try again. Laid out so that
// the message and Retry fit the collapsed 165-pixel window; it scrolls when
// the message is long.
ScrollView {
    id: screen
    required property InitializationViewModel initialization
    contentWidth: availableWidth

    ColumnLayout {
        width: screen.availableWidth
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            spacing: 14

            Label {
                Layout.alignment: Qt.AlignTop
                text: "\u26A0"
                font.pixelSize: Math.max(40, Math.min(80, screen.height - 60))
                color: Material.color(Material.Red)
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6

                Label {
                    text: "Initialization Failed"
                    font.bold: true
                    font.pointSize: 13
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: message.implicitHeight + 12
                    radius: 8
                    color: Material.theme === Material.Dark ? "#8c1d18" : "#f9dedc"

                    Label {
                        id: message
                        objectName: "initializationError"
                        anchors.fill: parent
                        anchors.margins: 6
                        text: screen.initialization ? screen.initialization.errorMessage : ""
                        color: Material.theme === Material.Dark ? "#f9dedc" : "#410e0b"
                        wrapMode: Text.Wrap
                    }
                }
                Button {
                    objectName: "retryButton"
                    text: "\u21BB  Retry"
                    onClicked: screen.initialization.retry()
                }
            }
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 10
            text: "Make sure you have an internet connection\nand sufficient storage space (~77MB)"
            horizontalAlignment: Text.AlignHCenter
            font.pointSize: 9
            opacity: 0.7
        }
    }
}
