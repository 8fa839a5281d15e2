import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Shared

// The recording's error, in a light red box.
Rectangle {
    id: banner
    required property ThemeViewModel theme
    property string message: ""

    implicitHeight: row.implicitHeight + 12
    radius: 8
    color: theme ? theme.errorContainer : "#fde0dc"

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 8
        MaterialIcon {
            Layout.alignment: Qt.AlignVCenter
            size: 18
            name: "error"
            color: banner.theme ? banner.theme.error : "red"
        }
        Label {
            objectName: "errorText"
            Layout.fillWidth: true
            text: banner.message
            color: banner.theme ? banner.theme.error : "red"
            font.pointSize: 12
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
