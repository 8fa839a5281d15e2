import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillet.Shared
import Quillet.Settings

// The About page: the running version and the update check.
Item {
    id: page
    required property AboutPageViewModel model
    required property ThemeViewModel theme

    readonly property bool checking: model ? model.checking : false
    readonly property color neutralText: theme ? theme.onSurfaceVariant : "#5f6368"
    readonly property color primary: theme ? theme.primary : "#1976d2"

    objectName: "aboutSettingsPage"

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                Layout.margins: 28
                spacing: 12

                Label {
                    text: "About"
                    font.pixelSize: 28
                    font.weight: Font.Bold
                }
                Label {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 8
                    text: "Information about Quillet"
                    font.pixelSize: 14
                    color: page.neutralText
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: rows.implicitHeight + 16
                    radius: 12
                    color: page.theme ? page.theme.surfaceVariant : "#f1f3f4"

                    ColumnLayout {
                        id: rows
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8; leftMargin: 16; rightMargin: 12 }
                        spacing: 0

                        RowLayout {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 48
                            spacing: 12
                            PageIcon { name: "info"; size: 22; color: page.primary }
                            Label { text: "Version"; font.weight: Font.DemiBold; font.pixelSize: 14 }
                            Label {
                                objectName: "versionText"
                                Layout.fillWidth: true
                                text: page.model ? page.model.versionText : ""
                                font.pixelSize: 14
                                color: page.neutralText
                                elide: Text.ElideRight
                            }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            height: 1
                            color: page.theme ? page.theme.outlineVariant : "#dadce0"
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 52
                            spacing: 12
                            PageIcon { name: "refresh"; size: 22; color: page.primary }
                            Label {
                                objectName: "lastCheckText"
                                Layout.fillWidth: true
                                text: page.model ? page.model.lastCheckText : ""
                                font.pixelSize: 14
                                elide: Text.ElideRight
                            }
                            Button {
                                id: checkButton
                                objectName: "checkButton"
                                flat: true
                                enabled: page.model ? page.model.canCheck : false
                                onClicked: page.model.checkForUpdates()
                                contentItem: RowLayout {
                                    spacing: 6
                                    BusyIndicator {
                                        visible: page.checking
                                        running: page.checking
                                        Layout.preferredWidth: 14
                                        Layout.preferredHeight: 14
                                        padding: 0
                                    }
                                    PageIcon {
                                        visible: !page.checking
                                        name: "refresh"
                                        size: 18
                                        color: checkButton.enabled ? page.primary : page.neutralText
                                        opacity: checkButton.enabled ? 1.0 : 0.5
                                    }
                                    Label {
                                        text: page.checking ? "Checking..." : "Check"
                                        color: checkButton.enabled ? page.primary : page.neutralText
                                        opacity: checkButton.enabled ? 1.0 : 0.6
                                        font.weight: Font.Medium
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
