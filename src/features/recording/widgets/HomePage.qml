import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Quillet.Recording
import Quillet.Shared

// The main window's home page: the recording panel with the error banner;
// when expanded and tall enough, also the drop zone and the file browser.
Item {
    id: home
    required property HomePageViewModel page
    required property ThemeViewModel theme
    required property FileBrowserViewModel fileBrowser
    readonly property bool expandedLayout: page.expandedLayout
    readonly property int margin: 16

    Binding {
        target: home.page
        property: "availableHeight"
        value: home.height
    }

    // Expanded: the column fills the height and the file browser takes the
    // rest. Collapsed: the column has its natural height and scrolls.
    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: home.expandedLayout ? height : column.implicitHeight + 2 * home.margin
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: column
            objectName: home.expandedLayout ? "expandedLayout" : "collapsedLayout"
            x: home.margin
            // A strip with room to spare keeps its content centred.
            y: home.expandedLayout ? home.margin : Math.max(home.margin, (flick.height - implicitHeight) / 2)
            width: flick.width - 2 * home.margin
            height: home.expandedLayout ? flick.height - 2 * home.margin : implicitHeight
            spacing: 12

            RecordingPanel {
                objectName: "recordingPanel"
                Layout.fillWidth: true
                page: home.page
                theme: home.theme
            }
            AudioDropZone {
                objectName: "audioDropZone"
                visible: home.expandedLayout
                Layout.fillWidth: true
                Layout.preferredHeight: 120
                upload: home.page.upload
                theme: home.theme
            }
            // The transcription file browser takes the rest.
            TranscriptionFileBrowser {
                objectName: "fileBrowser"
                visible: home.expandedLayout
                Layout.fillWidth: true
                Layout.fillHeight: true
                fileBrowser: home.fileBrowser
                theme: home.theme
            }
            HotkeyProblemBanner {
                objectName: "hotkeyProblemBanner"
                visible: message.length > 0
                Layout.fillWidth: true
                theme: home.theme
                message: home.page.hotkeyProblem
                onChooseHotkey: home.page.openHotkeySettings()
            }
            ErrorBanner {
                objectName: "errorBanner"
                visible: message.length > 0
                Layout.fillWidth: true
                theme: home.theme
                message: home.page.errorMessage
            }
            // A failed file stays explained until the next file or a dismissal.
            ErrorBanner {
                objectName: "uploadErrorBanner"
                visible: message.length > 0
                Layout.fillWidth: true
                theme: home.theme
                message: home.page.upload.errorMessage
                dismissible: true
                onDismissed: home.page.upload.dismissError()
            }
        }
    }

    // The one audio file dialog of the window: the drop zone's click and the
    // tray's "Transcribe File" both open it.
    FileDialog {
        id: audioFileDialog
        objectName: "audioFileDialog"
        title: "Choose an audio file"
        fileMode: FileDialog.OpenFile
        nameFilters: home.page.upload.nameFilters
        currentFolder: home.page.upload.dialogFolder
        onAccepted: home.page.upload.fileDialogAccepted(selectedFile)
        onRejected: home.page.upload.fileDialogRejected()
    }
    Connections {
        target: home.page.upload
        function onFileDialogRequested() { audioFileDialog.open() }
        function onNoticeShown(message, milliseconds) { uploadNotice.show(message, milliseconds) }
    }
    // Drop problems, a refused start and a dictation's note, for a few seconds.
    ToolTip {
        id: uploadNotice
        objectName: "uploadNotice"
        x: (home.width - width) / 2
        y: home.height - height - 8
        background: Rectangle { color: "#455a64"; radius: 4 }
        contentItem: Label { text: uploadNotice.text; color: "white"; wrapMode: Text.WordWrap }
    }

    InfoMessageDialog {
        id: info
        objectName: "infoMessageDialog"
    }
    Connections {
        target: home.page
        function onInfoMessageShown(message) { info.show(message) }
        function onNoticeShown(message, milliseconds) { uploadNotice.show(message, milliseconds) }
        function onControlsChanged() { home.tellHotkeyNotice() }
    }
    function tellHotkeyNotice() {
        if (home.page.hotkeyNotice.length === 0)
            return
        info.show(home.page.hotkeyNotice)
        home.page.dismissHotkeyNotice()
    }
    Component.onCompleted: tellHotkeyNotice()
}
