import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Initialization
import Quillet.Settings
import Quillet.Shared

// The AI Model page: the spoken language and the model. A new model is
// fetched, verified and loaded with the dialog's progress; a failure closes
// the dialog and stays on the page, under the model table.
Item {
    id: root
    required property ModelPageViewModel model
    required property ThemeViewModel theme

    SettingsPageColumn {
        anchors.fill: parent
        theme: root.theme
        heading: "AI Model"
        explanation: "Configure the speech-to-text engine"

        SettingsCard {
            theme: root.theme
            title: "Spoken Language"
            LanguageSettingWidget {
                Layout.fillWidth: true
                model: root.model
                theme: root.theme
            }
        }
        SettingsCard {
            theme: root.theme
            title: "Model Size"
            explanation: "Larger models are more accurate but are slower"
            ModelSettingWidget {
                Layout.fillWidth: true
                model: root.model
                theme: root.theme
            }
        }
    }

    ModelInitializationDialog {
        id: dialog
        objectName: "modelDialog"
        initialization: root.model.preparation
        onSucceeded: dialog.close()
        onFailed: dialog.close()
    }
    Connections {
        target: root.model
        function onPreparationStarted() {
            dialog.successReported = false
            dialog.failureReported = false
            dialog.open()
        }
    }
}
