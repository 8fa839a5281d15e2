import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillet.Shared
import Quillet.Settings

// The about dialog the main window opens from the tray. A window of its own:
// the collapsed main window is too small to hold it.
ApplicationWindow {
    id: dialog
    required property AboutPageViewModel model
    required property ThemeViewModel theme

    // Read while shown only (the compute backend is asked on first read), and
    // never through a model that has gone (the main window's goes first at
    // shutdown).
    readonly property bool reading: model !== null && visible
    readonly property string appVersion: reading ? model.appVersion : ""
    readonly property string performanceHeadline: reading ? model.performanceHeadline : ""
    readonly property string performanceText: reading ? model.performanceText : ""
    readonly property string technologyText: reading ? model.technologyText : ""
    readonly property color neutralText: theme ? theme.onSurfaceVariant : "#5f6368"
    readonly property color blue: theme && theme.dark ? "#64B5F6" : "#1976D2"

    function showDialog() {
        if (model)
            model.refresh()
        show()
        raise()
        requestActivate()
    }

    objectName: "aboutAppDialog"
    title: "About Quillet"
    flags: Qt.Dialog
    modality: Qt.ApplicationModal
    width: 480
    height: 620
    minimumWidth: 380
    minimumHeight: 360
    visible: false
    Material.theme: theme && theme.dark ? Material.Dark : Material.Light
    Material.primary: theme ? theme.primary : Material.Blue
    Material.accent: theme ? theme.primary : Material.Blue
    background: Rectangle { color: dialog.theme ? dialog.theme.surface : "white" }

    header: RowLayout {
        spacing: 10
        Item { width: 14 }
        PageIcon { Layout.topMargin: 18; name: "mic"; size: 26; color: dialog.blue }
        Label {
            Layout.topMargin: 18
            Layout.fillWidth: true
            text: "About Quillet"
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
    }

    ScrollView {
        id: scroll
        anchors { fill: parent; margins: 20; bottomMargin: 0 }
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 14

            Label {
                objectName: "aboutVersion"
                text: "Version " + dialog.appVersion
                font.bold: true
                font.pixelSize: 15
            }
            Label {
                Layout.fillWidth: true
                text: "Quillet is a privacy-first voice-to-text application that performs all speech recognition locally on your device."
                wrapMode: Text.Wrap
                font.pixelSize: 13
            }

            Repeater {
                model: [
                    { heading: "Privacy Guarantee", headline: "Zero Network Transmission", name: "privacyBlock",
                      text: "Your audio and transcriptions never leave your device. The only network activity is downloading AI models from HuggingFace." },
                    { heading: "Performance", headline: dialog.performanceHeadline, name: "performanceBlock",
                      text: dialog.performanceText },
                    { heading: "Technology", headline: "Powered by whisper.cpp", name: "technologyBlock",
                      text: dialog.technologyText }
                ]
                // qmllint disable unqualified
                delegate: ColumnLayout {
                    required property var modelData
                    objectName: modelData.name
                    Layout.fillWidth: true
                    spacing: 3
                    Label { text: modelData.heading; font.bold: true; font.pixelSize: 14 }
                    Label {
                        objectName: "headline"
                        text: modelData.headline
                        color: dialog.blue
                        font.weight: Font.Medium
                        font.pixelSize: 14
                    }
                    Label {
                        objectName: "text"
                        Layout.fillWidth: true
                        text: modelData.text
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: dialog.neutralText
                    }
                }
                // qmllint enable unqualified
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 4
                Layout.bottomMargin: 8
                implicitHeight: links.implicitHeight
                radius: 10
                color: dialog.theme ? dialog.theme.surfaceVariant : "#f1f3f4"

                ColumnLayout {
                    id: links
                    anchors { left: parent.left; right: parent.right }
                    spacing: 0
                    Repeater {
                        model: [
                            { label: "Open Source Licenses", icon: "code", document: AboutPageViewModel.Licenses, name: "licensesLink" },
                            { label: "Privacy Policy", icon: "shield", document: AboutPageViewModel.Privacy, name: "privacyLink" },
                            { label: "Documentation", icon: "help", document: AboutPageViewModel.Readme, name: "documentationLink" }
                        ]
                        // qmllint disable unqualified
                        delegate: ItemDelegate {
                            required property var modelData
                            required property int index
                            objectName: modelData.name
                            Layout.fillWidth: true
                            implicitHeight: 48
                            onClicked: documentWindow.showDocument(modelData.document)
                            contentItem: RowLayout {
                                spacing: 12
                                PageIcon { name: modelData.icon; size: 20; color: dialog.neutralText }
                                Label { Layout.fillWidth: true; text: modelData.label; font.pixelSize: 14 }
                                PageIcon { name: "forward"; size: 14; color: dialog.neutralText }
                            }
                            Rectangle {
                                visible: index > 0
                                anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 12; rightMargin: 12 }
                                height: 1
                                color: dialog.theme ? dialog.theme.outlineVariant : "#dadce0"
                            }
                        }
                        // qmllint enable unqualified
                    }
                }
            }
        }
    }

    footer: RowLayout {
        Item { Layout.fillWidth: true }
        Button {
            objectName: "aboutCloseButton"
            Layout.rightMargin: 12
            Layout.bottomMargin: 6
            text: "Close"
            flat: true
            onClicked: dialog.close()
        }
    }

    DocumentWindow {
        id: documentWindow
        model: dialog.model
        theme: dialog.theme
        transientParent: dialog
    }
}
