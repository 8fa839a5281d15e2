import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillet.Shared

// One vocabulary domain. The active card wears its domain's colours and shows
// its common terms; clicking an inactive card chooses it.
Rectangle {
    id: card
    required property var domain
    required property ThemeViewModel theme
    signal activated(string domainId)

    readonly property bool active: domain.active
    readonly property bool dark: theme ? theme.dark : false
    readonly property color neutralText: theme ? theme.onSurfaceVariant : "#5f6368"
    // Light scheme: the family's lightest shade behind, darkest for the name;
    // dark scheme: a veil of its main shade, and a lighter name.
    readonly property color tint: dark ? Qt.rgba(card.domain.main.r, card.domain.main.g, card.domain.main.b, 0.16) : card.domain.light
    readonly property color nameColour: active ? (dark ? Qt.lighter(card.domain.main, 1.35) : card.domain.dark)
                                               : (theme ? theme.onSurface : "black")

    objectName: "domainCard_" + domain.domainId
    implicitHeight: content.implicitHeight + 28
    radius: 10
    color: active ? tint : (theme ? theme.surface : "white")
    border.width: 1
    border.color: active ? Qt.rgba(card.domain.main.r, card.domain.main.g, card.domain.main.b, 0.5)
                         : (theme ? theme.outlineVariant : "#dadce0")

    // The active card's three-pixel edge in its main shade.
    Rectangle {
        visible: card.active
        width: 3
        radius: 1.5
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; topMargin: 1; bottomMargin: 1 }
        color: card.domain.main
    }

    RowLayout {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14; leftMargin: 17 }
        spacing: 14

        Rectangle {
            Layout.alignment: Qt.AlignTop
            width: 42
            height: 42
            radius: 10
            color: card.active ? Qt.rgba(card.domain.main.r, card.domain.main.g, card.domain.main.b, 0.18)
                               : (card.theme ? card.theme.surfaceVariant : "#eeeeee")
            PageIcon {
                anchors.centerIn: parent
                size: 24
                name: card.domain.icon
                color: card.active ? card.domain.main : card.neutralText
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                spacing: 8
                Label {
                    text: card.domain.displayName
                    font.pixelSize: 15
                    font.weight: card.active ? Font.DemiBold : Font.Normal
                    color: card.nameColour
                }
                Label {
                    visible: card.domain.enhanced
                    text: "Enhanced Model"
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    color: card.dark ? "#A5D6A7" : "#2E7D32"
                    leftPadding: 6
                    rightPadding: 6
                    topPadding: 2
                    bottomPadding: 2
                    background: Rectangle { radius: 4; color: Qt.rgba(0.30, 0.69, 0.31, 0.18) }
                }
            }
            Label {
                Layout.fillWidth: true
                text: card.domain.description
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: card.neutralText
            }
            Flow {
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: card.active && card.domain.terms.length > 0
                spacing: 6
                Repeater {
                    model: card.domain.terms
                    // qmllint disable unqualified
                    delegate: Label {
                        required property string modelData
                        text: modelData
                        font.pixelSize: 11
                        color: card.domain.main
                        leftPadding: 7
                        rightPadding: 7
                        topPadding: 3
                        bottomPadding: 3
                        background: Rectangle {
                            radius: 4
                            color: Qt.rgba(card.domain.main.r, card.domain.main.g, card.domain.main.b, 0.14)
                        }
                    }
                    // qmllint enable unqualified
                }
            }
            Label {
                visible: card.active && card.domain.moreTerms > 0
                text: "+" + card.domain.moreTerms + " more terms"
                font.pixelSize: 11
                color: card.neutralText
            }
        }

        Label {
            Layout.alignment: Qt.AlignTop
            visible: card.active
            objectName: "activeBadge"
            text: "✓ Active"
            font.pixelSize: 11
            font.weight: Font.Medium
            color: "white"
            leftPadding: 8
            rightPadding: 8
            topPadding: 3
            bottomPadding: 3
            background: Rectangle { radius: 10; color: card.domain.main }
        }
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: card.active ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: {
            if (!card.active)
                card.activated(card.domain.domainId)
        }
    }
    ToolTip.visible: pointer.containsMouse
    ToolTip.delay: 600
    ToolTip.text: card.active ? "Currently active domain" : "Click to activate"
}
