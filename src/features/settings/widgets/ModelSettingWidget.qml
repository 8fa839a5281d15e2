import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Settings
import Quillet.Shared

// The model drop-down above the comparison table of the four models; the
// selected model's row is tinted and marked "Active". Below them, a switch
// under way (the panel has no dialog) or why the last one failed.
ColumnLayout {
    id: root
    required property ModelPageViewModel model
    required property ThemeViewModel theme
    spacing: 12
    readonly property color primary: theme ? theme.primary : "#1565c0"
    readonly property color text: theme ? theme.onSurface : "black"
    readonly property color lines: theme ? theme.outlineVariant : "#cccccc"
    // The columns share the width 3 : 3 : 2 : 2.
    readonly property real unit: (width - 24) / 10

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        Label {
            text: "Model"
            font.pixelSize: 13
            color: root.theme ? root.theme.onSurfaceVariant : "#555555"
        }
        SettingsComboBox {
            objectName: "modelBox"
            Layout.fillWidth: true
            textRole: "label"
            valueRole: "id"
            model: root.model ? root.model.models : []
            currentValueShown: root.model ? root.model.shownModel : ""
            // One switch at a time.
            enabled: root.model ? !root.model.switching : false
            onChosen: (value) => root.model.chooseModel(value)
        }
    }

    Rectangle {
        objectName: "modelTable"
        Layout.fillWidth: true
        implicitHeight: table.implicitHeight
        radius: 10
        color: "transparent"
        border.color: root.lines
        clip: true

        ColumnLayout {
            id: table
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 36
                radius: 10
                color: root.theme ? root.theme.secondaryContainer : "#e0e0e0"
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 0
                    Repeater {
                        model: [["Model", 3], ["Best For", 3], ["Accuracy", 2], ["Memory", 2]]
                        delegate: Label {
                            required property var modelData
                            Layout.preferredWidth: root.unit * modelData[1] // qmllint disable unqualified
                            text: modelData[0]
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            color: root.text // qmllint disable unqualified
                        }
                    }
                }
            }
            Repeater {
                model: root.model ? root.model.models : []
                delegate: Rectangle {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property bool active: root.model && modelData.id === root.model.selectedModel // qmllint disable unqualified
                    objectName: "modelRow_" + modelData.id
                    Layout.fillWidth: true
                    implicitHeight: 44
                    color: active ? Qt.rgba(root.primary.r, root.primary.g, root.primary.b, 0.12) : "transparent" // qmllint disable unqualified
                    Rectangle {
                        anchors.top: parent.top
                        width: parent.width
                        height: 1
                        color: root.lines // qmllint disable unqualified
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 0
                        RowLayout {
                            Layout.preferredWidth: root.unit * 3 // qmllint disable unqualified
                            Layout.maximumWidth: root.unit * 3 // qmllint disable unqualified
                            spacing: 6
                            MaterialIcon {
                                name: ["bolt", "balance", "brain", "premium"][row.index]
                                color: row.modelData.color
                                size: 18
                            }
                            Label {
                                text: row.modelData.name
                                color: row.active ? root.primary : root.text // qmllint disable unqualified
                                font.weight: row.active ? Font.DemiBold : Font.Normal
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                                Layout.maximumWidth: implicitWidth
                            }
                            Rectangle {
                                objectName: "activeBadge"
                                visible: row.active
                                implicitWidth: badge.implicitWidth + 8
                                implicitHeight: badge.implicitHeight + 4
                                radius: 6
                                color: root.primary // qmllint disable unqualified
                                Label {
                                    id: badge
                                    anchors.centerIn: parent
                                    text: "Active"
                                    font.pixelSize: 10
                                    color: root.theme ? root.theme.onPrimary : "white" // qmllint disable unqualified
                                }
                            }
                            Item { Layout.fillWidth: true }
                        }
                        Repeater {
                            model: [[row.modelData.bestFor, 3], [row.modelData.accuracy, 2], [row.modelData.memory, 2]]
                            delegate: Label {
                                required property var modelData
                                Layout.preferredWidth: root.unit * modelData[1] // qmllint disable unqualified
                                text: modelData[0]
                                elide: Text.ElideRight
                                color: row.active ? root.primary : root.text // qmllint disable unqualified
                            }
                        }
                    }
                }
            }
        }
    }

    ColumnLayout {
        objectName: "modelSwitchProgress"
        Layout.fillWidth: true
        visible: root.model ? root.model.switching : false
        spacing: 4
        Label {
            Layout.fillWidth: true
            text: root.model && root.model.preparation ? root.model.preparation.step : ""
            elide: Text.ElideRight
            color: root.theme ? root.theme.onSurfaceVariant : "#555555"
        }
        ProgressBar {
            Layout.fillWidth: true
            value: root.model && root.model.preparation ? root.model.preparation.progress : 0
        }
    }

    Rectangle {
        objectName: "modelSwitchError"
        Layout.fillWidth: true
        visible: root.model ? root.model.switchError.length > 0 : false
        implicitHeight: switchProblem.implicitHeight + 20
        radius: 8
        color: "#ffebee"
        border.color: "#ef9a9a"
        RowLayout {
            id: switchProblem
            anchors.fill: parent
            anchors.margins: 10
            spacing: 10
            MaterialIcon {
                Layout.alignment: Qt.AlignTop
                name: "error"
                color: "#c62828"
                size: 20
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "modelSwitchErrorTitle"
                    Layout.fillWidth: true
                    text: root.model ? root.model.switchErrorTitle : ""
                    font.weight: Font.Bold
                    wrapMode: Text.WordWrap
                    color: "#b71c1c"
                }
                Label {
                    objectName: "modelSwitchErrorText"
                    Layout.fillWidth: true
                    text: root.model ? root.model.switchError : ""
                    wrapMode: Text.Wrap
                    color: "#3e2723"
                }
            }
        }
    }
}
