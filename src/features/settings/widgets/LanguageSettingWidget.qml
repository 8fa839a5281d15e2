import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Settings
import Quillet.Shared

// The recognition language: "Auto-detect", the system's language with a
// star, then the other languages.
ColumnLayout {
    id: root
    required property ModelPageViewModel model
    required property ThemeViewModel theme
    spacing: 6

    Label {
        text: "Language"
        font.pixelSize: 13
        color: root.theme ? root.theme.onSurfaceVariant : "#555555"
    }
    SettingsComboBox {
        objectName: "languageBox"
        Layout.fillWidth: true
        model: root.model ? root.model.languages : []
        currentValueShown: root.model ? root.model.selectedLanguage : "auto"
        onChosen: (value) => root.model.chooseLanguage(value)
    }
}
