import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Layouts
import Quillet.Shared
import Quillet.Settings

// The user dictionary: add a term, then switch terms on and off, edit,
// remove, import, export or clear them.
Rectangle {
    id: section
    required property DomainPageViewModel model
    required property ThemeViewModel theme

    readonly property color neutralText: theme ? theme.onSurfaceVariant : "#5f6368"
    readonly property color errorColour: theme ? theme.error : "#b3261e"
    readonly property font monospace: Qt.font({ family: "DejaVu Sans Mono", pixelSize: 12 })

    function addTerm() {
        if (termField.text.trim() === "")
            return
        section.model.addTerm(termField.text, hintField.text)
    }

    objectName: "dictionarySection"
    implicitHeight: body.implicitHeight + 36
    radius: 12
    color: theme ? theme.surface : "white"
    border.width: 1
    border.color: theme ? theme.outlineVariant : "#dadce0"

    Connections {
        target: section.model
        function onTermAdded() {
            termField.text = ""
            hintField.text = ""
            termField.forceActiveFocus()
        }
        function onImportFinished(ok, message) {
            if (ok) {
                importDialog.close()
                importField.text = ""
                importDialog.error = ""
            } else if (importDialog.visible) {
                importDialog.error = message
            }
        }
    }

    ColumnLayout {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 18 }
        spacing: 12

        Label {
            text: "User Dictionary"
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            text: "Words and phrases Quillet should expect, spelled your way. Enabled terms prime the recognizer."
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: section.neutralText
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            TextField {
                id: termField
                objectName: "termField"
                Layout.fillWidth: true
                Layout.preferredWidth: 3
                placeholderText: "Term — e.g., CompanyName, API, JSON"
                onAccepted: section.addTerm()
            }
            TextField {
                id: hintField
                objectName: "hintField"
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                placeholderText: "Phonetic Hint (optional) — e.g., jay-son"
                onAccepted: section.addTerm()
            }
            ComboBox {
                id: domainBox
                objectName: "domainChoice"
                Layout.preferredWidth: 190
                model: section.model.domainChoices
                currentIndex: section.model.domainChoice
                onActivated: index => section.model.domainChoice = index
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "Domain"
            }
            RoundButton {
                objectName: "addTermButton"
                flat: true
                icon.width: 0
                contentItem: PageIcon { name: "add"; size: 22; color: section.theme ? section.theme.primary : "#1976d2" }
                enabled: termField.text.trim() !== ""
                onClicked: section.addTerm()
                ToolTip.visible: hovered
                ToolTip.delay: 400
                ToolTip.text: "Add term"
            }
        }

        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: section.theme ? section.theme.outlineVariant : "#dadce0"
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            Label {
                objectName: "termCount"
                Layout.fillWidth: true
                text: section.model.countText
                font.pixelSize: 13
                color: section.neutralText
            }
            Button {
                objectName: "exportButton"
                visible: section.model.entryCount > 0
                flat: true
                text: "Export"
                icon.source: ""
                leftPadding: 8
                contentItem: RowLayout {
                    spacing: 6
                    PageIcon { name: "download"; size: 18; color: section.theme ? section.theme.primary : "#1976d2" }
                    Label { text: "Export"; color: section.theme ? section.theme.primary : "#1976d2"; font.weight: Font.Medium }
                }
                onClicked: exportDialog.open()
            }
            Button {
                objectName: "clearAllButton"
                visible: section.model.entryCount > 0
                flat: true
                text: "Clear All"
                contentItem: RowLayout {
                    spacing: 6
                    PageIcon { name: "delete"; size: 18; color: section.errorColour }
                    Label { text: "Clear All"; color: section.errorColour; font.weight: Font.Medium }
                }
                onClicked: clearDialog.open()
            }
            Button {
                objectName: "importButton"
                flat: true
                text: "Import"
                contentItem: RowLayout {
                    spacing: 6
                    PageIcon { name: "upload"; size: 18; color: section.theme ? section.theme.primary : "#1976d2" }
                    Label { text: "Import"; color: section.theme ? section.theme.primary : "#1976d2"; font.weight: Font.Medium }
                }
                onClicked: {
                    importDialog.error = ""
                    importDialog.open()
                }
            }
        }

        // No terms yet.
        ColumnLayout {
            objectName: "emptyDictionary"
            visible: section.model.entryCount === 0
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            spacing: 6
            PageIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "book"
                size: 40
                color: section.neutralText
                opacity: 0.6
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "No custom terms yet"
                font.pixelSize: 14
                color: section.neutralText
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Add terms above to improve transcription accuracy"
                font.pixelSize: 12
                color: section.neutralText
            }
        }

        ListView {
            id: list
            objectName: "dictionaryList"
            visible: section.model.entryCount > 0
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 300)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: section.model.entries
            ScrollBar.vertical: ScrollBar { policy: list.contentHeight > 300 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
            // qmllint disable unqualified
            delegate: Item {
                id: row
                required property var modelData
                required property int index
                width: list.width
                height: 44
                objectName: "dictionaryRow_" + modelData.term

                RowLayout {
                    anchors { fill: parent; rightMargin: 14 }
                    spacing: 6
                    CheckBox {
                        objectName: "enabledBox"
                        checked: row.modelData.enabled
                        onToggled: section.model.toggleEntry(row.modelData.term)
                    }
                    Label {
                        text: row.modelData.term
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        font.strikeout: !row.modelData.enabled
                        opacity: row.modelData.enabled ? 1.0 : 0.5
                    }
                    Label {
                        visible: row.modelData.phoneticHint !== ""
                        text: "(" + row.modelData.phoneticHint + ")"
                        font.pixelSize: 12
                        font.italic: true
                        color: section.neutralText
                        opacity: row.modelData.enabled ? 1.0 : 0.5
                    }
                    Label {
                        visible: row.modelData.domainId !== ""
                        text: row.modelData.domainId
                        font.pixelSize: 10
                        color: section.theme ? section.theme.onSecondaryContainer : "#333"
                        leftPadding: 6
                        rightPadding: 6
                        topPadding: 2
                        bottomPadding: 2
                        background: Rectangle { radius: 4; color: section.theme ? section.theme.secondaryContainer : "#e8eaf6" }
                    }
                    Item { Layout.fillWidth: true }
                    ToolButton {
                        objectName: "editButton"
                        contentItem: PageIcon { name: "edit"; size: 18; color: section.neutralText }
                        onClicked: editDialog.edit(row.modelData)
                        ToolTip.visible: hovered
                        ToolTip.delay: 400
                        ToolTip.text: "Edit term"
                    }
                    ToolButton {
                        objectName: "removeButton"
                        contentItem: PageIcon { name: "delete"; size: 18; color: section.errorColour }
                        onClicked: section.model.removeEntry(row.modelData.term)
                        ToolTip.visible: hovered
                        ToolTip.delay: 400
                        ToolTip.text: "Remove term"
                    }
                }
            }
            // qmllint enable unqualified
        }
    }

    Dialog {
        id: importDialog
        objectName: "importDialog"
        property string error: ""
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(560, parent ? parent.width - 40 : 560)
        modal: true
        title: "Import Dictionary"
        closePolicy: Popup.CloseOnEscape
        contentItem: ColumnLayout {
            spacing: 10
            Label { text: "Paste dictionary JSON to import:" }
            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: 8 * 18 + 20
                TextArea {
                    id: importField
                    objectName: "importField"
                    font: section.monospace
                    wrapMode: TextEdit.Wrap
                    placeholderText: '[\n  {\n    "term": "Example",\n    "phoneticHint": "ex-am-ple"\n  }\n]'
                }
            }
            Label {
                objectName: "importError"
                Layout.fillWidth: true
                visible: importDialog.error !== ""
                text: importDialog.error
                color: section.errorColour
                wrapMode: Text.Wrap
            }
        }
        footer: RowLayout {
            spacing: 4
            Button {
                objectName: "importFromFileButton"
                Layout.leftMargin: 16
                Layout.bottomMargin: 8
                text: "From File…"
                flat: true
                onClicked: importFileDialog.open()
            }
            Item { Layout.fillWidth: true }
            Button {
                Layout.bottomMargin: 8
                text: "Cancel"
                flat: true
                onClicked: importDialog.close()
            }
            Button {
                objectName: "importConfirmButton"
                Layout.rightMargin: 16
                Layout.bottomMargin: 8
                text: "Import"
                flat: true
                onClicked: {
                    importDialog.error = ""
                    section.model.importText(importField.text)
                }
            }
        }
    }

    Dialog {
        id: exportDialog
        objectName: "exportDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(560, parent ? parent.width - 40 : 560)
        modal: true
        title: "Export Dictionary"
        onAboutToShow: exportText.text = section.model.exportText()
        contentItem: ColumnLayout {
            spacing: 10
            Label { text: "Copy the JSON below to save your dictionary:" }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 260
                radius: 8
                color: section.theme ? section.theme.surfaceVariant : "#f1f3f4"
                ScrollView {
                    anchors { fill: parent; margins: 8 }
                    TextArea {
                        id: exportText
                        objectName: "exportText"
                        readOnly: true
                        selectByMouse: true
                        font: section.monospace
                        background: null
                    }
                }
            }
        }
        footer: RowLayout {
            spacing: 4
            Button {
                objectName: "exportToFileButton"
                Layout.leftMargin: 16
                Layout.bottomMargin: 8
                text: "Save to File…"
                flat: true
                onClicked: exportFileDialog.open()
            }
            Item { Layout.fillWidth: true }
            Button {
                Layout.rightMargin: 16
                Layout.bottomMargin: 8
                text: "Close"
                flat: true
                onClicked: exportDialog.close()
            }
        }
    }

    Dialog {
        id: clearDialog
        objectName: "clearDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(460, parent ? parent.width - 40 : 460)
        modal: true
        title: "Clear Dictionary"
        contentItem: Label {
            text: "Are you sure you want to remove all custom terms? This cannot be undone."
            wrapMode: Text.Wrap
        }
        footer: RowLayout {
            spacing: 4
            Item { Layout.fillWidth: true }
            Button {
                Layout.bottomMargin: 8
                text: "Cancel"
                flat: true
                onClicked: clearDialog.reject()
            }
            Button {
                objectName: "clearConfirmButton"
                Layout.rightMargin: 16
                Layout.bottomMargin: 8
                flat: true
                onClicked: clearDialog.accept()
                contentItem: Label { text: "Clear All"; color: section.errorColour; font.weight: Font.Medium; horizontalAlignment: Text.AlignHCenter }
            }
        }
        onAccepted: section.model.clearAll()
    }

    Dialog {
        id: editDialog
        objectName: "editDialog"
        property string originalTerm: ""
        function edit(entry) {
            originalTerm = entry.term
            editTerm.text = entry.term
            editHint.text = entry.phoneticHint
            editDomain.currentIndex = section.model.choiceOfDomain(entry.domainId)
            open()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(460, parent ? parent.width - 40 : 460)
        modal: true
        title: "Edit Term"
        contentItem: ColumnLayout {
            spacing: 10
            TextField { id: editTerm; objectName: "editTermField"; Layout.fillWidth: true; placeholderText: "Term" }
            TextField { id: editHint; objectName: "editHintField"; Layout.fillWidth: true; placeholderText: "Phonetic Hint (optional)" }
            ComboBox { id: editDomain; Layout.fillWidth: true; model: section.model.domainChoices }
        }
        footer: RowLayout {
            spacing: 4
            Item { Layout.fillWidth: true }
            Button {
                Layout.bottomMargin: 8
                text: "Cancel"
                flat: true
                onClicked: editDialog.reject()
            }
            Button {
                objectName: "editSaveButton"
                Layout.rightMargin: 16
                Layout.bottomMargin: 8
                text: "Save"
                flat: true
                enabled: editTerm.text.trim() !== ""
                onClicked: editDialog.accept()
            }
        }
        onAccepted: section.model.editEntry(originalTerm, editTerm.text, editHint.text, editDomain.currentIndex)
    }

    FileDialog {
        id: importFileDialog
        objectName: "importFileDialog"
        title: "Import Dictionary"
        fileMode: FileDialog.OpenFile
        nameFilters: ["JSON files (*.json)", "All files (*)"]
        onAccepted: {
            importDialog.error = ""
            section.model.importFile(selectedFile)
        }
    }

    DictionaryExportDialog {
        id: exportFileDialog
        fileExport: section.model.fileExport
        theme: section.theme
    }
}
