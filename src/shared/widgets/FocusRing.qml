import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The keyboard focus ring of one window: an outline in the accent colour
// around whichever control has visual (keyboard) focus, drawn above
// everything the window shows, its popups included. One per window; the
// controls need nothing of their own. Text fields are left to their own
// caret and underline.
Item {
    id: ring
    // The window it sits in, whose focus it follows.
    readonly property Window window: Window.window
    // Any item: only controls have "visualFocus".
    readonly property var target: window ? window.activeFocusItem : null
    readonly property bool targetHasVisualFocus: target !== null && target.visible
                                                && target.visualFocus === true
    readonly property int gap: 2

    objectName: "focusRing"
    parent: Overlay.overlay
    z: 1000000
    visible: targetHasVisualFocus
    enabled: false // never in the way of a click

    function place() {
        if (!ring.targetHasVisualFocus || !ring.parent)
            return
        const at = ring.target.mapToItem(ring.parent, 0, 0)
        const x = at.x - ring.gap
        const y = at.y - ring.gap
        const width = ring.target.width + 2 * ring.gap
        const height = ring.target.height + 2 * ring.gap
        if (ring.x !== x) ring.x = x
        if (ring.y !== y) ring.y = y
        if (ring.width !== width) ring.width = width
        if (ring.height !== height) ring.height = height
    }
    onTargetChanged: place()
    onTargetHasVisualFocusChanged: place()
    // Each frame: the focused control may have moved, scrolled or grown.
    Connections {
        target: ring.window
        function onAfterAnimating() { ring.place() }
    }

    Rectangle {
        objectName: "focusRingOutline"
        anchors.fill: parent
        color: "transparent"
        border.width: 2
        border.color: ring.Material.accent
        // Round controls get a round ring.
        radius: {
            const background = ring.target ? ring.target.background : null
            const inner = background && background.radius !== undefined ? background.radius : 4
            return Math.min(inner + ring.gap, Math.min(width, height) / 2)
        }
    }
}
