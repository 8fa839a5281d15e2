import QtQuick
import QtQuick.Controls
import Quillet.Recording
import Quillet.Shared

// The browser's left pane: the column headers and the rows, or what stands
// in for them while loading, after a failure, or with nothing to list.
Item {
    id: pane
    required property FileBrowserViewModel fileBrowser
    required property ThemeViewModel theme
    readonly property int status: fileBrowser.listStatus

    BusyIndicator {
        objectName: "fileListLoading"
        anchors.centerIn: parent
        width: 32
        height: 32
        visible: pane.status === FileBrowserViewModel.ListStatus.Loading
        running: visible
    }
    Label {
        objectName: "fileListError"
        anchors.centerIn: parent
        width: parent.width - 32
        visible: pane.status === FileBrowserViewModel.ListStatus.Failed
        text: "Error: " + pane.fileBrowser.listError
        color: pane.theme.error
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
    Column {
        objectName: "fileListEmpty"
        anchors.centerIn: parent
        spacing: 8
        visible: pane.status === FileBrowserViewModel.ListStatus.Empty
        MaterialIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "folder"
            size: 40
            color: pane.theme.onSurfaceVariant
        }
        Label {
            text: "No transcriptions yet"
            color: pane.theme.onSurfaceVariant
        }
    }

    FileListHeader {
        id: header
        objectName: "fileListHeader"
        visible: pane.status === FileBrowserViewModel.ListStatus.Ready
        width: parent.width
        fileBrowser: pane.fileBrowser
        theme: pane.theme
    }
    ListView {
        id: list
        objectName: "fileListView"
        visible: header.visible
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: pane.fileBrowser.fileList
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        // The Qt 6.4 linter does not follow the pane's ids into the delegate.
        delegate: FileRow {
            width: list.width // qmllint disable unqualified
            fileBrowser: pane.fileBrowser // qmllint disable unqualified
            theme: pane.theme // qmllint disable unqualified
            onContextMenuAsked: (path, name, x, y) => contextMenu.openFor(path, name) // qmllint disable unqualified
        }
    }

    Menu {
        id: contextMenu
        objectName: "fileContextMenu"
        property string path: ""
        property string name: ""
        function openFor(rowPath: string, rowName: string) {
            path = rowPath
            name = rowName
            popup()
        }
        MenuItem {
            objectName: "renameMenuItem"
            text: "Rename"
            icon.color: pane.theme.onSurface
            contentItem: Row {
                spacing: 12
                MaterialIcon { name: "edit"; size: 18; color: pane.theme.onSurface; anchors.verticalCenter: parent.verticalCenter }
                Label { text: "Rename"; anchors.verticalCenter: parent.verticalCenter }
            }
            onTriggered: renameDialog.openFor(contextMenu.path, contextMenu.name)
        }
        MenuSeparator {}
        MenuItem {
            objectName: "deleteMenuItem"
            text: "Delete"
            contentItem: Row {
                spacing: 12
                MaterialIcon { name: "delete"; size: 18; color: pane.theme.error; anchors.verticalCenter: parent.verticalCenter }
                Label { text: "Delete"; color: pane.theme.error; anchors.verticalCenter: parent.verticalCenter }
            }
            // The dialog opens once the browser knows what to ask.
            onTriggered: pane.fileBrowser.askToDelete(contextMenu.path)
        }
    }
    RenameDialog {
        id: renameDialog
        fileBrowser: pane.fileBrowser
        theme: pane.theme
    }
    DeleteDialog {
        id: deleteDialog
        fileBrowser: pane.fileBrowser
        theme: pane.theme
    }
    Connections {
        target: pane.fileBrowser
        function onDeleteAsked(path: string, displayName: string, recordingName: string, recordingNote: string,
                               deleteRecording: bool) {
            deleteDialog.openFor(path, displayName, recordingName, recordingNote, deleteRecording)
        }
    }
}
