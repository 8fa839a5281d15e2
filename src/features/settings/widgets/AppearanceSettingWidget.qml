import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillet.Settings
import Quillet.Shared

// The theme choice: System, Light or Dark, exactly one selected.
RowLayout {
    id: root
    required property AdditionalPageViewModel model
    required property ThemeViewModel theme
    spacing: 0

    Repeater {
        model: [["System", "brightnessAuto", "system"], ["Light", "lightMode", "light"], ["Dark", "darkMode", "dark"]]
        delegate: Button {
            id: segment
            required property var modelData
            required property int index
            readonly property bool selected: root.model && root.model.themeMode === modelData[2] // qmllint disable unqualified
                                             || (!root.model && index === 0)
            objectName: "themeSegment_" + modelData[2]
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            flat: !selected
            highlighted: selected
            checkable: false
            onClicked: root.model.chooseTheme(modelData[2]) // qmllint disable unqualified
            contentItem: RowLayout {
                spacing: 6
                Item { Layout.fillWidth: true }
                MaterialIcon {
                    name: segment.modelData[1]
                    size: 18
                    color: segment.selected ? (root.theme ? root.theme.onPrimary : "white") // qmllint disable unqualified
                                            : (root.theme ? root.theme.onSurface : "black")
                }
                Label {
                    text: segment.modelData[0]
                    color: segment.selected ? (root.theme ? root.theme.onPrimary : "white") // qmllint disable unqualified
                                            : (root.theme ? root.theme.onSurface : "black")
                }
                Item { Layout.fillWidth: true }
            }
        }
    }
}
