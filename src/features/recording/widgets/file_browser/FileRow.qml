import QtQuick
import QtQuick.Controls
import Quillet.Recording
import Quillet.Shared

// One row of the list: a transcript (selection dot, date, source badge,
// name, size) or a recording still waiting for its transcript (orange, with
// a Transcribe button). Positions are plain arithmetic, no layouts: rows are
// made and reused while thousands scroll past.
Rectangle {
    id: row
    required property FileBrowserViewModel fileBrowser
    required property ThemeViewModel theme
    required property int index
    required property int kind
    required property string path
    required property string created
    required property string sourceType
    required property string name
    required property string size
    required property bool selected
    required property bool busy

    signal contextMenuAsked(string path, string name, real x, real y)

    readonly property bool pending: kind === FileList.RowKind.PendingRecording
    readonly property color orange: "#ef6c00" // also the pending icon's
    readonly property real lead: 20
    readonly property real unit: (width - lead - 8) / 7

    objectName: "fileRow" + index
    height: 36
    color: pending ? Qt.rgba(1.0, 0.6, 0.0, theme.dark ? 0.16 : 0.10)
                   : selected ? Qt.rgba(theme.primary.r, theme.primary.g, theme.primary.b, 0.12) : "transparent"

    function badgeColor(type: string): color {
        if (type === "Live")
            return "#1e88e5"
        if (type === "Upload")
            return "#43a047"
        if (type === "Orphaned File")
            return row.orange
        return "#9e9e9e"
    }

    Rectangle {
        visible: row.pending || row.selected
        width: 3
        height: parent.height
        color: row.pending ? row.orange : row.theme.primary
    }
    Rectangle {
        visible: !row.pending
        x: 9
        anchors.verticalCenter: parent.verticalCenter
        width: 7
        height: 7
        radius: 3.5
        color: row.selected ? row.theme.primary : "transparent"
        border.width: 1
        border.color: row.selected ? row.theme.primary : row.theme.outlineVariant
    }
    // Only pending rows make their icon and button: transcript rows stay light.
    Loader {
        active: row.pending
        x: 5
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: MaterialIcon {
            name: "schedule"
            size: 15
            color: "#ef6c00"
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => {
            if (row.pending)
                return
            if (mouse.button === Qt.RightButton)
                row.contextMenuAsked(row.path, row.name, mouse.x, mouse.y)
            else
                row.fileBrowser.select(row.path)
        }
    }

    Label {
        x: row.lead
        width: 2 * row.unit - 4
        anchors.verticalCenter: parent.verticalCenter
        text: row.created
        font.pointSize: 8
        elide: Text.ElideRight
        color: row.theme.onSurfaceVariant
    }
    Rectangle {
        id: badgeBox
        x: row.lead + 2 * row.unit
        anchors.verticalCenter: parent.verticalCenter
        // A pending row's badge is longer; its name moves up behind it.
        width: Math.min(badge.implicitWidth + 10, row.pending ? 2 * row.unit : row.unit - 4)
        height: 18
        radius: 9
        color: Qt.rgba(0, 0, 0, 0)
        border.width: 1
        border.color: row.badgeColor(row.sourceType)
        Label {
            id: badge
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 6)
            text: row.sourceType
            elide: Text.ElideRight
            font.pointSize: 8
            color: row.badgeColor(row.sourceType)
        }
    }
    Label {
        objectName: "fileRowName"
        x: row.pending ? badgeBox.x + badgeBox.width + 6 : row.lead + 3 * row.unit
        width: (row.pending ? transcribe.x - x : 3 * row.unit) - 6
        anchors.verticalCenter: parent.verticalCenter
        text: row.name
        elide: Text.ElideMiddle
        font.bold: row.selected
        color: row.selected ? row.theme.primary : row.theme.onSurface
    }
    Label {
        visible: !row.pending
        x: row.lead + 6 * row.unit
        width: row.unit
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignRight
        text: row.size
        font.pointSize: 9
        color: row.theme.onSurfaceVariant
    }
    Item {
        id: transcribe
        visible: row.pending
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: row.pending ? 92 : 0
        height: parent.height
        Loader {
            active: row.pending && !row.busy
            anchors.centerIn: parent
            sourceComponent: Button {
                objectName: "transcribeButton"
                text: "Transcribe"
                flat: true
                font.capitalization: Font.MixedCase
                font.pointSize: 9
                topInset: 2
                bottomInset: 2
                // The Qt 6.4 linter does not follow the row's id into the component.
                onClicked: row.fileBrowser.transcribePending(row.path) // qmllint disable unqualified
            }
        }
        Loader {
            active: row.busy
            anchors.centerIn: parent
            sourceComponent: StepSpinner {
                size: 20
                color: row.orange // qmllint disable unqualified
            }
        }
    }
}
