// The hotkey capture control: key sequences become hotkey texts of the
// shared grammar (or are refused), the texts shown while capturing, and the
// QML control driven by real key events.

#include "features/settings/controllers/hotkey_capture_controller.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

namespace {

// One step: "+Key" presses, "-Key" releases; keys by Qt name without "Key_".
struct Step {
    // True for a token starting with "+", false for any other first character, so "-K" and any
    // mistyped prefix both become a release.
    bool press;
    // The Qt::Key value the controller receives. A name missing from the table gives 0 here.
    int key;
    // The text a real key event would carry. It is empty for modifiers and for keys that print
    // nothing, and "ä" for "Ae", so the controller also sees non-ASCII key text.
    QString text;
};

// Turns a script such as "+Shift -Shift +Meta +K" into steps, split on spaces with empty parts
// skipped. The first character of each token picks press or release, and the rest is looked up in
// the table. That example yields {press, Shift}, {release, Shift}, {press, Meta}, {press, K, "k"}.
// QHash::value gives {0, empty} for an unknown name, so a typo turns into a key code of 0 instead
// of a failure.
QList<Step> steps(const QString &script)
{
    // Built once per process. Both "Meta" (Key_Meta) and "Super" (Key_Super_L) appear in the rows
    // and both are expected to end up as "cmd".
    static const QHash<QString, std::pair<int, QString>> keys = {
        {"Shift", {Qt::Key_Shift, {}}},
        {"Meta", {Qt::Key_Meta, {}}},
        {"Super", {Qt::Key_Super_L, {}}},
        {"Control", {Qt::Key_Control, {}}},
        {"Alt", {Qt::Key_Alt, {}}},
        {"Escape", {Qt::Key_Escape, {}}},
        {"K", {Qt::Key_K, "k"}},
        {"5", {Qt::Key_5, "5"}},
        {"F5", {Qt::Key_F5, {}}},
        {"Space", {Qt::Key_Space, " "}},
        {"Return", {Qt::Key_Return, "\r"}},
        {"Backspace", {Qt::Key_Backspace, {}}},
        {"Tab", {Qt::Key_Tab, "\t"}},
        {"Home", {Qt::Key_Home, {}}},
        {"Ae", {Qt::Key_Adiaeresis, "ä"}},
    };
    QList<Step> result;
    for (const QString &token : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto key = keys.value(token.mid(1));
        result.append({token.startsWith(QLatin1Char('+')), key.first, key.second});
    }
    return result;
}

} // namespace

// Each private slot is one QtTest case. sequences_data supplies the rows that sequences runs once
// each.
class TestHotkeyCapture : public QObject {
    Q_OBJECT

private slots:
    void sequences_data();
    void sequences();
    void capturedDisplay();
    void keysOutsideCaptureAreLeftAlone();
    void widgetCapturesFromTheKeyboard();
};

// Each row has a key script, the grammar text expected from hotkeyCaptured, and the one notice
// expected. An empty "captured" means no hotkeyCaptured emission and an unchanged hotkey, and then
// the notice's flag must be true.
void TestHotkeyCapture::sequences_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("captured"); // empty: nothing saved
    QTest::addColumn<QString>("notice");
    // Shift is released before K arrives, so only the held Meta counts. The saved grammar says
    // "cmd" while the notice shows "Super".
    QTest::newRow("shift released before cmd+k") << "+Shift -Shift +Meta +K"
                                                 << "cmd+k"
                                                 << "Hotkey updated to: Super+K";
    QTest::newRow("no modifier") << "+K"
                                 << ""
                                 << "Hotkey must include at least one modifier";
    // Escape stops the capture without a save. The loop then restarts capture, so "+K" alone is
    // refused. Because exactly one notice is expected, Escape itself must emit none.
    QTest::newRow("escape cancels") << "+Alt +Escape +K"
                                    << ""
                                    << "Hotkey must include at least one modifier";
    QTest::newRow("released option before 5") << "+Meta +Alt -Alt +5"
                                              << "cmd+5"
                                              << "Hotkey updated to: Super+5";
    // The modifiers are pressed in the reverse order, yet the text comes out as cmd, ctrl, option,
    // shift both in grammar and in display form.
    QTest::newRow("written in grammar order") << "+Shift +Alt +Control +Super +F5"
                                              << "cmd+ctrl+option+shift+f5"
                                              << "Hotkey updated to: Super+Ctrl+Alt+Shift+F5";
    QTest::newRow("named keys: space") << "+Alt +Space"
                                       << "option+space"
                                       << "Hotkey updated to: Alt+Space";
    // Return is stored as "return" but shown as "Enter". Below, Backspace is stored as "delete"
    // but shown as "Backspace".
    QTest::newRow("named keys: return") << "+Control +Return"
                                        << "ctrl+return"
                                        << "Hotkey updated to: Ctrl+Enter";
    QTest::newRow("named keys: tab") << "+Control +Tab"
                                     << "ctrl+tab"
                                     << "Hotkey updated to: Ctrl+Tab";
    QTest::newRow("named keys: backspace") << "+Meta +Backspace"
                                           << "cmd+delete"
                                           << "Hotkey updated to: Super+Backspace";
    // Home and Ä neither end the capture nor enter the hotkey, and K then completes it with Alt.
    // These keys must still be reported as handled, because each call is wrapped in QVERIFY.
    QTest::newRow("keys no hotkey uses are ignored") << "+Alt +Home +Ae +K"
                                                     << "option+k"
                                                     << "Hotkey updated to: Alt+K";
}

// Starts from a known hotkey and spies on both signals before capturing. The script is fed step by
// step, and capture is restarted whenever it stops. The closing cancel ends any restarted capture;
// since exactly one notice is expected, cancel adds no notice or save of its own.
void TestHotkeyCapture::sequences()
{
    QFETCH(QString, script);
    QFETCH(QString, captured);
    QFETCH(QString, notice);
    HotkeyCaptureController controller;
    controller.setHotkey(QStringLiteral("option+space"));
    QSignalSpy saved(&controller, &HotkeyCaptureController::hotkeyCaptured);
    QSignalSpy notices(&controller, &HotkeyCaptureController::notice);
    controller.startCapture();
    for (const Step &step : steps(script)) {
        // While capturing, every press and release, ignored keys included, must return true.
        QVERIFY(step.press ? controller.keyPressed(step.key, step.text) : controller.keyReleased(step.key));
        if (!controller.capturing())
            controller.startCapture(); // "escape cancels" goes on capturing to show the rest is fresh
    }
    controller.cancel();
    // An accepted row saves exactly once, and a refused row not at all.
    QCOMPARE(saved.size(), captured.isEmpty() ? 0 : 1);
    if (!captured.isEmpty()) {
        // The first argument of the emission is the grammar text, and the controller's hotkey()
        // must match it.
        QCOMPARE(saved.first().first().toString(), captured);
        QCOMPARE(controller.hotkey(), captured);
    } else {
        QCOMPARE(controller.hotkey(), QStringLiteral("option+space"));
    }
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().at(0).toString(), notice);
    // The notice's second argument is true exactly for the refused rows.
    QCOMPARE(notices.first().at(1).toBool(), captured.isEmpty());
}

// The help text differs between idle and capturing. While capturing, the display lists the held
// modifiers followed by "..." and updates on release. Losing focus ends the capture without
// saving.
void TestHotkeyCapture::capturedDisplay()
{
    HotkeyCaptureController controller;
    controller.setHotkey(QStringLiteral("cmd+shift+d"));
    QCOMPARE(controller.hotkeyDisplay(), QStringLiteral("Super+Shift+D"));
    QCOMPARE(
        controller.helpText(),
        QStringLiteral("Hotkey must include at least one modifier (Ctrl, Alt, Shift, Super) and a key."));
    controller.startCapture();
    QCOMPARE(controller.helpText(),
             QStringLiteral("Press your desired hotkey combination. Press Escape to cancel."));
    QCOMPARE(controller.capturedDisplay(), QStringLiteral("Press keys..."));
    controller.keyPressed(Qt::Key_Shift, {});
    controller.keyPressed(Qt::Key_Meta, {});
    // Shift was pressed first but Super is listed first, so the display follows grammar order, not
    // press order.
    QCOMPARE(controller.capturedDisplay(), QStringLiteral("Super+Shift+..."));
    controller.keyReleased(Qt::Key_Shift);
    QCOMPARE(controller.capturedDisplay(), QStringLiteral("Super+..."));
    // Only Super is held here, so ending the capture on focus loss must leave "cmd+shift+d"
    // untouched.
    controller.focusLost();
    QVERIFY(!controller.capturing());
    QCOMPARE(controller.hotkey(), QStringLiteral("cmd+shift+d"));
}

// Outside a capture every key call returns false, meaning not handled, and nothing is saved, even
// for a key that would complete a hotkey.
void TestHotkeyCapture::keysOutsideCaptureAreLeftAlone()
{
    HotkeyCaptureController controller;
    QSignalSpy saved(&controller, &HotkeyCaptureController::hotkeyCaptured);
    QVERIFY(!controller.keyPressed(Qt::Key_Meta, {}));
    QVERIFY(!controller.keyPressed(Qt::Key_K, QStringLiteral("k")));
    QVERIFY(!controller.keyReleased(Qt::Key_Meta));
    QCOMPARE(saved.size(), 0);
}

void TestHotkeyCapture::widgetCapturesFromTheKeyboard()
{
    HotkeyCaptureController controller;
    controller.setHotkey(QStringLiteral("option+space"));
    QSignalSpy saved(&controller, &HotkeyCaptureController::hotkeyCaptured);
    QQmlApplicationEngine engine;
    // Must be set before loadData so that the required "controller" property is filled when the
    // window is created.
    engine.setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(&controller)}});
    // Loads the window from inline QML with a qrc base URL, and the Quillet.Settings import must
    // resolve. If loading fails, rootObjects stays empty and the next check fails.
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import Quillet.Settings
        ApplicationWindow {
            id: root
            width: 400; height: 200; visible: true
            required property HotkeyCaptureController controller
            HotkeySettingWidget { id: widget; controller: root.controller; anchors.fill: parent; anchors.margins: 10 }
        })",
                    QUrl(QStringLiteral("qrc:/test.qml")));
    QCOMPARE(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    // Mouse and key events only reach the scene once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *text = window->findChild<QQuickItem *>(QStringLiteral("hotkeyText"));
    // Both items are found by objectName, so renaming them in the widget breaks this lookup.
    auto *field = window->findChild<QQuickItem *>(QStringLiteral("hotkeyField"));
    QVERIFY(text && field);
    QCOMPARE(text->property("text").toString(), QStringLiteral("Alt+Space"));

    // Clicks 20 pixels into the field, mapped to scene coordinates, which for a window's content
    // are also window coordinates. The click gives the field focus and starts capturing.
    QTest::mouseClick(window, Qt::LeftButton, {}, field->mapToScene(QPointF(20, 20)).toPoint());
    // Focus changes may land only after the event loop runs, hence the retrying check.
    QTRY_VERIFY(field->hasActiveFocus());
    QCOMPARE(text->property("text").toString(), QStringLiteral("Press keys..."));
    // Each press carries the modifier flags a real keyboard would report with it.
    QTest::keyPress(window, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(window, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(text->property("text").toString(), QStringLiteral("Ctrl+Shift+..."));
    QTest::keyPress(window, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    // The save has happened by the time keyPress returns.
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().first().toString(), QStringLiteral("ctrl+shift+d"));
    QTRY_VERIFY(!field->hasActiveFocus()); // focus given up
    QCOMPARE(text->property("text").toString(), QStringLiteral("Ctrl+Shift+D"));
    auto *notice = window->findChild<QQuickItem *>(QStringLiteral("hotkeyNotice"));
    // After a save the notice item must be visible.
    QVERIFY(notice && notice->isVisible());
}

// Creates the GUI application the QML window needs and runs every private slot in declaration
// order.
QTEST_MAIN(TestHotkeyCapture)
#include "tst_hotkey_capture.moc"
