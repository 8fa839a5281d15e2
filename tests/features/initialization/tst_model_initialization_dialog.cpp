// The model initialization dialog over a scripted sequence: its title and
// progress per status, the success and failure callbacks once each until
// Retry arms them again, Close, and no closing by a click outside.

#include "features/initialization/controllers/initialization_view_model.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

namespace {

// The view model over a registry it never reads: the test shows the states.
class ScriptedInitialization : public InitializationViewModel {
    Q_OBJECT

public:
    ScriptedInitialization()
        : InitializationViewModel(m_registry)
    {}

    // Counts the calls that the dialog's Retry button makes through QML. Nothing else happens on a
    // retry, so the test publishes the next states itself.
    int retries = 0;

    // Builds a state from the given status and progress and hands it to show(), which is how the
    // dialog sees it. errorMessage is set only when the error is non-empty.
    void publish(InitializationStatus status, double progress = 0.0, const QString &error = {})
    {
        InitializationState state;
        state.status = status;
        state.downloadProgress = progress;
        if (!error.isEmpty())
            state.errorMessage = error;
        show(state);
    }
    Q_INVOKABLE void retry() { ++retries; }

private:
    Registry m_registry;
};

} // namespace

class TestModelInitializationDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void followsTheSequenceAndReportsOnce();
};

void TestModelInitializationDialog::followsTheSequenceAndReportsOnce()
{
    QQmlEngine engine;
    ScriptedInitialization initialization;
    // The inline QML below reaches this object under the name "scripted".
    engine.rootContext()->setContextProperty(QStringLiteral("scripted"), &initialization);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls
        import Quillet.Initialization
        ApplicationWindow {
            width: 500; height: 400; visible: true
            property alias dialog: dialog
            ModelInitializationDialog { id: dialog; initialization: scripted }
        })",
                      QUrl(QStringLiteral("qrc:/test.qml")));
    // create() returns null when the QML fails, and errorString() then says why. The unique_ptr
    // destroys the window when the test ends.
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QObject *dialog = root->property("dialog").value<QObject *>();
    QVERIFY(dialog);
    // The dialog is a QML object, so its signals are spied on through their signature strings.
    QSignalSpy succeeded(dialog, SIGNAL(succeeded()));
    QSignalSpy failed(dialog, SIGNAL(failed()));
    const auto find = [&](const char *name) { return root->findChild<QQuickItem *>(QLatin1String(name)); };
    const auto title = [&] { return find("dialogTitle")->property("text").toString(); };

    // Published before open(), so the dialog shows the checking title from its first frame.
    initialization.publish(InitializationStatus::checkingModel);
    QMetaObject::invokeMethod(dialog, "open");
    // Opening can take more than one turn of the event loop, so QTRY waits for "opened".
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(title(), QStringLiteral("Initializing"));
    QVERIFY(!find("dialogProgress")->isVisible());

    // A progress of 0.42 is shown as "42%".
    initialization.publish(InitializationStatus::downloadingModel, 0.42);
    QCOMPARE(title(), QStringLiteral("Downloading Model"));
    QVERIFY(find("dialogProgress")->isVisible());
    QCOMPARE(find("dialogPercent")->property("text").toString(), QStringLiteral("42%"));
    initialization.publish(InitializationStatus::verifyingModel, 0.9);
    QCOMPARE(title(), QStringLiteral("Verifying Model"));

    // A click outside does not close it.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(3, 3));
    // The click at the window's corner leaves the dialog visible.
    QVERIFY(dialog->property("visible").toBool());

    // Ready is published twice, yet succeeded fires once. The short wait gives any queued second
    // emission time to arrive before the count is read again.
    initialization.publish(InitializationStatus::ready, 1.0);
    initialization.publish(InitializationStatus::ready, 1.0);
    QTRY_COMPARE(succeeded.count(), 1);
    QTest::qWait(20);
    QCOMPARE(succeeded.count(), 1);

    initialization.publish(InitializationStatus::error, 0.0,
                           QStringLiteral("Failed to initialize model: offline"));
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(title(), QStringLiteral("Initialization Failed"));
    QCOMPARE(find("dialogError")->property("text").toString(),
             QStringLiteral("Failed to initialize model: offline"));

    QQuickItem *retry = find("dialogRetry");
    QVERIFY(retry && retry->isVisible());
    // Emits the button's clicked signal directly rather than clicking with the mouse.
    QMetaObject::invokeMethod(retry, "clicked");
    QCOMPARE(initialization.retries, 1);
    // After Retry, a new failure fires failed again, taking the count from 1 to 2.
    initialization.publish(InitializationStatus::checkingModel);
    initialization.publish(InitializationStatus::error, 0.0, QStringLiteral("again"));
    QTRY_COMPARE(failed.count(), 2); // armed again by Retry

    QMetaObject::invokeMethod(find("dialogClose"), "clicked");
    QTRY_VERIFY(!dialog->property("visible").toBool());
    // Closing the dialog emits no further success.
    QCOMPARE(succeeded.count(), 1);
}

QTEST_MAIN(TestModelInitializationDialog)
#include "tst_model_initialization_dialog.moc"
