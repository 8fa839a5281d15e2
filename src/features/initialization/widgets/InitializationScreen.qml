import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillet.Initialization

// What the main window shows while the model is checked, fetched and loaded.
Item {
    id: screen
    required property InitializationViewModel initialization

    ColumnLayout {
        anchors.centerIn: parent
        width: 300
        spacing: 8

        Label {
            objectName: "initializationStep"
            Layout.fillWidth: true
            visible: text.length > 0
            text: screen.initialization ? screen.initialization.step : ""
            horizontalAlignment: Text.AlignHCenter
            font.pointSize: 14
            opacity: 0.7
            wrapMode: Text.WordWrap
        }
        ProgressBar {
            objectName: "downloadProgress"
            Layout.fillWidth: true
            visible: screen.initialization !== null && screen.initialization.status === InitializationViewModel.DownloadingModel
            value: screen.initialization ? screen.initialization.progress : 0
        }
        Label {
            objectName: "downloadPercent"
            Layout.fillWidth: true
            visible: screen.initialization !== null && screen.initialization.status === InitializationViewModel.DownloadingModel
            text: Math.round(Math.min(1, screen.initialization ? screen.initialization.progress : 0) * 100) + "%"
            horizontalAlignment: Text.AlignHCenter
            font.pointSize: 12
        }
        Label {
            objectName: "downloadDetail"
            Layout.fillWidth: true
            visible: text.length > 0 && screen.initialization !== null
                     && screen.initialization.status === InitializationViewModel.DownloadingModel
            text: screen.initialization ? screen.initialization.downloadDetail : ""
            horizontalAlignment: Text.AlignHCenter
            font.pointSize: 10
            opacity: 0.7
            // One line, wider than the bar if it must: the window has room.
            wrapMode: Text.NoWrap
        }
    }
}
