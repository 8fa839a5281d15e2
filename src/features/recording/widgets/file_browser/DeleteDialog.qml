import QtQuick
import QtQuick.Controls
import Quillet.Recording
import Quillet.Shared

// "Delete File": asks once, names the file, says it cannot be undone.
Dialog {
    id: dialog
    objectName: "deleteDialog"
    required property FileBrowserViewModel fileBrowser
    required property ThemeViewModel theme
    property string path: ""
    property string displayName: ""

    title: "Delete File"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)

    function openFor(rowPath: string, name: string) {
        path = rowPath
        displayName = name
        open()
    }

    Label {
        objectName: "deleteDialogText"
        width: parent.width
        wrapMode: Text.Wrap
        text: "Are you sure you want to delete \"" + dialog.displayName + "\"?\n\nThis action cannot be undone."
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
                dialog.fileBrowser.remove(dialog.path)
                dialog.close()
            }
        }
    }
}
