import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Recording
import Quillet.Shared

// "Rename File": one field, prefilled with the display name. An empty name
// or one with characters file systems refuse keeps the dialog open with the
// reason; typing clears it.
Dialog {
    id: dialog
    objectName: "renameDialog"
    required property FileBrowserViewModel fileBrowser
    required property ThemeViewModel theme
    property string path: ""
    property string error: ""

    title: "Rename File"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(400, parent ? parent.width - 32 : 400)

    function openFor(rowPath: string, displayName: string) {
        path = rowPath
        field.text = displayName
        error = ""
        open()
    }
    function tryRename() {
        const why = fileBrowser.renameError(field.text)
        if (why !== "") {
            error = why
            field.forceActiveFocus() // typing goes on in the field
            return
        }
        fileBrowser.rename(path, field.text)
        close()
    }
    onOpened: {
        field.forceActiveFocus()
        field.selectAll()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 4
        Label {
            text: "File name"
            font.pointSize: 9
            color: dialog.theme.onSurfaceVariant
        }
        TextField {
            id: field
            objectName: "renameField"
            Layout.fillWidth: true
            placeholderText: "Enter new name"
            onTextEdited: dialog.error = ""
            onAccepted: dialog.tryRename()
        }
        Label {
            objectName: "renameErrorText"
            visible: dialog.error.length > 0
            text: dialog.error
            color: dialog.theme.error
            font.pointSize: 9
        }
    }
    footer: DialogButtonBox {
        Button {
            objectName: "renameCancelButton"
            text: "Cancel"
            flat: true
            focusPolicy: Qt.NoFocus
            onClicked: dialog.close()
        }
        Button {
            objectName: "renameConfirmButton"
            text: "Rename"
            flat: true
            focusPolicy: Qt.NoFocus
            onClicked: dialog.tryRename()
        }
    }
}
