import QtQuick
import QtQuick.Controls

// A drop-down over {value, label} items that shows `currentValueShown` and
// reports the user's choice with chosen(value); long labels end in an
// ellipsis. A shown value that names no item leaves the box empty.
ComboBox {
    id: box
    property string currentValueShown
    signal chosen(string value)

    textRole: "label"
    valueRole: "value"
    function sync() {
        currentIndex = indexOfValue(currentValueShown)
    }
    onCurrentValueShownChanged: sync()
    onModelChanged: sync()
    Component.onCompleted: sync()
    onActivated: (index) => box.chosen(box.valueAt(index))

    delegate: ItemDelegate {
        id: entry
        required property var modelData
        required property int index
        width: box.popup.width // qmllint disable unqualified
        highlighted: box.highlightedIndex === index // qmllint disable unqualified
        contentItem: Label {
            text: entry.modelData[box.textRole] // qmllint disable unqualified
            elide: Text.ElideRight
            font.weight: entry.modelData[box.valueRole] === box.currentValueShown ? Font.DemiBold : Font.Normal // qmllint disable unqualified
        }
    }
    contentItem: Label {
        leftPadding: 12
        rightPadding: box.indicator.width + 8
        text: box.displayText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
