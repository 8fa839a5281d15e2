import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Settings
import Quillet.Shared

// The Audio page: the input device and the switch for quiet input.
Item {
    id: root
    required property AudioPageViewModel model
    required property ThemeViewModel theme

    SettingsPageColumn {
        anchors.fill: parent
        theme: root.theme
        heading: "Audio"
        explanation: "Configure your microphone and audio input"

        SettingsCard {
            theme: root.theme
            title: "Input Device"
            MicrophoneSettingWidget {
                Layout.fillWidth: true
                model: root.model
                theme: root.theme
            }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: "Increase Mic during recording"
                    color: root.theme ? root.theme.onSurface : "black"
                }
                Switch {
                    objectName: "autoIncreaseSwitch"
                    checked: root.model.autoIncreaseVolume
                    onToggled: root.model.setAutoIncreaseVolume(checked)
                }
            }
        }
    }
}
