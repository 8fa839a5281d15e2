import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillet.Recording
import Quillet.Shared

// The rounded box above the control bar: the live oscilloscope, the level
// history, the last transcript or the transcribing notice, as the page says.
Rectangle {
    id: area
    required property HomePageViewModel page
    required property ThemeViewModel theme
    readonly property int content: page.waveformContent

    implicitHeight: page.waveformHeight
    radius: 12
    color: theme ? theme.surfaceVariant : "#e0e0e0"
    clip: true

    OscilloscopePainter {
        objectName: "oscilloscope"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        height: 60
        visible: area.content === HomePageViewModel.WaveformContent.Oscilloscope
        samples: area.page.audioSamples
        level: area.page.volumeLevel
        color: area.theme ? area.theme.onSurface : "black"
    }
    LevelHistoryPainter {
        objectName: "levelHistory"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        visible: area.content === HomePageViewModel.WaveformContent.LevelHistory
        history: area.page.levelHistory
        level: area.page.volumeLevel
        color: area.theme ? area.theme.onSurface : "black"
    }
    TranscriptTextArea {
        objectName: "transcriptArea"
        anchors.fill: parent
        anchors.margins: 10
        visible: area.content === HomePageViewModel.WaveformContent.TranscriptArea
        page: area.page
        theme: area.theme
        text: area.page.transcribedText
    }
    RowLayout {
        objectName: "transcriptLine"
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 10
        visible: area.content === HomePageViewModel.WaveformContent.TranscriptLine
        spacing: 4
        TranscriptCopyButton {
            objectName: "transcriptCopyButton"
            page: area.page
            copyText: area.page.transcribedText
            iconColor: area.theme ? area.theme.onSurfaceVariant : Material.foreground
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            Label {
                objectName: "transcriptText"
                width: area.width - 60
                text: area.page.transcribedText
                font.pointSize: 14
                wrapMode: Text.Wrap
                topPadding: 8
                bottomPadding: 8
            }
        }
    }
    Row {
        objectName: "transcribing"
        anchors.centerIn: parent
        visible: area.content === HomePageViewModel.WaveformContent.Transcribing
        spacing: 8
        StepSpinner {
            objectName: "transcribingSpinner"
            size: 16
            running: parent.visible
            color: area.theme ? area.theme.onSurface : "black"
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            text: "Transcribing..."
            opacity: 0.5
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
