import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Shared

// An error for the user, in a light red box; with a close button when it
// can be dismissed.
Rectangle {
    id: banner
    required property ThemeViewModel theme
    property string message: ""
    property bool dismissible: false
    signal dismissed()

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
        ToolButton {
            objectName: "dismissButton"
            visible: banner.dismissible
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 24
            implicitHeight: 24
            padding: 0
            ToolTip.text: "Dismiss"
            ToolTip.visible: hovered
            ToolTip.delay: 500
            contentItem: Item {
                MaterialIcon {
                    anchors.centerIn: parent
                    size: 16
                    name: "close"
                    color: banner.theme ? banner.theme.error : "red"
                }
            }
            onClicked: banner.dismissed()
        }
    }
}
