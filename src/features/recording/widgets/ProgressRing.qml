import QtQuick
import QtQuick.Shapes

// A small circular progress indicator: the arc of `value` (0 to 1) when it is
// above 0, otherwise a quarter arc turning without end.
Item {
    id: ring
    property real value: 0
    property color color: "black"
    property real size: 16
    readonly property bool determinate: value > 0

    implicitWidth: size
    implicitHeight: size

    Shape {
        id: arc
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: ring.color
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.size / 2
                centerY: ring.size / 2
                radiusX: ring.size / 2 - 1.5
                radiusY: ring.size / 2 - 1.5
                startAngle: -90
                sweepAngle: ring.determinate ? 360 * Math.min(1, ring.value) : 90
            }
        }
        RotationAnimator on rotation {
            running: !ring.determinate && ring.visible
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}
