import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Settings
import Quillet.Shared

// The Additional page: keyboard shortcut, voice detection and appearance.
Item {
    id: root
    required property AdditionalPageViewModel model
    required property ThemeViewModel theme
    readonly property color muted: theme ? theme.onSurfaceVariant : "#555555"

    SettingsPageColumn {
        anchors.fill: parent
        theme: root.theme
        heading: "Additional"
        explanation: "Fine-tune how Quillet works."

        SettingsCard {
            theme: root.theme
            title: "Keyboard Shortcut"
            explanation: "The global shortcut to start and stop recording."
            HotkeySettingWidget {
                Layout.fillWidth: true
                controller: root.model.hotkeyCapture
            }
        }
        SettingsCard {
            theme: root.theme
            title: "Voice Detection"
            explanation: "Increase if quiet speech is cut off, decrease if background noise is transcribed."
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Slider {
                    id: slider
                    objectName: "sensitivitySlider"
                    Layout.fillWidth: true
                    from: 0.0
                    to: 1.0
                    stepSize: 0.1
                    snapMode: Slider.SnapAlways
                    value: root.model.sensitivity
                    onMoved: root.model.setSensitivity(value)
                }
                Label {
                    objectName: "sensitivityText"
                    Layout.preferredWidth: 45
                    horizontalAlignment: Text.AlignRight
                    text: root.model.sensitivityText
                    font.weight: Font.DemiBold
                    color: root.theme ? root.theme.onSurface : "black"
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.rightMargin: 53
                Label {
                    text: "Ignore quiet sounds"
                    font.pixelSize: 12
                    color: root.muted
                }
                Item { Layout.fillWidth: true }
                Label {
                    text: "Catch everything"
                    font.pixelSize: 12
                    color: root.muted
                }
            }
        }
        SettingsCard {
            theme: root.theme
            title: "Appearance"
            explanation: "Choose light or dark mode."
            AppearanceSettingWidget {
                Layout.fillWidth: true
                model: root.model
                theme: root.theme
            }
        }
    }
}
