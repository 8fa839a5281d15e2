import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillet.Recording
import Quillet.Shared

// Grant Mic, Start or Stop with the hotkey, then Settings and the expand toggle.
RowLayout {
    id: bar
    required property HomePageViewModel page
    required property ThemeViewModel theme
    readonly property color buttonColor: theme && theme.dark ? theme.primaryContainer
                                                             : (theme ? theme.inverseSurface : "#303030")
    spacing: 8

    UploadProgressRow {
        objectName: "uploadProgressRow"
        visible: bar.page.showsUploadProgress
        upload: bar.page.upload
        theme: bar.theme
    }
    // Hover lives on a wrapper, as for Settings: a disabled Start says why.
    Item {
        objectName: "primaryButtonArea"
        readonly property string tooltip: bar.page.startTooltip
        readonly property alias tooltipShown: startHover.hovered
        visible: primary.kind !== HomePageViewModel.PrimaryAction.None
        implicitWidth: primary.implicitWidth
        implicitHeight: primary.implicitHeight
        HoverHandler { id: startHover }
        ToolTip.text: tooltip
        ToolTip.visible: startHover.hovered && tooltip.length > 0
        ToolTip.delay: 500
        Button {
            id: primary
            objectName: "primaryButton"
            readonly property int kind: bar.page.primaryAction
            anchors.fill: parent
            // Start waits for a model; Grant Mic and Stop always work.
            enabled: kind !== HomePageViewModel.PrimaryAction.Start || bar.page.startEnabled
            opacity: enabled ? 1.0 : 0.5
            text: kind === HomePageViewModel.PrimaryAction.GrantMicrophone ? "Grant Mic"
                : kind === HomePageViewModel.PrimaryAction.Stop ? "Stop" : "Start"
            readonly property string hotkeyText: kind === HomePageViewModel.PrimaryAction.GrantMicrophone ? "" : bar.page.hotkey
            topInset: 0
            bottomInset: 0
            implicitHeight: 34
            leftPadding: 14
            rightPadding: 16
            background: Rectangle {
                radius: height / 2
                color: primary.down ? Qt.lighter(bar.buttonColor, 1.4)
                                    : primary.hovered ? Qt.lighter(bar.buttonColor, 1.2) : bar.buttonColor
                Behavior on color { ColorAnimation { duration: 100 } }
            }
            contentItem: Row {
                spacing: 8
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 16
                    color: "white"
                    name: primary.kind === HomePageViewModel.PrimaryAction.Stop ? "stop" : "mic"
                }
                Label {
                    objectName: "primaryButtonLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: primary.text
                    color: "white"
                    font.bold: true
                    font.capitalization: Font.MixedCase
                }
                Label {
                    objectName: "hotkeyLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text.length > 0
                    text: primary.hotkeyText
                    color: "white"
                    opacity: 0.7
                    font.pointSize: 9
                }
            }
            onClicked: {
                if (primary.kind === HomePageViewModel.PrimaryAction.GrantMicrophone)
                    bar.page.grantMicrophone()
                else if (primary.kind === HomePageViewModel.PrimaryAction.Stop)
                    bar.page.stopRecording()
                else
                    bar.page.startRecording()
            }
        }
    }
    Item { Layout.fillWidth: true }

    // Hover lives on a wrapper: a disabled button gets no hover, yet its
    // tooltip has to say why it is disabled.
    Item {
        objectName: "settingsButton"
        readonly property string tooltip: bar.page.settingsTooltip
        readonly property alias tooltipShown: settingsHover.hovered
        implicitWidth: 28
        implicitHeight: 28
        HoverHandler { id: settingsHover }
        ToolTip.text: tooltip
        ToolTip.visible: settingsHover.hovered
        ToolTip.delay: 500
        ToolButton {
            objectName: "settingsToolButton"
            anchors.fill: parent
            padding: 0
            enabled: bar.page.settingsEnabled
            opacity: enabled ? 1.0 : 0.38
            contentItem: Item {
                MaterialIcon {
                    anchors.centerIn: parent
                    size: 20
                    name: "settings"
                    color: bar.theme ? bar.theme.onSurfaceVariant : "black"
                }
            }
            onClicked: bar.page.openSettings()
        }
    }
    ToolButton {
        objectName: "expandToggle"
        readonly property string tooltip: bar.page.expandTooltip
        implicitWidth: 24
        implicitHeight: 24
        padding: 0
        ToolTip.text: tooltip
        ToolTip.visible: hovered
        ToolTip.delay: 500
        contentItem: Item {
            MaterialIcon {
                objectName: "expandArrow"
                anchors.centerIn: parent
                size: 24
                name: "arrowDown"
                color: bar.theme ? bar.theme.onSurfaceVariant : "black"
                rotation: bar.page.expanded ? 180 : 0
                Behavior on rotation { NumberAnimation { duration: 200 } }
            }
        }
        onClicked: bar.page.toggleExpanded()
    }
}
