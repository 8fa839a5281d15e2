import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Settings
import Quillet.Shared

// The settings as one page inside the main window, for when no second window
// can be opened. Going back closes it.
Page {
    id: panel
    required property SettingsPageModels pages
    required property ThemeViewModel theme
    readonly property SettingsWindowViewModel model: pages.frame
    readonly property GeneralPageViewModel generalPage: pages.generalPage
    readonly property AudioPageViewModel audioPage: pages.audioPage
    readonly property ModelPageViewModel modelPage: pages.modelPage
    readonly property AdditionalPageViewModel additionalPage: pages.additionalPage
    signal back()

    readonly property color muted: theme ? theme.onSurfaceVariant : "#555555"
    background: Rectangle { color: panel.theme ? panel.theme.surface : "white" }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "panelBack"
                text: "‹"
                font.pixelSize: 22
                onClicked: panel.back()
            }
            Label {
                Layout.fillWidth: true
                text: "Settings"
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
            ToolButton {
                objectName: "panelReset"
                ToolTip.visible: hovered
                ToolTip.text: "Reset to defaults"
                onClicked: reset.open()
                contentItem: MaterialIcon {
                    name: "refresh"
                    size: 22
                    color: panel.theme ? panel.theme.onSurface : "black"
                }
            }
        }
    }

    component Section: ColumnLayout {
        id: section
        property string title
        property string explanation
        Layout.fillWidth: true
        spacing: 4
        Label {
            text: section.title
            font.weight: Font.Bold
        }
        Label {
            Layout.fillWidth: true
            text: section.explanation
            color: "#808080"
            wrapMode: Text.WordWrap
        }
    }
    component ProblemBox: Rectangle {
        id: problems
        property string title
        property var lines: []
        property bool isError: true
        Layout.fillWidth: true
        visible: lines.length > 0
        implicitHeight: box.implicitHeight + 20
        radius: 8
        color: isError ? "#ffebee" : "#fff3e0"
        ColumnLayout {
            id: box
            anchors.fill: parent
            anchors.margins: 10
            Label {
                text: problems.title
                font.weight: Font.Bold
                color: problems.isError ? "#b71c1c" : "#e65100"
            }
            Repeater {
                model: problems.lines
                delegate: Label {
                    required property string modelData
                    text: "• " + modelData
                    color: "#3e2723"
                }
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 18

            ProblemBox {
                objectName: "panelErrors"
                title: "Settings Errors"
                lines: panel.model.errors
            }
            ProblemBox {
                objectName: "panelWarnings"
                title: "Warnings"
                isError: false
                lines: panel.model.warnings
            }
            Section {
                title: "Hotkey"
                explanation: "Configure the global hotkey to start/stop recording"
                HotkeySettingWidget {
                    Layout.fillWidth: true
                    controller: panel.additionalPage.hotkeyCapture
                }
            }
            Section {
                title: "Microphone"
                explanation: "Select the audio input device"
                MicrophoneSettingWidget {
                    Layout.fillWidth: true
                    model: panel.audioPage
                    theme: panel.theme
                }
            }
            Section {
                title: "Model"
                explanation: "Choose the Whisper model for transcription"
                ModelSettingWidget {
                    Layout.fillWidth: true
                    model: panel.modelPage
                    theme: panel.theme
                }
            }
            Section {
                title: "Language"
                explanation: "Select the transcription language"
                LanguageSettingWidget {
                    Layout.fillWidth: true
                    model: panel.modelPage
                    theme: panel.theme
                }
            }
            Section {
                title: "Appearance"
                explanation: "Choose light or dark mode"
                AppearanceSettingWidget {
                    Layout.fillWidth: true
                    model: panel.additionalPage
                    theme: panel.theme
                }
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 12
                spacing: 2
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Quillet v" + panel.model.appVersion
                    color: panel.muted
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Privacy-first voice-to-text"
                    font.pixelSize: 11
                    color: panel.muted
                }
            }
        }
    }

    ResetSettingsDialog {
        id: reset
        onReset: panel.generalPage.resetToDefaults()
    }
}
