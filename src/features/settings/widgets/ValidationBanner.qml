import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Shared

// A full-width banner: the settings' errors (light red) or warnings (light
// orange), one bulleted line each.
Rectangle {
    id: banner
    property bool isError: true
    property string title
    property var lines: []

    visible: lines.length > 0
    implicitHeight: visible ? column.implicitHeight + 24 : 0
    color: isError ? "#ffebee" : "#fff3e0"
    border.color: isError ? "#ef9a9a" : "#ffcc80"

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12
        MaterialIcon {
            Layout.alignment: Qt.AlignTop
            name: banner.isError ? "error" : "warning"
            color: banner.isError ? "#c62828" : "#ef6c00"
            size: 22
        }
        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: 4
            Label {
                objectName: banner.isError ? "errorBannerTitle" : "warningBannerTitle"
                text: banner.title
                font.weight: Font.Bold
                color: banner.isError ? "#b71c1c" : "#e65100"
            }
            Repeater {
                model: banner.lines
                delegate: Label {
                    required property string modelData
                    Layout.fillWidth: true
                    text: "• " + modelData
                    wrapMode: Text.WordWrap
                    color: "#3e2723"
                }
            }
        }
    }
}
