import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Shared

// A settings page: a vertically scrolling column that opens with a large
// heading and a one-line explanation.
Flickable {
    id: page
    required property ThemeViewModel theme
    property string heading
    property string explanation
    default property alias content: body.data

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 48
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        x: 32
        y: 24
        width: page.width - 64
        spacing: 16
        Label {
            objectName: "pageHeading"
            text: page.heading
            font.pixelSize: 28
            font.weight: Font.Bold
            color: page.theme ? page.theme.onSurface : "black"
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: -8
            text: page.explanation
            wrapMode: Text.WordWrap
            font.pixelSize: 14
            color: page.theme ? page.theme.onSurfaceVariant : "#555555"
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 16
        }
    }
}
