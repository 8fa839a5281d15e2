import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    id: window
    title: "Quillet"
    width: 500
    height: 165
    minimumWidth: 500
    minimumHeight: 165
    maximumWidth: 500
    maximumHeight: 165
    // Shown from C++ once it has been placed: a window manager honours a position
    // only when it is set before the window is mapped.
    visible: false

    Material.theme: Material.System

    Label {
        anchors.centerIn: parent
        text: "Quillet"
        font.pixelSize: 24
    }
}
