import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Recording
import Quillet.Shared

// The file transcription's progress in the control bar: the ring, the step,
// the stop button of a chunked run, and the start of the text so far.
ColumnLayout {
    id: row
    required property UploadViewModel upload
    required property ThemeViewModel theme
    spacing: 0

    RowLayout {
        spacing: 6
        ProgressRing {
            objectName: "uploadProgressRing"
            Layout.alignment: Qt.AlignVCenter
            value: row.upload.progress
            color: row.theme ? row.theme.primary : "#1e88e5"
        }
        Label {
            objectName: "uploadStatusText"
            Layout.alignment: Qt.AlignVCenter
            text: row.upload.statusText
            font.pointSize: 10
            color: row.theme ? row.theme.onSurface : "black"
        }
        ToolButton {
            objectName: "uploadStopButton"
            visible: row.upload.showsStop
            implicitWidth: 24
            implicitHeight: 24
            padding: 0
            ToolTip.text: "Stop transcription"
            ToolTip.visible: hovered
            ToolTip.delay: 500
            contentItem: Item {
                MaterialIcon {
                    anchors.centerIn: parent
                    size: 18
                    name: "stop"
                    color: row.theme ? row.theme.error : "red"
                }
            }
            onClicked: row.upload.stop()
        }
    }
    Label {
        objectName: "uploadPartialText"
        visible: text.length > 0
        Layout.maximumWidth: 200
        text: row.upload.partialLine
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pointSize: 8
        opacity: 0.6
        color: row.theme ? row.theme.onSurface : "black"
    }
}
