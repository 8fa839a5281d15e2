import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillet.Initialization
import Quillet.Recording
import Quillet.Workflow

// The main window. Sized, placed and shown from C++ (start-up preparation):
// a window manager honours a position only when it is set before mapping.
ApplicationWindow {
    id: window
    title: "Quillet"
    width: 500
    height: 165
    visible: false

    // Set from C++ once the window's registry exists.
    property QtObject initialization: null
    property QtObject theme: null
    property QtObject restartPrompt: null
    // What this session allows (no global hotkeys or paste without X11).
    property QtObject desktopSupport: null
    // Set from C++ when the home screen first shows.
    property QtObject homePage: null

    Material.theme: theme && theme.dark ? Material.Dark : Material.Light
    Material.primary: theme ? theme.primary : Material.Blue
    Material.accent: theme ? theme.primary : Material.Blue
    Material.foreground: theme ? theme.onSurface : undefined
    readonly property string screenName: initialization ? initialization.screen : "home"

    // The scheme's surface, easing from light to dark and back.
    background: Rectangle {
        color: window.theme ? window.theme.surface : "white"
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    Loader {
        objectName: "homePageLoader"
        anchors.fill: parent
        active: window.screenName === "home" && window.homePage !== null
        sourceComponent: HomePage {
            objectName: "homePage"
            page: window.homePage
            theme: window.theme
        }
    }
    Loader {
        anchors.fill: parent
        active: window.screenName === "initializing"
        sourceComponent: InitializationScreen { initialization: window.initialization }
    }
    Loader {
        anchors.fill: parent
        active: window.screenName === "error"
        sourceComponent: InitializationErrorScreen { initialization: window.initialization }
    }

    RestartRequiredDialog {
        prompt: window.restartPrompt
    }
    // Without X11 (a Wayland session) there is no global hotkey and no
    // automatic paste: say so once the home page is there.
    ToolTip {
        id: limitationNotice
        objectName: "limitationNotice"
        readonly property string limitation: window.desktopSupport ? window.desktopSupport.limitation : ""
        onLimitationChanged: showOnce()
        x: (window.width - width) / 2
        y: window.height - height - 8
        width: window.width - 32
        background: Rectangle { color: "#455a64"; radius: 4 }
        contentItem: Label { text: limitationNotice.text; color: "white"; wrapMode: Text.WordWrap }
        property bool shown: false
        function showOnce() {
            if (shown || window.screenName !== "home" || !window.homePage || limitation === "")
                return
            shown = true
            show(limitation, 12000)
        }
    }
    Connections {
        target: window
        function onScreenNameChanged() { limitationNotice.showOnce() }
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
}
