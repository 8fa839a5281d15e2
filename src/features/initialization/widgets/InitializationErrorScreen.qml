import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillet.Initialization

// Start-up failed: what went wrong, and a way to try again. Laid out so that
// the message and Retry both fit the collapsed 165-pixel window: a long
// message scrolls inside its box, and Retry stays in sight below it.
Item {
    id: screen
    required property InitializationViewModel initialization

    RowLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 14

        Label {
            Layout.alignment: Qt.AlignTop
            text: "\u26A0"
            font.pixelSize: Math.max(40, Math.min(80, screen.height - 60))
            color: Material.color(Material.Red)
        }
        ColumnLayout {
            id: column
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 6

            Label {
                id: title
                text: "Initialization Failed"
                font.bold: true
                font.pointSize: 13
            }
            Rectangle {
                objectName: "initializationErrorBox"
                Layout.fillWidth: true
                // Its natural height when there is room, else what the
                // window has left once the title and Retry have theirs.
                Layout.preferredHeight: Math.max(
                    28, Math.min(message.contentHeight + 12,
                                 screen.height - 20 - title.implicitHeight - actions.implicitHeight
                                 - 3 * column.spacing))
                radius: 8
                color: Material.theme === Material.Dark ? "#8c1d18" : "#f9dedc"

                ScrollView {
                    id: messageScroll
                    objectName: "initializationErrorScroll"
                    anchors.fill: parent
                    anchors.margins: 6
                    contentWidth: availableWidth
                    clip: true
                    // Shown while there is more than the box holds, so that
                    // the rest of the message is not missed.
                    ScrollBar.vertical.policy: message.contentHeight > messageScroll.availableHeight + 1
                                               ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

                    Label {
                        id: message
                        objectName: "initializationError"
                        width: messageScroll.availableWidth
                        text: screen.initialization ? screen.initialization.errorMessage : ""
                        color: Material.theme === Material.Dark ? "#f9dedc" : "#410e0b"
                        wrapMode: Text.Wrap
                    }
                }
            }
            RowLayout {
                id: actions
                Layout.fillWidth: true
                spacing: 12

                Button {
                    objectName: "retryButton"
                    text: "\u21BB  Retry"
                    onClicked: screen.initialization.retry()
                }
                Label {
                    Layout.fillWidth: true
                    objectName: "downloadHint"
                    text: screen.initialization ? screen.initialization.downloadHint : ""
                    wrapMode: Text.Wrap
                    font.pointSize: 9
                    opacity: 0.7
                }
            }
            // Takes what the window has to spare, so that a short message
            // keeps Retry right below it.
            Item {
                Layout.fillHeight: true
            }
        }
    }
}
