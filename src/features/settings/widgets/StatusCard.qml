import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Shared

// One card of the Overview: icon, label, current value and a chevron; a click
// anywhere on it opens its page.
Rectangle {
    id: card
    required property ThemeViewModel theme
    property string icon
    property string label
    property string value
    signal clicked()

    Layout.fillWidth: true
    implicitHeight: 72
    radius: 12
    color: area.containsMouse ? (theme ? theme.secondaryContainer : "#e3e3e3") : (theme ? theme.surfaceVariant : "#eeeeee")
    border.color: theme ? theme.outlineVariant : "#cccccc"

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 16
        Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: 10
            color: card.theme ? Qt.rgba(card.theme.primary.r, card.theme.primary.g, card.theme.primary.b, 0.15) : "#e3f2fd"
            MaterialIcon {
                anchors.centerIn: parent
                name: card.icon
                size: 22
                color: card.theme ? card.theme.primary : "#1565c0"
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                text: card.label
                font.pixelSize: 12
                color: card.theme ? card.theme.onSurfaceVariant : "#555555"
            }
            Label {
                objectName: "statusValue"
                Layout.fillWidth: true
                text: card.value
                font.pixelSize: 17
                font.weight: Font.Medium
                elide: Text.ElideRight
                color: card.theme ? card.theme.onSurface : "black"
            }
        }
        MaterialIcon {
            name: "chevronRight"
            size: 22
            color: card.theme ? card.theme.onSurfaceVariant : "#555555"
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.clicked()
    }
}
