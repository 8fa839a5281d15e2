import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Settings
import Quillet.Shared

// The Overview: the current configuration in five cards, each opening its
// page, and the reset of every setting.
Item {
    id: root
    required property GeneralPageViewModel model
    required property ThemeViewModel theme

    SettingsPageColumn {
        anchors.fill: parent
        theme: root.theme
        heading: "Overview"
        explanation: "Your current Quillet configuration"

        StatusCard {
            objectName: "domainCard"
            theme: root.theme
            icon: "speaker"
            label: "Domain"
            value: root.model.domain
            onClicked: root.model.openPage(SettingsWindowViewModel.Transcription)
        }
        StatusCard {
            objectName: "microphoneCard"
            theme: root.theme
            icon: "mic"
            label: "Microphone"
            value: root.model.microphone
            onClicked: root.model.openPage(SettingsWindowViewModel.Audio)
        }
        StatusCard {
            objectName: "modelCard"
            theme: root.theme
            icon: "brain"
            label: "Model"
            value: root.model.model
            onClicked: root.model.openPage(SettingsWindowViewModel.Model)
        }
        StatusCard {
            objectName: "hotkeyCard"
            theme: root.theme
            icon: "keyboard"
            label: "Hotkey"
            value: root.model.hotkey
            onClicked: root.model.openPage(SettingsWindowViewModel.Additional)
        }
        StatusCard {
            objectName: "themeCard"
            theme: root.theme
            icon: "palette"
            label: "Theme"
            value: root.model.theme
            onClicked: root.model.openPage(SettingsWindowViewModel.Additional)
        }
        Button {
            id: resetButton
            objectName: "resetAllButton"
            Layout.topMargin: 8
            flat: true
            text: "Reset All Settings"
            onClicked: reset.open()
            background: Rectangle {
                implicitHeight: 40
                radius: 20
                color: "transparent"
                border.color: root.theme ? root.theme.outline : "#888888"
            }
            contentItem: RowLayout {
                spacing: 8
                MaterialIcon {
                    name: "refresh"
                    size: 18
                    color: root.theme ? root.theme.primary : "#1565c0"
                }
                Label {
                    text: resetButton.text
                    color: root.theme ? root.theme.primary : "#1565c0"
                    font.weight: Font.DemiBold
                }
            }
        }
    }

    ResetSettingsDialog {
        id: reset
        onReset: root.model.resetToDefaults()
    }
}
