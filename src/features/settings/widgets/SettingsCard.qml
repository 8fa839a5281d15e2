import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Shared

// A card on a settings page: a semi-bold title, an optional one-line
// explanation, then the controls it holds.
Rectangle {
    id: card
    required property ThemeViewModel theme
    property string title
    property string explanation
    default property alias content: body.data

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: theme ? theme.surfaceVariant : "#eeeeee"
    border.color: theme ? theme.outlineVariant : "#cccccc"
    border.width: 1

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8
        Label {
            visible: card.title.length > 0
            text: card.title
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: card.theme ? card.theme.onSurface : "black"
        }
        Label {
            Layout.fillWidth: true
            visible: card.explanation.length > 0
            text: card.explanation
            wrapMode: Text.WordWrap
            font.pixelSize: 13
            color: card.theme ? card.theme.onSurfaceVariant : "#555555"
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 8
        }
    }
}
