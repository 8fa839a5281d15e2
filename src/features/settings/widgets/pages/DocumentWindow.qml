import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillet.Shared
import Quillet.Settings

// A document shipped with the application (licences, privacy, README), shown
// in a window of its own.
ApplicationWindow {
    id: viewer
    required property AboutPageViewModel model
    required property ThemeViewModel theme

    function showDocument(document) {
        title = model.documentTitle(document)
        text.text = model.documentText(document)
        scroll.ScrollBar.vertical.position = 0
        show()
        raise()
        requestActivate()
    }

    objectName: "documentWindow"
    flags: Qt.Dialog
    width: 680
    height: 600
    visible: false
    Material.theme: theme && theme.dark ? Material.Dark : Material.Light
    Material.primary: theme ? theme.primary : Material.Blue
    Material.accent: theme ? theme.primary : Material.Blue
    background: Rectangle { color: viewer.theme ? viewer.theme.surface : "white" }

    ScrollView {
        id: scroll
        anchors { fill: parent; margins: 16 }
        contentWidth: availableWidth
        clip: true
        TextEdit {
            id: text
            objectName: "documentText"
            width: scroll.availableWidth
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.MarkdownText
            wrapMode: TextEdit.Wrap
            color: viewer.theme ? viewer.theme.onSurface : "black"
            selectionColor: viewer.theme ? viewer.theme.primaryContainer : "#bbdefb"
            selectedTextColor: viewer.theme ? viewer.theme.onPrimaryContainer : "black"
            font.pixelSize: 14
            onLinkActivated: link => {
                if (link.startsWith("https://") || link.startsWith("http://"))
                    Qt.openUrlExternally(link)
            }
        }
    }

    footer: RowLayout {
        Item { Layout.fillWidth: true }
        Button {
            objectName: "documentCloseButton"
            Layout.rightMargin: 12
            Layout.bottomMargin: 6
            text: "Close"
            flat: true
            onClicked: viewer.close()
        }
    }
}
