import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The main window. Sized, placed and shown from C++ (start-up preparation):
// a window manager honours a position only when it is set before mapping.
ApplicationWindow {
    id: window
    title: "Quillet"
    width: 500
    height: 165
    visible: false

    Material.theme: Material.System

    Label {
        anchors.centerIn: parent
        text: "Quillet"
        font.pixelSize: 24
    }
}
