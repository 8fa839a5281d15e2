import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Settings
import Quillet.Shared

// The settings window's navigation: six pages, and the version at the bottom.
Rectangle {
    id: sidebar
    required property SettingsWindowViewModel model
    required property ThemeViewModel theme

    implicitWidth: 200
    color: theme ? (theme.dark ? Qt.lighter(theme.surface, 1.25) : Qt.darker(theme.surface, 1.04)) : "#f3f3f3"

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: sidebar.theme ? sidebar.theme.outlineVariant : "#dddddd"
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 16
        anchors.rightMargin: 1
        spacing: 2

        Repeater {
            model: [
                ["Overview", "dashboard", SettingsWindowViewModel.Overview],
                ["Domain", "speaker", SettingsWindowViewModel.Transcription],
                ["Audio", "mic", SettingsWindowViewModel.Audio],
                ["AI Model", "brain", SettingsWindowViewModel.Model],
                ["Additional", "tune", SettingsWindowViewModel.Additional],
                ["About", "info", SettingsWindowViewModel.About]
            ]
            delegate: SidebarMenuItem {
                required property var modelData
                objectName: "sidebar_" + modelData[0]
                Layout.fillWidth: true
                theme: sidebar.theme // qmllint disable unqualified
                label: modelData[0]
                icon: modelData[1]
                current: sidebar.model.currentPage === modelData[2] // qmllint disable unqualified
                onClicked: sidebar.model.selectPage(modelData[2]) // qmllint disable unqualified
            }
        }
        Item { Layout.fillHeight: true }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: sidebar.theme ? sidebar.theme.outlineVariant : "#dddddd"
        }
        Label {
            objectName: "sidebarVersion"
            Layout.leftMargin: 16
            Layout.topMargin: 8
            text: "Quillet v" + sidebar.model.appVersion
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: sidebar.theme ? sidebar.theme.onSurface : "black"
        }
        Label {
            Layout.leftMargin: 16
            Layout.bottomMargin: 12
            text: "Privacy-first voice-to-text"
            font.pixelSize: 11
            color: sidebar.theme ? sidebar.theme.onSurfaceVariant : "#555555"
        }
    }
}
