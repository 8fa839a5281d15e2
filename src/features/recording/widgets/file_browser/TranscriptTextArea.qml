import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillet.Recording
import Quillet.Shared

// The last transcript in full: a title with a copy button, then the text,
// selectable and scrolling.
ColumnLayout {
    id: area
    required property HomePageViewModel page
    required property ThemeViewModel theme
    property string text: ""
    spacing: 4

    RowLayout {
        Layout.fillWidth: true
        Label {
            text: "Transcription"
            font.bold: true
            font.pointSize: 11
            Layout.fillWidth: true
        }
        TranscriptCopyButton {
            objectName: "transcriptAreaCopyButton"
            page: area.page
            copyText: area.text
            iconColor: area.theme ? area.theme.onSurfaceVariant : Material.foreground
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: area.theme ? area.theme.outlineVariant : "#c0c0c0"
    }
    ScrollView {
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        TextArea {
            objectName: "transcriptAreaText"
            text: area.text
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font.pointSize: 14
            background: null
            padding: 0
        }
    }
}
