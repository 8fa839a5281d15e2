// The restart-required dialog over its prompt state: shown when the paste
// permission is newly granted, "Later" closes it and acknowledges, a failed
// "Quit & Reopen" closes it with the notice.

#include "features/workflow/controllers/restart_prompt_view_model.h"
#include "features/workflow/providers/text_output_providers.h"
#include "platform/macos/app_restart_service.h"
#include "support/fake_host.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The first permission check returns false and every later one returns true (the first call makes
// checks 1, and 1 > 1 is false; the second makes it 2). The prompt therefore sees the permission
// change from missing to granted.
class GrantedLater : public TextOutputService {
public:
    int checks = 0;
    QCoro::Task<bool> hasPermissions() override { co_return ++checks > 1; }
    QCoro::Task<bool> pasteText(QString) override { co_return false; }
    QCoro::Task<bool> copyToClipboard(QString) override { co_return false; }
    void dispose() override {}
};

} // namespace

class TestRestartDialog : public QObject {
    Q_OBJECT

private slots:
    void laterThenFailedRestart();
};

void TestRestartDialog::laterThenFailedRestart()
{
    ChannelMessenger messenger;
    FakeHost host(messenger);
    // The scripted host answers every restartApp call with false, so the restart service reports a
    // failed restart. That failure should produce the notice and close the dialog.
    host.answer(QStringLiteral("com.quillet.macos/text_output"), QStringLiteral("restartApp"), false);
    // The registry overrides both providers, so the view model resolves the scripted output
    // service and a real restart service that talks over the scripted messenger.
    Registry registry({overrideWithValue<std::shared_ptr<TextOutputService>>(
                           textOutputServiceProvider, std::make_shared<GrantedLater>()),
                       overrideWithValue<std::shared_ptr<AppRestarter>>(
                           appRestartServiceProvider, std::make_shared<AppRestartService>(messenger))});
    RestartPromptViewModel prompt(registry);
    // Counts the notice emissions. The failed restart later in the test must raise exactly one.
    QSignalSpy notices(&prompt, &RestartPromptViewModel::notice);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The inline window hands the C++ view model to the dialog as a required property and exposes
    // the dialog through an alias, so the test can read the dialog's properties from C++.
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls
        import Quillet.Workflow
        ApplicationWindow {
            id: root
            width: 600; height: 400; visible: true
            required property RestartPromptViewModel prompt
            property alias dialog: dialog
            RestartRequiredDialog { id: dialog; prompt: root.prompt }
        })",
                      QUrl(QStringLiteral("qrc:/test.qml")));
    // The property is required, so it has to be supplied at creation. Owning the root through
    // unique_ptr destroys the window when the test returns.
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{QStringLiteral("prompt"), QVariant::fromValue<QObject *>(&prompt)}}));
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    // Visibility checks on the popup only mean something once the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QObject *dialog = root->property("dialog").value<QObject *>();
    QVERIFY(!dialog->property("visible").toBool());

    // The check inside the watch reports the grant, which opens the dialog. The five-second
    // timeout leaves room for the checks to run.
    prompt.startWatching();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->property("visible").toBool(), 5000);
    // Zero is Popup.NoAutoClose, so the Escape key does not close the dialog either.
    QCOMPARE(dialog->property("closePolicy").toInt(), 0); // a click outside does not close it
    // Finds a button by its objectName and waits until it is laid out with a width. It then
    // invokes the button's clicked signal directly instead of sending a mouse event.
    const auto click = [&](const char *name) {
        auto *button = root->findChild<QQuickItem *>(QLatin1String(name));
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible() && button->width() > 0);
        QMetaObject::invokeMethod(button, "clicked");
    };
    click("laterButton");
    QTRY_VERIFY(!dialog->property("visible").toBool());
    // "Later" must put the shared permission state back to unchanged, or the same grant would
    // raise the prompt again.
    QCOMPARE(registry.read(permissionStateProvider), PermissionChangeState::unchanged);

    // Reopens the dialog directly, without a new permission change.
    prompt.show();
    QTRY_VERIFY(dialog->property("visible").toBool());
    click("quitAndReopenButton");
    QTRY_COMPARE(notices.size(), 1);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    // Exactly one restartApp call: the failed restart is not repeated.
    QCOMPARE(
        host.callsTo(QStringLiteral("com.quillet.macos/text_output"), QStringLiteral("restartApp")).size(),
        1);
}

QTEST_MAIN(TestRestartDialog)
#include "tst_restart_dialog.moc"
