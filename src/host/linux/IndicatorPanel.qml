import QtQuick
import QtQuick.Window
import Quillet.Host

// The floating recording indicator. Presents only: everything it shows comes
// from `indicator` (IndicatorPanel), and a click goes back to it.
Window {
    id: panel

    required property IndicatorPanelModel indicator

    readonly property bool recording: indicator.phase === IndicatorPanelModel.Recording
    readonly property bool transcribing: indicator.phase === IndicatorPanelModel.Transcribing
    readonly property bool showsMessage: indicator.phase === IndicatorPanelModel.Message

    title: indicator.title
    width: 300
    height: 40
    // Never takes the focus away from the application being dictated into.
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    // Opaque: without a compositor transparent areas would be black anyway.
    color: "#202124"

    Row {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 10

        Rectangle {
            objectName: "recordingDot"
            visible: !panel.showsMessage
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            radius: 5
            // Red while recording; amber, blinking, while the text is made.
            // Two frames a second, not an animation: a panel redrawn at full
            // rate would take a core from the recognition it reports on.
            property bool dim: false
            color: panel.recording ? "#ea4335" : "#fbbc04"
            opacity: dim && panel.transcribing ? 0.35 : 1
            Timer {
                interval: 500
                repeat: true
                running: panel.transcribing && panel.visible
                onTriggered: parent.dim = !parent.dim
            }
        }

        Text {
            objectName: "transcribingLabel"
            visible: panel.transcribing
            anchors.verticalCenter: parent.verticalCenter
            text: "Transcribing…"
            color: "#e8eaed"
            font.pixelSize: 13
        }

        Text {
            objectName: "elapsed"
            visible: !panel.showsMessage
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            text: panel.indicator.elapsedText
            color: "#e8eaed"
            font.pixelSize: 13
            font.family: "monospace"
        }

        Item {
            id: bars
            objectName: "levelBars"
            visible: panel.recording
            anchors.verticalCenter: parent.verticalCenter
            width: panel.indicator.bars.length * 4
            height: 24

            Repeater {
                model: panel.indicator.bars
                Rectangle {
                    required property int index
                    required property real modelData
                    x: index * 4
                    width: 3
                    height: Math.max(2, modelData * parent.height)
                    anchors.verticalCenter: parent.verticalCenter
                    radius: 1
                    color: "#8ab4f8"
                }
            }
        }

        Text {
            objectName: "message"
            visible: panel.showsMessage
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: panel.indicator.messageText
            // A notice asks the user to act: it stands out from a passing message.
            color: panel.indicator.notice.length > 0 ? "#fdd663" : "#e8eaed"
            font.pixelSize: 13
            elide: Text.ElideRight
        }

        Text {
            objectName: "hotkey"
            visible: panel.recording
            anchors.verticalCenter: parent.verticalCenter
            text: panel.indicator.hotkeyText.length > 0 ? panel.indicator.hotkeyText + " to stop" : ""
            color: "#bdc1c6"
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: panel.indicator.click()
    }
}
