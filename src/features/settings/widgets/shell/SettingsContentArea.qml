import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Settings
import Quillet.Settings.Pages
import Quillet.Shared

// The page area: the validation banners, then the current page, replaced
// with a 200 ms cross-fade whenever the page changes (a new page is built
// afresh from the settings).
Item {
    id: area
    required property SettingsPageModels pages
    required property ThemeViewModel theme
    readonly property SettingsWindowViewModel model: pages.frame

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ValidationBanner {
            objectName: "errorBanner"
            Layout.fillWidth: true
            isError: true
            title: "Settings Error"
            lines: area.model.errors
        }
        ValidationBanner {
            objectName: "warningBanner"
            Layout.fillWidth: true
            isError: false
            title: "Warning"
            lines: area.model.warnings
        }
        StackView {
            id: stack
            objectName: "pageStack"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            replaceEnter: Transition {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 }
            }
            replaceExit: Transition {
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 }
            }
        }
    }

    // Qt 6.4's qmllint does not follow ids into components (6.5 has
    // "pragma ComponentBehavior: Bound"), hence the exceptions.
    Component {
        id: overview
        GeneralSettingsPage {
            objectName: "page_overview"
            model: area.pages.generalPage // qmllint disable unqualified
            theme: area.theme // qmllint disable unqualified
        }
    }
    Component {
        id: audio
        AudioSettingsPage {
            objectName: "page_audio"
            model: area.pages.audioPage // qmllint disable unqualified
            theme: area.theme // qmllint disable unqualified
        }
    }
    Component {
        id: modelSettings
        ModelSettingsPage {
            objectName: "page_model"
            model: area.pages.modelPage // qmllint disable unqualified
            theme: area.theme // qmllint disable unqualified
        }
    }
    Component {
        id: additional
        AdvancedSettingsPage {
            objectName: "page_additional"
            model: area.pages.additionalPage // qmllint disable unqualified
            theme: area.theme // qmllint disable unqualified
        }
    }
    Component {
        id: transcription
        DomainSettingsPage {
            objectName: "page_transcription"
            model: area.pages.domainPage // qmllint disable unqualified
            theme: area.theme // qmllint disable unqualified
        }
    }
    Component {
        id: about
        AboutSettingsPage {
            objectName: "page_about"
            model: area.pages.aboutPage // qmllint disable unqualified
            theme: area.theme // qmllint disable unqualified
        }
    }

    function pageFor(key) {
        switch (key) {
        case "audio": return audio
        case "model": return modelSettings
        case "transcription": return transcription
        case "additional": return additional
        case "about": return about
        default: return overview
        }
    }
    function show() {
        const page = pageFor(area.model.pageKey)
        if (stack.depth === 0)
            stack.push(page, {}, StackView.Immediate)
        else
            stack.replace(page)
    }
    Connections {
        target: area.model
        function onPageChanged() { area.show() }
    }
    Component.onCompleted: show()
}
