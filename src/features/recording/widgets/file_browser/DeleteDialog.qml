import QtQuick
import QtQuick.Controls
import Quillet.Recording
import Quillet.Shared

// "Delete File": asks once, names the file, says it cannot be undone. When the
// transcript's recording is still there it offers to delete that too, as the
// browser decided; otherwise the recording would be left waiting in the list.
Dialog {
    id: dialog
    objectName: "deleteDialog"
    required property FileBrowserViewModel fileBrowser
    required property ThemeViewModel theme
    property string path: ""
    property string displayName: ""
    property string recordingName: ""
    property string recordingNote: ""

    title: "Delete File"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)

    function openFor(rowPath: string, name: string, recording: string, note: string, withRecording: bool) {
        path = rowPath
        displayName = name
        recordingName = recording
        recordingNote = note
        recordingBox.checked = withRecording
        open()
    }

    Column {
        width: parent.width
        spacing: 12
        Label {
            objectName: "deleteDialogText"
            width: parent.width
            wrapMode: Text.Wrap
            text: "Are you sure you want to delete \"" + dialog.displayName + "\"?\n\nThis action cannot be undone."
        }
        Column {
            width: parent.width
            visible: dialog.recordingName !== ""
            spacing: 0
            CheckBox {
                id: recordingBox
                objectName: "deleteRecordingBox"
                leftPadding: 0
                text: "Also delete the recording"
            }
            Label {
                objectName: "deleteRecordingName"
                width: parent.width
                leftPadding: recordingBox.indicator.width + recordingBox.spacing
                text: dialog.recordingName
                elide: Text.ElideMiddle
                font.pointSize: 9
                color: dialog.theme.onSurfaceVariant
            }
            Label {
                objectName: "deleteRecordingNote"
                width: parent.width
                topPadding: 4
                leftPadding: recordingBox.indicator.width + recordingBox.spacing
                visible: dialog.recordingNote !== ""
                text: dialog.recordingNote
                wrapMode: Text.Wrap
                font.pointSize: 9
                color: dialog.theme.onSurfaceVariant
            }
        }
    }
    footer: DialogButtonBox {
        Button {
            objectName: "deleteCancelButton"
            text: "Cancel"
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "deleteConfirmButton"
            text: "Delete"
            flat: true
            contentItem: Label {
                text: "Delete"
                color: dialog.theme.error
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: {
                dialog.fileBrowser.remove(dialog.path, dialog.recordingName !== "" && recordingBox.checked)
                dialog.close()
            }
        }
    }
}
