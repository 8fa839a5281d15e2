// The model initialization dialog over a scripted sequence: its title and
// progress per status, the success and failure callbacks once each until
// Retry arms them again, Close, and no closing by a click outside.

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

namespace {

class ScriptedInitialization : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString status MEMBER status NOTIFY changed)
    Q_PROPERTY(QString step MEMBER step NOTIFY changed)
    Q_PROPERTY(double progress MEMBER progress NOTIFY changed)
    Q_PROPERTY(QString errorMessage MEMBER errorMessage NOTIFY changed)

public:
    QString status = QStringLiteral("idle");
    QString step;
    double progress = 0.0;
    QString errorMessage;
    int retries = 0;

    void publish(const QString &newStatus, double newProgress = 0.0, const QString &error = {})
    {
        status = newStatus;
        progress = newProgress;
        errorMessage = error;
        emit changed();
    }
    Q_INVOKABLE void retry() { ++retries; }

signals:
    void changed();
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
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QObject *dialog = root->property("dialog").value<QObject *>();
    QVERIFY(dialog);
    QSignalSpy succeeded(dialog, SIGNAL(succeeded()));
    QSignalSpy failed(dialog, SIGNAL(failed()));
    const auto find = [&](const char *name) { return root->findChild<QQuickItem *>(QLatin1String(name)); };
    const auto title = [&] { return find("dialogTitle")->property("text").toString(); };

    initialization.publish(QStringLiteral("checkingModel"));
    QMetaObject::invokeMethod(dialog, "open");
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(title(), QStringLiteral("Initializing"));
    QVERIFY(!find("dialogProgress")->isVisible());

    initialization.publish(QStringLiteral("downloadingModel"), 0.42);
    QCOMPARE(title(), QStringLiteral("Downloading Model"));
    QVERIFY(find("dialogProgress")->isVisible());
    QCOMPARE(find("dialogPercent")->property("text").toString(), QStringLiteral("42%"));
    initialization.publish(QStringLiteral("verifyingModel"), 0.9);
    QCOMPARE(title(), QStringLiteral("Verifying Model"));

    // A click outside does not close it.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(dialog->property("visible").toBool());

    initialization.publish(QStringLiteral("ready"), 1.0);
    initialization.publish(QStringLiteral("ready"), 1.0);
    QTRY_COMPARE(succeeded.count(), 1);
    QTest::qWait(20);
    QCOMPARE(succeeded.count(), 1);

    initialization.publish(QStringLiteral("error"), 0.0,
                           QStringLiteral("Failed to initialize model: offline"));
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(title(), QStringLiteral("Initialization Failed"));
    QCOMPARE(find("dialogError")->property("text").toString(),
             QStringLiteral("Failed to initialize model: offline"));

    QQuickItem *retry = find("dialogRetry");
    QVERIFY(retry && retry->isVisible());
    QMetaObject::invokeMethod(retry, "clicked");
    QCOMPARE(initialization.retries, 1);
    initialization.publish(QStringLiteral("checkingModel"));
    initialization.publish(QStringLiteral("error"), 0.0, QStringLiteral("again"));
    QTRY_COMPARE(failed.count(), 2); // armed again by Retry

    QMetaObject::invokeMethod(find("dialogClose"), "clicked");
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(succeeded.count(), 1);
}

QTEST_MAIN(TestModelInitializationDialog)
#include "tst_model_initialization_dialog.moc"
