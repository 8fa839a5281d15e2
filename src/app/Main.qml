import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillet.App
import Quillet.Initialization
import Quillet.Recording
import Quillet.Settings
import Quillet.Settings.Pages
import Quillet.Shared
import Quillet.Workflow

// The main window. Sized, placed and shown from C++ (start-up preparation):
// a window manager honours a position only when it is set before mapping.
ApplicationWindow {
    id: window
    title: "Quillet"
    width: 500
    height: 165
    visible: false

    // The window's application and its view models.
    required property QuilletApp app
    required property InitializationViewModel initialization
    required property ThemeViewModel theme
    required property RestartPromptViewModel restartPrompt
    // What this session allows (no global hotkeys or paste without X11).
    required property DesktopSupport desktopSupport
    // The tray's About and Check for Updates.
    required property AboutPageViewModel about
    // Null until the home screen first shows.
    readonly property HomePageViewModel homePage: app ? app.homePage : null
    readonly property FileBrowserViewModel fileBrowser: app ? app.fileBrowser : null

    // The engine gives the required properties after the first bindings ran.
    Material.theme: theme && theme.dark ? Material.Dark : Material.Light
    Material.primary: theme ? theme.primary : Material.Blue
    Material.accent: theme ? theme.primary : Material.Blue
    Material.foreground: theme ? theme.onSurface : undefined
    readonly property int shownScreen: initialization ? initialization.screen : InitializationViewModel.HomeScreen

    // Hidden to the tray, or a graceful quit without one: decided in C++.
    onClosing: (close) => {
        close.accepted = false
        if (window.app)
            window.app.closeRequested()
    }

    // The scheme's surface, easing from light to dark and back.
    background: Rectangle {
        color: window.theme ? window.theme.surface : "white"
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    // The pages take the window's view models. qmllint 6.4 does not follow
    // the window's id into a page's component (Qt 6.5 marks that with
    // "pragma ComponentBehavior: Bound"), hence the exceptions.
    Loader {
        objectName: "homePageLoader"
        anchors.fill: parent
        active: window.shownScreen === InitializationViewModel.HomeScreen && window.homePage !== null
                && window.fileBrowser !== null
        sourceComponent: HomePage {
            objectName: "homePage"
            page: window.homePage // qmllint disable unqualified
            theme: window.theme // qmllint disable unqualified
            fileBrowser: window.fileBrowser // qmllint disable unqualified
        }
    }
    Loader {
        anchors.fill: parent
        active: window.shownScreen === InitializationViewModel.InitializingScreen
        sourceComponent: InitializationScreen {
            initialization: window.initialization // qmllint disable unqualified
        }
    }
    Loader {
        anchors.fill: parent
        active: window.shownScreen === InitializationViewModel.ErrorScreen
        sourceComponent: InitializationErrorScreen {
            initialization: window.initialization // qmllint disable unqualified
        }
    }

    // The settings as a full page, when no settings window can be opened.
    Loader {
        objectName: "settingsPanelLoader"
        anchors.fill: parent
        z: 10
        active: window.app !== null && window.app.settingsPanel !== null
        sourceComponent: SettingsPanel {
            objectName: "settingsPanel"
            pages: window.app.settingsPanel // qmllint disable unqualified
            theme: window.theme // qmllint disable unqualified
            onBack: window.app.closeSettingsPanel() // qmllint disable unqualified
        }
    }

    // Ctrl+, opens the settings, as in most desktop applications.
    Shortcut {
        sequence: "Ctrl+,"
        enabled: window.homePage !== null
        onActivated: window.homePage.openSettings()
    }

    RestartRequiredDialog {
        prompt: window.restartPrompt
    }
    AboutAppDialog {
        id: aboutDialog
        model: window.about
        theme: window.theme
        transientParent: window
    }
    MessageWindow {
        id: updateMessage
        theme: window.theme
        transientParent: window
    }
    Connections {
        target: window.about
        function onDialogRequested() { aboutDialog.showDialog() }
        function onUpdateNotice(title, message) { updateMessage.showMessage(title, message) }
    }
    // Without X11 (a Wayland session) there is no global hotkey and no
    // automatic paste: say so once the home page is there.
    ToolTip {
        id: limitationNotice
        objectName: "limitationNotice"
        readonly property string limitation: window.desktopSupport ? window.desktopSupport.limitation : ""
        // A new limitation (the insertion method found at the first dictation) is shown again.
        onLimitationChanged: { shown = false; showOnce() }
        x: (window.width - width) / 2
        y: window.height - height - 8
        width: window.width - 32
        background: Rectangle { color: "#455a64"; radius: 4 }
        contentItem: Label { text: limitationNotice.text; color: "white"; wrapMode: Text.WordWrap }
        property bool shown: false
        function showOnce() {
            if (shown || window.shownScreen !== InitializationViewModel.HomeScreen || !window.homePage || limitation === "")
                return
            shown = true
            show(limitation, 12000)
        }
    }
    Connections {
        target: window
        function onShownScreenChanged() { limitationNotice.showOnce() }
        function onHomePageChanged() { limitationNotice.showOnce() }
        function onDesktopSupportChanged() { limitationNotice.showOnce() }
    }
    ToolTip {
        id: restartNotice
        objectName: "restartNotice"
        x: (window.width - width) / 2
        y: window.height - height - 8
        background: Rectangle { color: "#ef6c00"; radius: 4 }
        contentItem: Label { text: restartNotice.text; color: "white"; wrapMode: Text.WordWrap }
    }
    Connections {
        target: window.restartPrompt
        function onNotice(message, seconds) {
            restartNotice.show(message, seconds * 1000)
        }
    }

    // Keyboard users see where they are.
    FocusRing {}
}
