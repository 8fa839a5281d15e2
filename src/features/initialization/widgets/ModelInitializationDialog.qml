import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillet.Initialization

// Shown by the settings window while it switches models. Not dismissed by a
// click outside. Calls succeeded() the first time it sees "ready" and failed()
// the first time it sees "error"; Retry arms both again.
Dialog {
    id: dialog
    required property InitializationViewModel initialization
    signal succeeded()
    signal failed()

    property bool successReported: false
    property bool failureReported: false
    readonly property int status: initialization ? initialization.status : InitializationViewModel.Idle
    readonly property bool showsProgress: status === InitializationViewModel.DownloadingModel
                                      || status === InitializationViewModel.VerifyingModel

    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    width: 360

    function report() {
        if (status === InitializationViewModel.Ready && !successReported) {
            successReported = true
            Qt.callLater(dialog.succeeded) // after the frame
        } else if (status === InitializationViewModel.Error && !failureReported) {
            failureReported = true
            Qt.callLater(dialog.failed)
        }
    }
    onStatusChanged: report()
    onOpened: report()

    header: RowLayout {
        spacing: 10
        Item { implicitWidth: 14 }
        BusyIndicator {
            visible: dialog.status !== InitializationViewModel.Error && !dialog.showsProgress
            running: visible
            implicitWidth: 28
            implicitHeight: 28
        }
        Label {
            visible: dialog.status === InitializationViewModel.Error || dialog.showsProgress
            text: dialog.status === InitializationViewModel.Error ? "\u26A0" : dialog.status === InitializationViewModel.DownloadingModel ? "\u2B07" : "\u2714"
            font.pixelSize: 22
            color: dialog.status === InitializationViewModel.Error ? Material.color(Material.Red)
                 : dialog.status === InitializationViewModel.DownloadingModel ? Material.color(Material.Blue)
                 : Material.color(Material.Green)
        }
        Label {
            objectName: "dialogTitle"
            Layout.topMargin: 16
            Layout.bottomMargin: 8
            text: dialog.status === InitializationViewModel.Error ? "Initialization Failed"
                : dialog.status === InitializationViewModel.DownloadingModel ? "Downloading Model"
                : dialog.status === InitializationViewModel.VerifyingModel ? "Verifying Model" : "Initializing"
            font.bold: true
            font.pointSize: 13
        }
    }

    contentItem: ColumnLayout {
        spacing: 8
        Label {
            Layout.fillWidth: true
            visible: text.length > 0 && dialog.status !== InitializationViewModel.Error
            text: dialog.initialization ? dialog.initialization.step : ""
            wrapMode: Text.Wrap
            opacity: 0.7
        }
        ProgressBar {
            objectName: "dialogProgress"
            Layout.fillWidth: true
            visible: dialog.showsProgress
            value: dialog.initialization ? dialog.initialization.progress : 0
        }
        Label {
            objectName: "dialogPercent"
            Layout.alignment: Qt.AlignHCenter
            visible: dialog.showsProgress
            text: Math.round(Math.min(1, dialog.initialization ? dialog.initialization.progress : 0) * 100) + "%"
        }
        Rectangle {
            Layout.fillWidth: true
            visible: dialog.status === InitializationViewModel.Error
            implicitHeight: errorText.implicitHeight + 16
            radius: 8
            color: "#fdecea"
            Label {
                id: errorText
                objectName: "dialogError"
                anchors.fill: parent
                anchors.margins: 8
                text: dialog.initialization ? dialog.initialization.errorMessage : ""
                color: "#8c1d18"
                wrapMode: Text.Wrap
            }
        }
    }

    footer: DialogButtonBox {
        visible: dialog.status === InitializationViewModel.Error
        Button {
            objectName: "dialogRetry"
            text: "\u21BB  Retry"
            flat: true
            onClicked: {
                dialog.successReported = false
                dialog.failureReported = false
                dialog.initialization.retry()
            }
        }
        Button {
            objectName: "dialogClose"
            text: "Close"
            flat: true
            onClicked: dialog.close()
        }
    }
}
