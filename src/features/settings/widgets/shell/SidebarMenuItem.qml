import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Shared

// One row of the sidebar; the current page's row is marked with a bar in the
// primary colour, a light tint and a semi-bold label.
Item {
    id: row
    required property ThemeViewModel theme
    property string icon
    property string label
    property bool current: false
    signal clicked()

    implicitHeight: 44
    readonly property color primary: theme ? theme.primary : "#1565c0"
    readonly property color neutral: theme ? theme.onSurfaceVariant : "#444444"

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        radius: 8
        color: row.current ? Qt.rgba(row.primary.r, row.primary.g, row.primary.b, 0.12)
                           : area.containsMouse ? Qt.rgba(row.primary.r, row.primary.g, row.primary.b, 0.05)
                                                : "transparent"
    }
    Rectangle {
        objectName: "currentMark"
        visible: row.current
        x: 8
        width: 3
        height: parent.height
        color: row.primary
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 24
        spacing: 12
        MaterialIcon {
            name: row.icon
            size: 20
            color: row.current ? row.primary : row.neutral
        }
        Label {
            Layout.fillWidth: true
            text: row.label
            font.pixelSize: 14
            font.weight: row.current ? Font.DemiBold : Font.Normal
            color: row.current ? row.primary : row.neutral
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.clicked()
    }
}
