import QtQuick

// The busy sign shown while a recognition runs: a ring of dots whose brightest
// dot moves on a few times a second. A smoothly turning spinner asks for a new
// frame at the display's full rate (without vsync, as fast as the machine can
// draw), and that drawing takes a core from the recognition it waits for; a
// handful of frames a second keeps the sign alive for almost nothing.
Item {
    id: spinner
    property bool running: true
    property color color: "black"
    property real size: 16
    // Milliseconds between steps: under seven frames a second.
    readonly property int stepInterval: 150
    readonly property int dots: 8
    property int step: 0

    implicitWidth: size
    implicitHeight: size

    // The Qt 6.4 linter does not follow the root's id into the delegate.
    Repeater {
        model: spinner.dots
        Rectangle {
            required property int index
            readonly property real angle: 2 * Math.PI * index / spinner.dots // qmllint disable unqualified
            readonly property real orbit: (spinner.size - width) / 2 // qmllint disable unqualified
            // Steps since this dot was the brightest one.
            readonly property int age: (spinner.step - index + spinner.dots) % spinner.dots // qmllint disable unqualified
            width: Math.max(2, spinner.size / 5) // qmllint disable unqualified
            height: width
            radius: width / 2
            color: spinner.color // qmllint disable unqualified
            x: orbit + orbit * Math.sin(angle)
            y: orbit - orbit * Math.cos(angle)
            opacity: spinner.running ? 1 - 0.8 * age / (spinner.dots - 1) : 0.35 // qmllint disable unqualified
        }
    }
    Timer {
        objectName: "stepTimer"
        interval: spinner.stepInterval
        repeat: true
        running: spinner.running && spinner.visible
        onTriggered: spinner.step = (spinner.step + 1) % spinner.dots
    }
}
