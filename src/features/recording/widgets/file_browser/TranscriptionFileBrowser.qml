import QtQuick
import QtQuick.Controls
import Quillet.Recording
import Quillet.Shared

// The transcription file browser: the list pane, a draggable divider and the
// preview pane, in one rounded box, with a message bar for what was done.
Rectangle {
    id: root
    required property FileBrowserViewModel fileBrowser
    required property ThemeViewModel theme

    radius: 12
    color: "transparent"
    border.width: 1
    border.color: theme.outlineVariant
    clip: true

    // Stored width, else a third; within 250 px and 60 % of the browser.
    readonly property real listWidth: paneWidth(width, fileBrowser.storedListWidth)
    function paneWidth(browserWidth: real, stored: real): real {
        return fileBrowser.listPaneWidth(browserWidth)
    }
    function tint(c: color, alpha: real): color {
        return Qt.rgba(c.r, c.g, c.b, alpha)
    }

    FileListPane {
        id: listPane
        objectName: "fileListPane"
        x: 1
        y: 1
        width: root.listWidth - 1
        height: root.height - 2
        fileBrowser: root.fileBrowser
        theme: root.theme
    }

    Rectangle {
        id: divider
        objectName: "fileBrowserDivider"
        x: root.listWidth
        width: 6
        height: root.height
        readonly property bool active: dragArea.containsMouse || dragArea.pressed
        color: active ? root.tint(root.theme.primary, 0.35) : root.tint(root.theme.outlineVariant, 0.5)
        MouseArea {
            id: dragArea
            objectName: "fileBrowserDividerArea"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.SplitHCursor
            property real lastX: 0
            onPressed: (mouse) => { lastX = mapToItem(root, mouse.x, 0).x }
            onPositionChanged: (mouse) => {
                if (!pressed)
                    return
                const x = mapToItem(root, mouse.x, 0).x
                root.fileBrowser.dragDivider(root.listWidth, x - lastX, root.width)
                lastX = x
            }
        }
    }

    ContentPreview {
        objectName: "contentPreview"
        x: divider.x + divider.width
        y: 1
        width: root.width - x - 1
        height: root.height - 2
        preview: root.fileBrowser.preview
        theme: root.theme
    }

    // What was done, or why it failed, for a few seconds.
    Rectangle {
        id: messageBar
        objectName: "fileBrowserMessage"
        property string text: ""
        property bool isError: false
        visible: text.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        width: Math.min(root.width - 32, messageLabel.implicitWidth + 32)
        height: messageLabel.implicitHeight + 16
        radius: 6
        color: isError ? root.theme.error : root.theme.inverseSurface
        Label {
            id: messageLabel
            objectName: "fileBrowserMessageText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, root.width - 64)
            text: messageBar.text
            elide: Text.ElideRight
            color: messageBar.isError ? root.theme.onError : root.theme.onInverseSurface
        }
        Timer {
            id: messageTimer
            onTriggered: messageBar.text = ""
        }
    }
    Connections {
        target: root.fileBrowser
        function onMessageShown(text: string, milliseconds: int, isError: bool) {
            messageBar.text = text
            messageBar.isError = isError
            messageTimer.interval = milliseconds
            messageTimer.restart()
        }
    }
}
