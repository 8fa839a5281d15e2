import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Shared

// A setting that is on or off: what it does on the left, its switch on the
// right, as desktop settings lay them out.
RowLayout {
    id: row
    required property ThemeViewModel theme
    required property string text
    required property bool checked
    // The switch's own name, for finding it in the window.
    property alias switchName: toggle.objectName
    signal switched(bool on)

    Layout.fillWidth: true
    Label {
        Layout.fillWidth: true
        text: row.text
        color: row.theme ? row.theme.onSurface : "black"
    }
    Switch {
        id: toggle
        checked: row.checked
        Accessible.name: row.text
        onToggled: row.switched(checked)
    }
}
