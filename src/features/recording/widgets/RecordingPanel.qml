import QtQuick
import QtQuick.Layouts

// The waveform box above the control bar.
ColumnLayout {
    id: panel
    required property QtObject page
    required property QtObject theme
    spacing: 10

    WaveformArea {
        objectName: "waveformArea"
        Layout.fillWidth: true
        Layout.preferredHeight: panel.page.waveformHeight
        page: panel.page
        theme: panel.theme
    }
    ControlBar {
        objectName: "controlBar"
        Layout.fillWidth: true
        page: panel.page
        theme: panel.theme
    }
}
