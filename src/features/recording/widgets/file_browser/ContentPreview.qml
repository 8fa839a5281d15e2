import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Recording
import Quillet.Shared

// The browser's right pane: the selected transcript's name with copy and
// open buttons, its header entries (a dictation's source as a link, with
// play and re-transcribe), and its text, selectable.
Item {
    id: pane
    required property ContentPreviewModel preview
    required property ThemeViewModel theme
    readonly property int status: preview.contentStatus

    Column {
        objectName: "previewPlaceholder"
        anchors.centerIn: parent
        spacing: 8
        visible: !pane.preview.hasSelection
        MaterialIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "description"
            size: 40
            color: pane.theme.onSurfaceVariant
        }
        Label {
            text: "Select a file to preview"
            color: pane.theme.onSurfaceVariant
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        visible: pane.preview.hasSelection

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            MaterialIcon {
                name: "description"
                size: 20
                color: pane.theme.primary
            }
            Label {
                objectName: "previewTitle"
                Layout.fillWidth: true
                text: pane.preview.displayName
                font.bold: true
                elide: Text.ElideMiddle
            }
            ToolButton {
                objectName: "previewCopyButton"
                implicitWidth: 32
                implicitHeight: 32
                ToolTip.text: "Copy to clipboard"
                ToolTip.visible: hovered
                ToolTip.delay: 500
                contentItem: Item {
                    MaterialIcon { anchors.centerIn: parent; name: "copy"; size: 18; color: pane.theme.onSurfaceVariant }
                }
                onClicked: pane.preview.copyContent()
            }
            ToolButton {
                objectName: "previewOpenButton"
                implicitWidth: 32
                implicitHeight: 32
                ToolTip.text: "Open in default app"
                ToolTip.visible: hovered
                ToolTip.delay: 500
                contentItem: Item {
                    MaterialIcon { anchors.centerIn: parent; name: "openInNew"; size: 18; color: pane.theme.onSurfaceVariant }
                }
                onClicked: pane.preview.openInDefaultApp()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: pane.theme.outlineVariant
        }

        BusyIndicator {
            Layout.alignment: Qt.AlignCenter
            visible: pane.status === ContentPreviewModel.ContentStatus.Loading
            running: visible
        }
        Column {
            objectName: "previewLoadError"
            Layout.alignment: Qt.AlignCenter
            spacing: 6
            visible: pane.status === ContentPreviewModel.ContentStatus.Failed
            MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "error"; size: 32; color: pane.theme.error }
            Label { anchors.horizontalCenter: parent.horizontalCenter; text: "Failed to load file"; color: pane.theme.error }
            Label { text: pane.preview.errorText; color: pane.theme.onSurfaceVariant; font.pointSize: 9 }
        }
        Label {
            Layout.alignment: Qt.AlignCenter
            visible: pane.status === ContentPreviewModel.ContentStatus.Empty
            text: "No content"
            color: pane.theme.onSurfaceVariant
        }

        // The header entries, then a dictation's recording actions.
        Flow {
            objectName: "previewHeaderEntries"
            Layout.fillWidth: true
            spacing: 14
            visible: pane.status === ContentPreviewModel.ContentStatus.Ready && pane.preview.headerEntries.length > 0
            // The Qt 6.4 linter does not follow the pane's id into the delegate.
            Repeater {
                model: pane.preview.headerEntries
                delegate: Row {
                    id: entry
                    required property var modelData
                    readonly property bool link: entry.modelData.key === "Source" && pane.preview.isDictation // qmllint disable unqualified
                    spacing: 0
                    Label {
                        text: entry.modelData.key + ": "
                        font.pointSize: 9
                        color: pane.theme.onSurfaceVariant // qmllint disable unqualified
                    }
                    Label {
                        visible: !entry.link
                        width: Math.min(implicitWidth, 260)
                        text: entry.modelData.value
                        elide: Text.ElideRight
                        font.pointSize: 9
                    }
                    Row {
                        visible: entry.link
                        spacing: 2
                        MaterialIcon { name: "audioFile"; size: 14; color: pane.theme.primary; anchors.verticalCenter: parent.verticalCenter } // qmllint disable unqualified
                        Label {
                            objectName: "previewSourceLink"
                            width: Math.min(implicitWidth, 260)
                            text: entry.modelData.value
                            elide: Text.ElideRight
                            font.pointSize: 9
                            font.underline: sourceMouse.containsMouse
                            color: pane.theme.primary // qmllint disable unqualified
                            MouseArea {
                                id: sourceMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: pane.preview.revealSource() // qmllint disable unqualified
                            }
                        }
                    }
                }
            }
        }
        RowLayout {
            visible: pane.status === ContentPreviewModel.ContentStatus.Ready && pane.preview.isDictation
            spacing: 8
            Button {
                objectName: "playSourceButton"
                flat: true
                font.pointSize: 9
                contentItem: Row {
                    spacing: 6
                    MaterialIcon {
                        name: "play"
                        size: 16
                        color: pane.theme.primary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        text: "Play Source Audio"
                        color: pane.theme.primary
                        font.pointSize: 9
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                onClicked: pane.preview.playSource()
            }
            Button {
                objectName: "retranscribeButton"
                enabled: !pane.preview.retranscribing
                flat: true
                font.pointSize: 9
                contentItem: Row {
                    spacing: 6
                    StepSpinner {
                        visible: pane.preview.retranscribing
                        running: visible
                        size: 16
                        color: pane.theme.onSurface
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    MaterialIcon {
                        visible: !pane.preview.retranscribing
                        name: "refresh"
                        size: 16
                        color: pane.theme.primary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        text: pane.preview.retranscribing ? "Transcribing..." : "Re-transcribe"
                        color: pane.theme.primary
                        font.pointSize: 9
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                onClicked: pane.preview.retranscribe()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            visible: pane.status === ContentPreviewModel.ContentStatus.Ready && pane.preview.headerEntries.length > 0
            color: pane.theme.outlineVariant
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: pane.status === ContentPreviewModel.ContentStatus.Ready
            clip: true
            // Wrapped text takes the view's width; left to its own implicit
            // width the text and the view would size each other in a loop.
            contentWidth: availableWidth
            TextArea {
                objectName: "previewBody"
                text: pane.preview.body
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                background: null
                padding: 0
            }
        }
        Item {
            Layout.fillHeight: true
            visible: pane.status !== ContentPreviewModel.ContentStatus.Ready
        }
    }
}
