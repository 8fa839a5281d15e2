import QtQuick
import QtQuick.Layouts
import Quillet.Recording
import Quillet.Shared

// The waveform box above the control bar.
ColumnLayout {
    id: panel
    required property HomePageViewModel page
    required property ThemeViewModel theme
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
