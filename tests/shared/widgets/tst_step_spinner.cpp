// The busy sign shown during recognitions, on the harness's X server: it
// draws only when it steps (a few frames a second) and not at all when
// stopped, where a smoothly turning indicator draws as fast as the display
// lets it. Frames are counted, not timed: a busy machine can only lower them.

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {

struct Scene {
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow *window = nullptr;
};

// A small window holding `item` (QML text) with the id "busy".
std::unique_ptr<Scene> show(const QByteArray &item)
{
    auto scene = std::make_unique<Scene>();
    QQmlComponent component(&scene->engine);
    component.setData("import QtQuick\nimport QtQuick.Controls\nimport Quillet.Shared\n"
                      "Window { width: 80; height: 80; visible: true; property alias busy: busy\n" +
                          item + "\n}",
                      QUrl(QStringLiteral("qrc:/spinner_test.qml")));
    scene->root.reset(component.create());
    if (!scene->root)
        qWarning().noquote() << component.errorString();
    scene->window = qobject_cast<QQuickWindow *>(scene->root.get());
    return scene;
}

// Frames the window shows during `milliseconds`.
int framesDuring(QQuickWindow *window, int milliseconds)
{
    int frames = 0;
    const QMetaObject::Connection counting =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; });
    QTest::qWait(milliseconds);
    QObject::disconnect(counting);
    return frames;
}

} // namespace

class TestStepSpinner : public QObject {
    Q_OBJECT

private slots:
    void stepsAFewTimesASecond();
    void drawsNothingWhenStopped();
    void aSmoothIndicatorDrawsFarMore();
};

void TestStepSpinner::stepsAFewTimesASecond()
{
    const auto scene = show("StepSpinner { id: busy; anchors.centerIn: parent; size: 24 }");
    QVERIFY(scene->window);
    QVERIFY(QTest::qWaitForWindowExposed(scene->window));
    QObject *busy = scene->root->property("busy").value<QObject *>();
    const int interval = busy->property("stepInterval").toInt();
    QVERIFY(interval >= 125); // at most eight frames a second
    QTest::qWait(300);        // the first frames of a new window

    const int firstStep = busy->property("step").toInt();
    const int frames = framesDuring(scene->window, 2000);
    // It moves...
    QTRY_VERIFY(busy->property("step").toInt() != firstStep);
    // ...with no more frames than steps (and a spare few for the window itself).
    qInfo("%d frames in 2 s", frames);
    QVERIFY2(frames <= 2000 / interval + 4, qPrintable(QString::number(frames)));
}

void TestStepSpinner::drawsNothingWhenStopped()
{
    const auto scene = show("StepSpinner { id: busy; anchors.centerIn: parent; running: false }");
    QVERIFY(scene->window);
    QVERIFY(QTest::qWaitForWindowExposed(scene->window));
    QObject *busy = scene->root->property("busy").value<QObject *>();
    QVERIFY(!busy->findChild<QObject *>(QStringLiteral("stepTimer"))->property("running").toBool());
    QTest::qWait(300);
    QCOMPARE(framesDuring(scene->window, 1000), 0);
    QCOMPARE(busy->property("step").toInt(), 0);

    // Hidden while running: no steps either.
    busy->setProperty("running", true);
    busy->setProperty("visible", false);
    QVERIFY(!busy->findChild<QObject *>(QStringLiteral("stepTimer"))->property("running").toBool());
}

void TestStepSpinner::aSmoothIndicatorDrawsFarMore()
{
    // What the count above guards against: the style's own indicator asks
    // for a frame on every vertical blank, which this display never waits for.
    const auto scene = show("BusyIndicator { id: busy; anchors.centerIn: parent; running: true }");
    QVERIFY(scene->window);
    QVERIFY(QTest::qWaitForWindowExposed(scene->window));
    QTest::qWait(300);
    const int frames = framesDuring(scene->window, 2000);
    qInfo("%d frames in 2 s", frames);
    QVERIFY2(frames > 2000 / 150 + 4, qPrintable(QString::number(frames)));
}

QTEST_MAIN(TestStepSpinner)
#include "tst_step_spinner.moc"
