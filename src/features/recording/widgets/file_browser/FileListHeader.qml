import QtQuick
import QtQuick.Controls
import Quillet.Recording
import Quillet.Shared

// The column labels, each a sort button: the active one in the accent
// colour with an arrow up (ascending) or down (descending).
Item {
    id: header
    required property FileBrowserViewModel fileBrowser
    required property ThemeViewModel theme
    implicitHeight: 32

    // Widths 2 : 1 : 3 : 1 after the row's leading mark.
    readonly property real lead: 20
    readonly property real unit: (width - lead - 8) / 7

    component SortLabel: Label {
        id: label
        required property FileBrowserViewModel fileBrowser
        required property ThemeViewModel theme
        required property int column
        required property string title
        readonly property bool active: fileBrowser.sortColumn === column
        text: title + (active ? (fileBrowser.sortAscending ? " \u2191" : " \u2193") : "")
        color: active ? theme.primary : theme.onSurfaceVariant
        font.bold: true
        font.pointSize: 9
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        height: parent ? parent.height : 32
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: label.fileBrowser.sortBy(label.column)
        }
    }

    SortLabel {
        fileBrowser: header.fileBrowser
        theme: header.theme
        objectName: "sortHeaderCreated"
        column: FileBrowserViewModel.SortColumn.Created
        title: "Created"
        x: header.lead
        width: 2 * header.unit
    }
    SortLabel {
        fileBrowser: header.fileBrowser
        theme: header.theme
        objectName: "sortHeaderSource"
        column: FileBrowserViewModel.SortColumn.Source
        title: "Source"
        x: header.lead + 2 * header.unit
        width: header.unit
    }
    SortLabel {
        fileBrowser: header.fileBrowser
        theme: header.theme
        objectName: "sortHeaderName"
        column: FileBrowserViewModel.SortColumn.Name
        title: "Name"
        x: header.lead + 3 * header.unit
        width: 3 * header.unit
    }
    SortLabel {
        fileBrowser: header.fileBrowser
        theme: header.theme
        objectName: "sortHeaderSize"
        column: FileBrowserViewModel.SortColumn.Size
        title: "Size"
        x: header.lead + 6 * header.unit
        width: header.unit
        horizontalAlignment: Text.AlignRight
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: header.theme.outlineVariant
    }
}
