import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Recording
import Quillet.Shared

// The strip that takes one audio file: dropped on it, or chosen in the file
// dialog a click opens. Idle, busy (fainter, clicks do nothing) and a file
// dragged over it (accent colours) blend over 150 ms.
Rectangle {
    id: zone
    required property UploadViewModel upload
    required property ThemeViewModel theme
    readonly property int look: upload.zoneLook
    readonly property bool dragOver: look === UploadViewModel.DragOver
    readonly property color accent: theme ? theme.primary : "#1e88e5"
    readonly property color plain: theme ? theme.onSurfaceVariant : "#505050"

    radius: 12
    color: dragOver ? Qt.rgba(accent.r, accent.g, accent.b, 0.12)
                    : (theme ? theme.surfaceVariant : "#f0f0f0")
    border.width: dragOver ? 2 : 1
    border.color: dragOver ? accent : (theme ? theme.outlineVariant : "#c0c0c0")
    Behavior on color { ColorAnimation { duration: 150 } }
    Behavior on border.color { ColorAnimation { duration: 150 } }
    Behavior on border.width { NumberAnimation { duration: 150 } }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 6
        opacity: zone.dragOver ? 1.0 : (zone.look === UploadViewModel.Busy ? 0.3 : 0.5)
        Behavior on opacity { NumberAnimation { duration: 150 } }
        MaterialIcon {
            objectName: "dropZoneIcon"
            Layout.alignment: Qt.AlignHCenter
            size: 32
            name: zone.upload.zoneIcon
            color: zone.dragOver ? zone.accent : zone.plain
        }
        Label {
            objectName: "dropZoneText"
            Layout.alignment: Qt.AlignHCenter
            text: zone.upload.zoneText
            color: zone.dragOver ? zone.accent : zone.plain
            font.pointSize: 11
        }
    }

    MouseArea {
        objectName: "dropZoneClickArea"
        anchors.fill: parent
        enabled: !zone.upload.busy
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: zone.upload.browse()
    }
    DropArea {
        anchors.fill: parent
        onEntered: (drag) => {
            zone.upload.dragEntered()
            drag.accepted = !zone.upload.busy
        }
        onExited: zone.upload.dragExited()
        onDropped: (drop) => {
            zone.upload.drop(drop.urls)
            drop.accept()
        }
    }
}
