// Text output over a scripted host: paste attempts, the pause between them,
// the clipboard fallback and its failures; the permission watch that offers
// the restart; the restart service and the restart prompt.

#include "features/workflow/controllers/restart_prompt_view_model.h"
#include "features/workflow/providers/text_output_providers.h"
#include "platform/macos/app_restart_service.h"
#include "platform/macos/text_output_service_macos.h"
#include "support/await_task.h"
#include "support/fake_host.h"
#include "support/log_capture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Every scripted answer, failure and handler on the fake host is keyed by this channel plus a
// method name, and the services under test talk to the host only through it.
const QString channel = QStringLiteral("com.quillet.macos/text_output");

// A text output service whose permission answers follow a script; the last
// answer repeats.
class ScriptedPermissions : public TextOutputService {
public:
    // The script of permission answers. takeFirst is used only while more than one answer remains,
    // so {false, false, true} yields false, false, true, true and so on.
    QList<bool> answers{false};
    // Counts every call, including one that throws. The watch tests compare it with the length of
    // the script.
    int checks = 0;
    // A one-shot failure: the next call throws before it takes any answer, then clears the flag.
    // The script is therefore consumed only by calls that return.
    bool failNext = false;

    QCoro::Task<bool> hasPermissions() override
    {
        ++checks;
        if (failNext) {
            failNext = false;
            throw AppException(QStringLiteral("host gone"));
        }
        const bool answer = answers.size() > 1 ? answers.takeFirst() : answers.first();
        co_return answer;
    }
    // Paste and copy answer false and disposal does nothing; the tests that use this class
    // exercise only the permission checks.
    QCoro::Task<bool> pasteText(QString) override { co_return false; }
    QCoro::Task<bool> copyToClipboard(QString) override { co_return false; }
    void dispose() override {}
};

} // namespace

// Each test gets a new messenger and fake host from init, so scripted answers and the recorded
// call list never carry over between tests or data rows.
class TestTextOutput : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void withoutPermissionTextGoesToTheClipboardOnly();
    void falseThenTrueNeedsTwoCallsAndNoClipboard();
    void hostErrorsAreRetriedAfterAPauseThenCopied();
    void permissionDeniedCopiesAtOnce();
    void clipboardFailures_data();
    void clipboardFailures();
    void disposedServiceRefusesEverything();
    void permissionWatch_data();
    void permissionWatch();
    void permissionCheckFailuresKeepPolling();
    void restartService_data();
    void restartService();
    void restartPrompt();

private:
    QStringList methods() const;

    std::unique_ptr<ChannelMessenger> m_messenger;
    std::unique_ptr<FakeHost> m_host;
};

void TestTextOutput::init()
{
    m_messenger = std::make_unique<ChannelMessenger>();
    m_host = std::make_unique<FakeHost>(*m_messenger);
    // These defaults grant permission and let the copy succeed, so each test scripts only the
    // answers it changes.
    m_host->answer(channel, QStringLiteral("hasPermissions"), true);
    m_host->answer(channel, QStringLiteral("copyToClipboard"), true);
}

void TestTextOutput::cleanup()
{
    // The host is released before the messenger because it was built on a reference to it.
    m_host.reset();
    m_messenger.reset();
}

// Gives the names of the recorded host calls in call order. Tests compare whole sequences with it,
// so a skipped or extra call shows.
QStringList TestTextOutput::methods() const
{
    QStringList names;
    for (const auto &call : m_host->calls())
        names.append(call.method);
    return names;
}

void TestTextOutput::withoutPermissionTextGoesToTheClipboardOnly()
{
    m_host->answer(channel, QStringLiteral("hasPermissions"), QVariant()); // no value counts as no
    // The paste is scripted to succeed, so its absence from the call list shows it was skipped,
    // not that it failed. The task still yields true because the clipboard copy succeeds.
    m_host->answer(channel, QStringLiteral("pasteText"), true);
    TextOutputServiceMacOS output(*m_messenger);
    QVERIFY(awaitTask(output.pasteText(QStringLiteral("hello"))));
    QCOMPARE(methods(), (QStringList{QStringLiteral("hasPermissions"), QStringLiteral("copyToClipboard")}));
    QCOMPARE(m_host->calls().last().arguments,
             QVariant(QVariantMap{{QStringLiteral("text"), QStringLiteral("hello")}}));
}

void TestTextOutput::falseThenTrueNeedsTwoCallsAndNoClipboard()
{
    // One reply is taken per paste call: the first attempt gets false and the second gets true.
    QList<bool> replies{false, true};
    m_host->respond(channel, QStringLiteral("pasteText"),
                    [&](const QVariant &) { return replies.takeFirst(); });
    LogCapture log;
    TextOutputServiceMacOS output(*m_messenger);
    QVERIFY(awaitTask(output.pasteText(QStringLiteral("hello"))));
    QCOMPARE(methods(), (QStringList{QStringLiteral("hasPermissions"), QStringLiteral("pasteText"),
                                     QStringLiteral("pasteText")}));
    // A false reply counts as a failed attempt and is logged as a warning. Because attempt 2
    // succeeds, there is no clipboard call.
    QVERIFY(log.contains(QStringLiteral("Paste attempt 1 failed"), LogLevel::warning));
}

void TestTextOutput::hostErrorsAreRetriedAfterAPauseThenCopied()
{
    QElapsedTimer clock;
    clock.start();
    QList<qint64> attempts;
    // Records when each attempt arrives and throws a host error on every one, so every attempt
    // fails and the service has to fall back.
    m_host->respond(channel, QStringLiteral("pasteText"), [&](const QVariant &) -> QVariant {
        attempts.append(clock.elapsed());
        throw PlatformException(QStringLiteral("PASTE_FAILED"), QStringLiteral("no target"));
    });
    LogCapture log;
    TextOutputServiceMacOS output(*m_messenger);
    QVERIFY(awaitTask(output.pasteText(QStringLiteral("hello"))));
    // Three attempts, each at least 100 ms after the one before, then the clipboard copy. The
    // failure message is built from the host's message, not its code.
    QCOMPARE(attempts.size(), 3);
    QVERIFY2(
        attempts[1] - attempts[0] >= 100 && attempts[2] - attempts[1] >= 100,
        qPrintable(
            QStringLiteral("attempts at %1, %2, %3 ms").arg(attempts[0]).arg(attempts[1]).arg(attempts[2])));
    QCOMPARE(methods().last(), QStringLiteral("copyToClipboard"));
    QVERIFY(log.contains(QStringLiteral("Paste attempt 3 failed: no target")));
}

void TestTextOutput::permissionDeniedCopiesAtOnce()
{
    // A PERMISSION_DENIED error ends pasting after one attempt, with no retry and no pause, and
    // the text goes straight to the clipboard.
    m_host->fail(channel, QStringLiteral("pasteText"), QStringLiteral("PERMISSION_DENIED"),
                 QStringLiteral("no"));
    TextOutputServiceMacOS output(*m_messenger);
    QVERIFY(awaitTask(output.pasteText(QStringLiteral("hello"))));
    QCOMPARE(methods(), (QStringList{QStringLiteral("hasPermissions"), QStringLiteral("pasteText"),
                                     QStringLiteral("copyToClipboard")}));
}

void TestTextOutput::clipboardFailures_data()
{
    QTest::addColumn<QString>("pasteCode"); // empty: the paste answers false
    QTest::addColumn<QString>("copyCode");  // empty: the copy answers false
    // The expected error text of copyToClipboard, then that of pasteText, with the same host
    // script for both.
    QTest::addColumn<QString>("copyError");
    QTest::addColumn<QString>("pasteError");
    // Both the paste and the copy answer false. The paste fails three times, its fallback copy
    // fails, and the paste error reports the paste cause, not the copy.
    QTest::newRow("copy says false, after false pastes")
        << ""
        << ""
        << "TextOutputException: Failed to copy to clipboard (caused by: Exception: Failed to copy text to "
           "clipboard)"
        << "TextOutputException: Failed to paste text (caused by: Paste failed after 3 attempts)";
    // After PERMISSION_DENIED, the paste error has no message of its own before the cause. Compare
    // the next row, where PASTE_FAILED adds ": paste refused".
    QTest::newRow("copy host error, after permission denied")
        << "PERMISSION_DENIED"
        << "CLIPBOARD"
        << "TextOutputException: Failed to copy to clipboard: clipboard busy (caused by: "
           "PlatformException(CLIPBOARD, clipboard busy))"
        << "TextOutputException: Failed to paste text (caused by: PlatformException(PERMISSION_DENIED, paste "
           "refused))";
    QTest::newRow("copy fails after host errors")
        << "PASTE_FAILED"
        << "CLIPBOARD"
        << "TextOutputException: Failed to copy to clipboard: clipboard busy (caused by: "
           "PlatformException(CLIPBOARD, clipboard busy))"
        << "TextOutputException: Failed to paste text: paste refused (caused by: "
           "PlatformException(PASTE_FAILED, "
           "paste refused))";
}

void TestTextOutput::clipboardFailures()
{
    QFETCH(QString, pasteCode);
    QFETCH(QString, copyCode);
    QFETCH(QString, copyError);
    QFETCH(QString, pasteError);
    if (pasteCode.isEmpty())
        m_host->answer(channel, QStringLiteral("pasteText"), false);
    else
        m_host->fail(channel, QStringLiteral("pasteText"), pasteCode, QStringLiteral("paste refused"));
    if (copyCode.isEmpty())
        m_host->answer(channel, QStringLiteral("copyToClipboard"), false);
    else
        m_host->fail(channel, QStringLiteral("copyToClipboard"), copyCode, QStringLiteral("clipboard busy"));
    TextOutputServiceMacOS output(*m_messenger);
    // The copy runs first, so the host's call list already holds its call when the paste begins.
    // errorOf yields the error text of a task.
    QCOMPARE(errorOf(output.copyToClipboard(QStringLiteral("x"))), copyError);
    QCOMPARE(errorOf(output.pasteText(QStringLiteral("x"))), pasteError);
}

// Disposed before any call: all three methods fail with StateError and never reach the host.
void TestTextOutput::disposedServiceRefusesEverything()
{
    TextOutputServiceMacOS output(*m_messenger);
    output.dispose();
    const QString refused = QStringLiteral("StateError: TextOutputService has been disposed");
    QCOMPARE(errorOf(output.hasPermissions()), refused);
    QCOMPARE(errorOf(output.pasteText(QStringLiteral("x"))), refused);
    QCOMPARE(errorOf(output.copyToClipboard(QStringLiteral("x"))), refused);
    QVERIFY(m_host->calls().isEmpty());
}

void TestTextOutput::permissionWatch_data()
{
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("prompted");
    // The script decides the outcome. A grant seen on the first check is not a change, while
    // denied answers followed by a grant prompt the user.
    QTest::newRow("granted at start") << QList<bool>{true} << false;
    QTest::newRow("granted while running") << QList<bool>{false, false, true} << true;
}

void TestTextOutput::permissionWatch()
{
    QFETCH(QList<bool>, answers);
    QFETCH(bool, prompted);
    auto service = std::make_shared<ScriptedPermissions>();
    service->answers = answers;
    PermissionStateNotifier watch(service);
    QList<PermissionChangeState> published;
    watch.addListener([&](PermissionChangeState state) { published.append(state); });
    int callbacks = 0;
    watch.startPolling([&] { ++callbacks; });
    // Polling stops on its own once a check answers true; the timeout only bounds the wait.
    QTRY_VERIFY_WITH_TIMEOUT(!watch.isPolling(), 5000);
    // One check per scripted answer, since polling stops at the first true. That is 1 check for
    // {true} and 3 for {false, false, true}.
    QCOMPARE(service->checks, answers.size());
    // The callback runs only on a change from denied to granted, never for a grant that was
    // already there when polling started.
    QCOMPARE(callbacks, prompted ? 1 : 0);
    QCOMPARE(watch.state(),
             prompted ? PermissionChangeState::newlyGranted : PermissionChangeState::unchanged);
    // Acknowledging returns the state to unchanged. Listeners got exactly one newlyGranted for the
    // prompted row and none otherwise.
    watch.acknowledgeChange();
    QCOMPARE(watch.state(), PermissionChangeState::unchanged);
    QCOMPARE(published.count(PermissionChangeState::newlyGranted), prompted ? 1 : 0);
}

void TestTextOutput::permissionCheckFailuresKeepPolling()
{
    auto service = std::make_shared<ScriptedPermissions>();
    service->answers = {false, false, true};
    // The first check throws without consuming an answer, so the three scripted answers come after
    // it. That makes four checks in all, hence the longer timeout.
    service->failNext = true;
    PermissionStateNotifier watch(service);
    int callbacks = 0;
    LogCapture log;
    watch.startPolling([&] { ++callbacks; });
    QTRY_COMPARE_WITH_TIMEOUT(callbacks, 1, 6000);
    QVERIFY(log.contains(QStringLiteral("Permission check failed")));
    // A failed check is logged and polling continues; the initial state is still logged as denied.
    QVERIFY(log.contains(QStringLiteral("Initial permission state: denied")));
    // Disposing stops the polling.
    watch.dispose();
    QVERIFY(!watch.isPolling());
}

void TestTextOutput::restartService_data()
{
    QTest::addColumn<QString>("code"); // empty: the host answers `reply`
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<bool>("accepted");
    // Only a true reply counts as accepted. A reply with no value, or a host error, gives false,
    // and only the host error is logged at error level with the host's message.
    QTest::newRow("accepted") << "" << QVariant(true) << true;
    QTest::newRow("no value") << "" << QVariant() << false;
    QTest::newRow("host error") << "RESTART_FAILED" << QVariant() << false;
}

void TestTextOutput::restartService()
{
    QFETCH(QString, code);
    QFETCH(QVariant, reply);
    QFETCH(bool, accepted);
    if (code.isEmpty())
        m_host->answer(channel, QStringLiteral("restartApp"), reply);
    else
        m_host->fail(channel, QStringLiteral("restartApp"), code, QStringLiteral("cannot"));
    LogCapture log;
    AppRestartService restart(*m_messenger);
    QCOMPARE(awaitTask(restart.restartApp()), accepted);
    QCOMPARE(log.contains(QStringLiteral("Failed to restart app: cannot"), LogLevel::error), !code.isEmpty());
}

void TestTextOutput::restartPrompt()
{
    auto service = std::make_shared<ScriptedPermissions>();
    service->answers = {false, true};
    // The registry swaps in the scripted permissions, which answer denied and then granted, and a
    // restart service over the fake host, so the prompt runs without the real providers.
    Registry registry(
        {overrideWithValue<std::shared_ptr<TextOutputService>>(textOutputServiceProvider, service),
         overrideWithValue<std::shared_ptr<AppRestarter>>(
             appRestartServiceProvider, std::make_shared<AppRestartService>(*m_messenger))});
    RestartPromptViewModel prompt(registry);
    QSignalSpy notices(&prompt, &RestartPromptViewModel::notice);
    prompt.startWatching();
    // The prompt becomes visible once the watch sees denied turn to granted. The shared permission
    // state then reads newlyGranted.
    QTRY_VERIFY_WITH_TIMEOUT(prompt.visible(), 5000);
    QCOMPARE(registry.read(permissionStateProvider), PermissionChangeState::newlyGranted);

    // Choosing later hides the prompt and acknowledges the change, so the shared state goes back
    // to unchanged.
    prompt.later();
    QVERIFY(!prompt.visible());
    QCOMPARE(registry.read(permissionStateProvider), PermissionChangeState::unchanged);

    // The host cannot relaunch: the prompt closes with the notice.
    m_host->answer(channel, QStringLiteral("restartApp"), false);
    // show reopens the prompt by hand. With the host refusing, quitAndReopen emits one notice,
    // with the message and 4 as its two arguments, and hides the prompt.
    prompt.show();
    prompt.quitAndReopen();
    QTRY_COMPARE(notices.size(), 1);
    QCOMPARE(notices.first().at(0).toString(),
             QStringLiteral("Could not restart automatically. Please quit and reopen the app manually."));
    QCOMPARE(notices.first().at(1).toInt(), 4);
    QVERIFY(!prompt.visible());

    // Relaunch accepted: the prompt stays until the process ends.
    m_host->answer(channel, QStringLiteral("restartApp"), true);
    // With the host accepting, the restarting flag clears but the prompt stays visible and no new
    // notice is emitted. The host has now had two restartApp calls in all.
    prompt.show();
    prompt.quitAndReopen();
    QTRY_VERIFY(!prompt.restarting());
    QVERIFY(prompt.visible());
    QCOMPARE(notices.size(), 1);
    QCOMPARE(m_host->callsTo(channel, QStringLiteral("restartApp")).size(), 2);
}

QTEST_GUILESS_MAIN(TestTextOutput)
#include "tst_text_output.moc"
