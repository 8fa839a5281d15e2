import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Shared

// The hotkey the user chose is not registered: says why, and offers the
// setting where another can be chosen.
Rectangle {
    id: banner
    required property ThemeViewModel theme
    required property string message
    signal chooseHotkey()

    implicitHeight: row.implicitHeight + 8
    radius: 8
    color: theme ? theme.errorContainer : "#fde0dc"

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 6
        spacing: 8
        MaterialIcon {
            Layout.alignment: Qt.AlignVCenter
            size: 18
            name: "error"
            color: banner.theme ? banner.theme.error : "red"
        }
        Label {
            objectName: "hotkeyProblemText"
            Layout.fillWidth: true
            text: banner.message
            color: banner.theme ? banner.theme.error : "red"
            font.pointSize: 11
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Button {
            objectName: "chooseHotkeyButton"
            text: "Choose Hotkey"
            flat: true
            onClicked: banner.chooseHotkey()
        }
    }
}
