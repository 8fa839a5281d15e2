import QtQuick
import QtQuick.Controls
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
            // The audio drop zone goes here.
            PlaceholderBox {
                objectName: "dropZonePlaceholder"
                visible: home.expandedLayout
                Layout.fillWidth: true
                Layout.preferredHeight: 120
                theme: home.theme
                text: "Audio drop zone"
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
            ErrorBanner {
                objectName: "errorBanner"
                visible: message.length > 0
                Layout.fillWidth: true
                theme: home.theme
                message: home.page.errorMessage
            }
        }
    }

    InfoMessageDialog {
        id: info
        objectName: "infoMessageDialog"
    }
    Connections {
        target: home.page
        function onInfoMessageShown(message) { info.show(message) }
    }
}
