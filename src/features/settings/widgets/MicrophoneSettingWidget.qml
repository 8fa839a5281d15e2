import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Settings
import Quillet.Shared

// The microphone drop-down: "Default Microphone", then every input of the
// sound server. A stored input that is not connected shows the default and
// a note.
ColumnLayout {
    id: root
    required property AudioPageViewModel model
    required property ThemeViewModel theme
    spacing: 6

    Label {
        text: "Microphone"
        font.pixelSize: 13
        color: root.theme ? root.theme.onSurfaceVariant : "#555555"
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        MaterialIcon {
            name: "mic"
            size: 22
            color: root.theme ? root.theme.primary : "#1565c0"
        }
        SettingsComboBox {
            objectName: "microphoneBox"
            Layout.fillWidth: true
            model: root.model ? root.model.devices : []
            currentValueShown: root.model ? root.model.currentDevice : "default"
            onChosen: (value) => root.model.chooseDevice(value)
            onPressedChanged: if (pressed && root.model) root.model.refreshDevices()
        }
    }
    Label {
        objectName: "missingDeviceNote"
        Layout.fillWidth: true
        visible: text.length > 0
        text: root.model ? root.model.missingDeviceNote : ""
        wrapMode: Text.WordWrap
        color: "#e65100"
    }
}
