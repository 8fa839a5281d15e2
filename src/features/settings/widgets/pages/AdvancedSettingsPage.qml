import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Settings
import Quillet.Shared

// The Additional page: keyboard shortcut and how it works, dictation, voice
// detection, recognition speed, appearance and starting at login.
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
            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                RadioButton {
                    objectName: "toggleMode"
                    text: "Press to start, press again to stop"
                    checked: !root.model.holdToTalk
                    onClicked: root.model.setHoldToTalk(false)
                }
                RadioButton {
                    objectName: "holdMode"
                    text: "Hold to talk"
                    checked: root.model.holdToTalk
                    onClicked: root.model.setHoldToTalk(true)
                }
            }
            SwitchRow {
                theme: root.theme
                switchName: "dictationSounds"
                text: "Play a short sound when a dictation starts and stops"
                checked: root.model.playDictationSounds
                onSwitched: on => root.model.setPlayDictationSounds(on)
            }
        }
        SettingsCard {
            theme: root.theme
            title: "Dictation"
            explanation: "Consecutive dictations into one text stay apart. Saved transcripts are unchanged."
            SwitchRow {
                theme: root.theme
                switchName: "addSpaceSwitch"
                text: "Add a space after each dictation"
                checked: root.model.addSpaceAfterDictation
                onSwitched: on => root.model.setAddSpaceAfterDictation(on)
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
            title: "Recognition Speed"
            explanation: "The model reads only as much audio as you dictated instead of its full 30-second window: short dictations arrive several times sooner, but the models were trained on the full window and may recognise less accurately."
            SwitchRow {
                theme: root.theme
                switchName: "fitEncoderSwitch"
                text: "Faster recognition of short dictations (may reduce accuracy)"
                checked: root.model.fitEncoderToAudio
                onSwitched: on => root.model.setFitEncoderToAudio(on)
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
        SettingsCard {
            theme: root.theme
            title: "Startup"
            explanation: "Start Quillet when you log in."
            SwitchRow {
                theme: root.theme
                switchName: "startAtLogin"
                text: "Start at login"
                checked: root.model.startAtLogin
                onSwitched: on => root.model.setStartAtLogin(on)
            }
            Label {
                objectName: "startAtLoginProblem"
                Layout.fillWidth: true
                visible: text !== ""
                text: root.model.startAtLoginProblem
                wrapMode: Text.Wrap
                color: root.theme ? root.theme.error : "red"
            }
        }
    }
}
