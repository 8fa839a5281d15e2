import QtQuick
import QtQuick.Layouts
import Quillet.Settings
import Quillet.Shared

// The settings window's frame: the sidebar on the left, the page area filling
// the rest. Shows the initial page, when one is named, after the first frame.
Item {
    id: scaffold
    required property string initialPageName
    required property SettingsPageModels pages
    required property ThemeViewModel theme

    RowLayout {
        anchors.fill: parent
        spacing: 0
        SettingsSidebar {
            objectName: "settingsSidebar"
            Layout.fillHeight: true
            Layout.preferredWidth: 200
            model: scaffold.pages.frame
            theme: scaffold.theme
        }
        SettingsContentArea {
            objectName: "settingsContentArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            pages: scaffold.pages
            theme: scaffold.theme
        }
    }
    Component.onCompleted: Qt.callLater(() => scaffold.pages.frame.showInitialPage(scaffold.initialPageName))
}
