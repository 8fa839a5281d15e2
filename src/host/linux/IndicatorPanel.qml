import QtQuick
import QtQuick.Window
import Quillet.Host

// The floating recording indicator. Presents only: everything it shows comes
// from `indicator` (IndicatorPanel), and a click goes back to it.
Window {
    id: panel

    required property IndicatorPanelModel indicator

    title: "Quillet recording"
    width: 300
    height: 40
    // Never takes the focus away from the application being dictated into.
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    // Opaque: without a compositor transparent areas would be black anyway.
    color: "#202124"

    Row {
        visible: panel.indicator.notice.length === 0
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 10

        Rectangle {
            objectName: "recordingDot"
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            radius: 5
            color: "#ea4335"
        }

        Text {
            objectName: "elapsed"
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
            objectName: "hotkey"
            anchors.verticalCenter: parent.verticalCenter
            text: panel.indicator.hotkeyText.length > 0 ? panel.indicator.hotkeyText + " to stop" : ""
            color: "#bdc1c6"
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }

    // What the user must do about the last dictation, in place of the recording display.
    Text {
        objectName: "notice"
        visible: panel.indicator.notice.length > 0
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        text: panel.indicator.notice
        color: "#fdd663"
        font.pixelSize: 13
        elide: Text.ElideRight
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: panel.indicator.click()
    }
}
