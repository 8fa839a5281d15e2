import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillet.Shared
import Quillet.Settings

// The Domain page: the field of work (one card per vocabulary domain) and the
// user dictionary below it.
Item {
    id: page
    required property DomainPageViewModel model
    required property ThemeViewModel theme

    objectName: "domainSettingsPage"

    function showMessage(message, isError) {
        snackbar.message = message
        snackbar.isError = isError
        snackbar.visible = true
        snackbarTimer.restart()
    }

    Connections {
        target: page.model
        function onNotice(message, isError) { page.showMessage(message, isError) }
        function onImportFinished(ok, message) { page.showMessage(message, !ok) }
    }

    ScrollView {
        id: scroll
        objectName: "domainPageScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                Layout.margins: 28
                Layout.bottomMargin: 28
                spacing: 12

                Label {
                    text: "Domain"
                    font.pixelSize: 28
                    font.weight: Font.Bold
                }
                Label {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 8
                    text: "Choose your field of work to improve recognition of specialized words and phrases"
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    color: page.theme ? page.theme.onSurfaceVariant : "#5f6368"
                }

                Repeater {
                    model: page.model.domains
                    // qmllint disable unqualified
                    delegate: DomainCard {
                        required property var modelData
                        Layout.fillWidth: true
                        domain: modelData
                        theme: page.theme
                        onActivated: domainId => page.model.activateDomain(domainId)
                    }
                    // qmllint enable unqualified
                }

                DictionarySection {
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    model: page.model
                    theme: page.theme
                }
            }
        }
    }

    // The transient message, at the bottom of the page.
    Rectangle {
        id: snackbar
        objectName: "pageMessage"
        property string message: ""
        property bool isError: false
        visible: false
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 20 }
        width: Math.min(parent.width - 40, messageLabel.implicitWidth + 32)
        height: messageLabel.implicitHeight + 20
        radius: 6
        color: isError ? (page.theme ? page.theme.error : "#b3261e") : (page.theme ? page.theme.inverseSurface : "#323232")
        Label {
            id: messageLabel
            objectName: "pageMessageText"
            anchors { fill: parent; margins: 10; leftMargin: 16; rightMargin: 16 }
            text: snackbar.message
            wrapMode: Text.Wrap
            color: snackbar.isError ? (page.theme ? page.theme.onError : "white")
                                    : (page.theme ? page.theme.onInverseSurface : "white")
        }
        Timer {
            id: snackbarTimer
            interval: 4000
            onTriggered: snackbar.visible = false
        }
    }
}
