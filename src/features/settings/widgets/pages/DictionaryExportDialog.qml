import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Quillet.Shared
import Quillet.Settings

// "Save to File…": the file's name and the folder it goes to. Qt's Quick
// file dialog cannot name a new file, so this one asks; what is written
// where, and whether it may be, is the model's to decide.
Dialog {
    id: dialog
    required property DictionaryFileExport fileExport
    required property ThemeViewModel theme

    readonly property color neutralText: theme ? theme.onSurfaceVariant : "#5f6368"

    objectName: "exportFileDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(520, parent ? parent.width - 40 : 520)
    modal: true
    title: "Export Dictionary"
    closePolicy: Popup.CloseOnEscape

    onAboutToShow: dialog.fileExport.start()
    onOpened: {
        // The name without its extension, ready to be typed over.
        const dot = nameField.text.lastIndexOf(".")
        nameField.forceActiveFocus()
        nameField.select(0, dot > 0 ? dot : nameField.text.length)
    }

    Connections {
        target: dialog.fileExport
        function onSaved() { dialog.close() }
        function onConfirmingReplaceChanged() {
            if (dialog.fileExport.confirmingReplace)
                replaceDialog.open()
            else
                replaceDialog.close()
        }
    }

    contentItem: ColumnLayout {
        spacing: 8
        Label {
            text: "File name"
            font.pixelSize: 12
            color: dialog.neutralText
        }
        TextField {
            id: nameField
            objectName: "exportFileNameField"
            Layout.fillWidth: true
            text: dialog.fileExport.fileName
            selectByMouse: true
            onTextEdited: dialog.fileExport.fileName = text
            onAccepted: {
                if (dialog.fileExport.canSave)
                    dialog.fileExport.save()
            }
        }
        Label {
            Layout.topMargin: 6
            text: "Folder"
            font.pixelSize: 12
            color: dialog.neutralText
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: folderText.implicitHeight + 16
                radius: 6
                color: dialog.theme ? dialog.theme.surfaceVariant : "#f1f3f4"
                Label {
                    id: folderText
                    objectName: "exportFolderText"
                    anchors { fill: parent; leftMargin: 10; rightMargin: 10 }
                    verticalAlignment: Text.AlignVCenter
                    text: dialog.fileExport.folder
                    elide: Text.ElideMiddle
                }
            }
            Button {
                objectName: "exportChooseFolderButton"
                text: "Choose…"
                flat: true
                onClicked: folderDialog.open()
            }
        }
        Label {
            objectName: "exportFileError"
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: dialog.fileExport.error !== ""
            text: dialog.fileExport.error
            color: dialog.theme ? dialog.theme.error : "#b3261e"
            wrapMode: Text.Wrap
        }
    }

    footer: RowLayout {
        spacing: 4
        Item { Layout.fillWidth: true }
        Button {
            Layout.bottomMargin: 8
            text: "Cancel"
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "exportSaveButton"
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            text: "Save"
            flat: true
            enabled: dialog.fileExport.canSave
            onClicked: dialog.fileExport.save()
        }
    }

    FolderDialog {
        id: folderDialog
        objectName: "exportFolderDialog"
        title: "Choose a Folder"
        currentFolder: dialog.fileExport.folderUrl
        onAccepted: dialog.fileExport.chooseFolder(folderDialog.selectedFolder)
    }

    Dialog {
        id: replaceDialog
        objectName: "exportReplaceDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(440, parent ? parent.width - 40 : 440)
        modal: true
        title: "Replace File?"
        closePolicy: Popup.CloseOnEscape
        onClosed: dialog.fileExport.keepExisting()
        contentItem: Label {
            objectName: "exportReplaceQuestion"
            text: dialog.fileExport.replaceQuestion
            wrapMode: Text.Wrap
        }
        footer: RowLayout {
            spacing: 4
            Item { Layout.fillWidth: true }
            Button {
                Layout.bottomMargin: 8
                text: "Cancel"
                flat: true
                onClicked: dialog.fileExport.keepExisting()
            }
            Button {
                objectName: "exportReplaceButton"
                Layout.rightMargin: 16
                Layout.bottomMargin: 8
                flat: true
                onClicked: dialog.fileExport.replace()
                contentItem: Label {
                    text: "Replace"
                    color: dialog.theme ? dialog.theme.error : "#b3261e"
                    font.weight: Font.Medium
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }
    }
}
