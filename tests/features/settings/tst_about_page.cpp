// The About page and dialog: the relative-time rules, the update channel from
// the client through the real Linux host's handler, the client against a
// scripted host, the measured stop-to-text time in place of a fixed claim,
// what the build really runs on, and the documents the dialog opens.

#include "core/update/update_providers.h"
#include "core/whisper/ffi/whisper_ffi.h"
#include "features/settings/controllers/about_page_view_model.h"
#include "features/settings/providers/settings_providers.h"
#include "features/workflow/models/dictation_latency_store.h"
#include "host/linux/update_host.h"
#include "platform/channels/channel_messenger.h"
#include "platform/macos/channel_messenger_provider.h"
#include "platform/macos/update_service_macos.h"
#include "shared/providers/app_providers.h"
#include "support/await_task.h"
#include "support/fake_host.h"
#include "support/log_capture.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Channel name shared by the scripted hosts and the call counts. It is taken from SparkleChannel
// so that FakeHost answers and records calls under the same name the client sends on.
const QString sparkle = QString::fromLatin1(SparkleChannel::name);

// Wires a settings window to the real Linux UpdateHost. Both the preferences file in a temporary
// folder and the messenger go into the registry as overrides, so view models built over it talk to
// the real handler.
struct AboutFixture {
    // Declared first because members are built in declaration order: preferences needs the
    // folder's path, and the folder must still exist when the settings object goes away.
    QTemporaryDir folder;
    std::shared_ptr<QSettings> preferences =
        std::make_shared<QSettings>(folder.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    // Declared before host and registry, so it is destroyed after both; the registry holds only a
    // pointer to it.
    ChannelMessenger messenger;
    UpdateHost host;
    // The two overrides replace the app's own preferences and messenger, so nothing outside the
    // temporary folder is read or written.
    Registry registry{{overrideWithValue(sharedPreferencesProvider, preferences),
                       overrideWithValue(channelMessengerProvider, &messenger)}};

    // The handler is installed in the constructor body, so it is listening before any test builds
    // a view model that sends its first requests.
    AboutFixture() { host.install(messenger); }
};

// Runs git in the source checkout and returns its trimmed output. It waits up to 10 s and yields
// an empty string when git exits non-zero, so a comparison against it fails instead of matching.
QString git(const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(QStringLiteral(QUILLET_SOURCE_DIR));
    process.start(QStringLiteral("git"), arguments);
    process.waitForFinished(10000);
    return process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput()).trimmed() : QString();
}

} // namespace

class TestAboutPage : public QObject {
    Q_OBJECT

private slots:
    void relativeTime_data();
    void relativeTime();
    void updateChannelEndToEnd();
    void updateClientAgainstScriptedHost_data();
    void updateClientAgainstScriptedHost();
    void pageShowsVersionAndDisabledCheck();
    void menuCheckSaysHowLinuxUpdates();
    void latencyStoreKeepsTheLatest();
    void median_data();
    void median();
    void dialogShowsMeasuredTimeNotAClaim();
    void technologyNamesTheRealBackend();
    void documentsAreShipped();
    void privacySection_data();
    void privacySection();
};

// Rows walk each unit boundary: under 60 s, then minutes, hours, days and weeks. Each pair checks
// the last value of one unit against the first of the next. A time in the future collapses to
// "just now". Weeks have no cap and are truncated: 13 days is 1.86 weeks, shown as 1; 400 days is
// 57.14, shown as 57.
void TestAboutPage::relativeTime_data()
{
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("text");
    QTest::newRow("in the future") << qint64(-3600) << QStringLiteral("just now");
    QTest::newRow("now") << qint64(0) << QStringLiteral("just now");
    QTest::newRow("59 s") << qint64(59) << QStringLiteral("just now");
    QTest::newRow("1 min") << qint64(60) << QStringLiteral("1 minute ago");
    QTest::newRow("2 min") << qint64(120) << QStringLiteral("2 minutes ago");
    // 3599 s gives 59 minutes, not 1 hour: the count is truncated, not rounded.
    QTest::newRow("59 min 59 s") << qint64(59 * 60 + 59) << QStringLiteral("59 minutes ago");
    QTest::newRow("60 min") << qint64(3600) << QStringLiteral("1 hour ago");
    QTest::newRow("23 h 59 min") << qint64(24 * 3600 - 60) << QStringLiteral("23 hours ago");
    QTest::newRow("24 h") << qint64(24 * 3600) << QStringLiteral("1 day ago");
    QTest::newRow("6 d 23 h") << qint64(6 * 86400 + 23 * 3600) << QStringLiteral("6 days ago");
    QTest::newRow("7 d") << qint64(7 * 86400) << QStringLiteral("1 week ago");
    QTest::newRow("13 d") << qint64(13 * 86400) << QStringLiteral("1 week ago");
    QTest::newRow("14 d") << qint64(14 * 86400) << QStringLiteral("2 weeks ago");
    QTest::newRow("400 d") << qint64(400 * 86400) << QStringLiteral("57 weeks ago");
}

void TestAboutPage::relativeTime()
{
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, text);
    const QDateTime now(QDate(2026, 3, 29), QTime(12, 0)); // across a daylight-saving change
    // The earlier instant is built with addSecs, so the gap in each row is exactly secondsAgo
    // seconds, whatever the wall clock does between the two times.
    QCOMPARE(AboutPageViewModel::relativeTime(now.addSecs(-secondsAgo), now), text);
}

void TestAboutPage::updateChannelEndToEnd()
{
    // The real client on one side and the real Linux UpdateHost on the other, joined by the
    // fixture's messenger.
    AboutFixture f;
    UpdateServiceMacOS service(f.messenger);
    const AppVersion version = awaitTask(service.getAppVersion());
    // The version comes from the project version the build was configured with.
    QCOMPARE(version.version, QStringLiteral(QUILLET_PROJECT_VERSION));
    // Built from a checkout: the commit it was built from, which the
    // repository knows (later commits may have followed since).
    QVERIFY2(
        QRegularExpression(QStringLiteral("^[0-9a-f]{12}(-dirty)?$")).match(version.buildNumber).hasMatch(),
        qPrintable(version.buildNumber));
    // rev-parse with the ^{commit} suffix prints nothing when the 12 hex digits name no commit.
    // The comparison therefore proves the build number is a commit the repository knows.
    const QString commit = version.buildNumber.left(12);
    QCOMPARE(git({QStringLiteral("rev-parse"), QStringLiteral("--short=12"),
                  commit + QStringLiteral("^{commit}")}),
             commit);
    // The display form is "version (build)", for example "1.2 (77)".
    QCOMPARE(version.displayString(), QStringLiteral("%1 (%2)").arg(version.version, version.buildNumber));

    // The Linux host declines checks. It answers false to both calls and gives no last-check date.
    QCOMPARE(awaitTask(service.canCheckForUpdates()), false);
    QCOMPARE(awaitTask(service.checkForUpdates()), false);
    QCOMPARE(awaitTask(service.getLastUpdateCheckDate()), std::optional<QDateTime>());
}

void TestAboutPage::updateClientAgainstScriptedHost_data()
{
    // Each row gives the method called, the host's reply and the client's result as text. An
    // invalid QVariant makes the host reply with an error. A nullptr-typed variant makes it answer
    // successfully with no value. The rows show the client's fallbacks: "Unknown" for missing
    // fields, none for a missing or non-ISO date, false for a missing flag.
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("reply"); // invalid: a host error
    QTest::addColumn<QString>("result");
    const QVariant error;
    // With no buildNumber field, the build part falls back to "Unknown".
    QTest::newRow("version alone") << "getAppVersion" << QVariant(QVariantMap{{"version", "1.2"}})
                                   << "1.2 (Unknown)";
    QTest::newRow("version and build")
        << "getAppVersion" << QVariant(QVariantMap{{"version", "1.2"}, {"buildNumber", "77"}}) << "1.2 (77)";
    QTest::newRow("no version") << "getAppVersion" << QVariant::fromValue(nullptr) << "Unknown (Unknown)";
    QTest::newRow("version failing") << "getAppVersion" << error << "Unknown (Unknown)";
    // The result keeps the trailing Z and the milliseconds, so the parsed date stays in UTC at
    // full precision.
    QTest::newRow("date") << "getLastUpdateCheckDate" << QVariant("2026-01-05T08:30:00.000Z")
                          << "2026-01-05T08:30:00.000Z";
    QTest::newRow("date not ISO") << "getLastUpdateCheckDate" << QVariant("last Tuesday") << "none";
    QTest::newRow("no date") << "getLastUpdateCheckDate" << QVariant::fromValue(nullptr) << "none";
    QTest::newRow("date failing") << "getLastUpdateCheckDate" << error << "none";
    QTest::newRow("can check") << "canCheckForUpdates" << QVariant(true) << "true";
    QTest::newRow("can check, no value") << "canCheckForUpdates" << QVariant::fromValue(nullptr) << "false";
    QTest::newRow("can check failing") << "canCheckForUpdates" << error << "false";
    QTest::newRow("check started") << "checkForUpdates" << QVariant(true) << "true";
    QTest::newRow("check failing") << "checkForUpdates" << error << "false";
}

void TestAboutPage::updateClientAgainstScriptedHost()
{
    QFETCH(QString, method);
    QFETCH(QVariant, reply);
    QFETCH(QString, result);
    ChannelMessenger messenger;
    FakeHost host(messenger);
    // The nullptr-typed variant is swapped for an empty QVariant, so the host answers with no
    // value. fail instead sends an error code and message.
    if (reply.isValid())
        host.answer(sparkle, method, reply.metaType().id() == QMetaType::Nullptr ? QVariant() : reply);
    else
        host.fail(sparkle, method, QStringLiteral("error"), QStringLiteral("framework busy"));
    UpdateServiceMacOS service(messenger);
    // Created before any call, so messages logged while the reply is handled are captured.
    LogCapture log;
    QString got;
    if (method == QLatin1String("getAppVersion")) {
        got = awaitTask(service.getAppVersion()).displayString();
    } else if (method == QLatin1String("getLastUpdateCheckDate")) {
        const std::optional<QDateTime> date = awaitTask(service.getLastUpdateCheckDate());
        got = date ? date->toString(Qt::ISODateWithMs) : QStringLiteral("none");
    } else if (method == QLatin1String("canCheckForUpdates")) {
        got = awaitTask(service.canCheckForUpdates()) ? QStringLiteral("true") : QStringLiteral("false");
    } else {
        got = awaitTask(service.checkForUpdates()) ? QStringLiteral("true") : QStringLiteral("false");
    }
    QCOMPARE(got, result);
    // Exactly one request per call: the client does not retry after an error or an empty answer.
    QCOMPARE(host.callsTo(sparkle, method).size(), 1);
    // A host error must reach the log at error level, carrying the host's own message.
    if (!reply.isValid())
        QVERIFY(log.contains(QStringLiteral("framework busy"), LogLevel::error));
}

void TestAboutPage::pageShowsVersionAndDisabledCheck()
{
    AboutFixture f;
    AboutPageViewModel page(f.registry);
    // These placeholders are set synchronously, before any reply can arrive. canCheck stays false
    // until a host allows a check.
    QCOMPARE(page.versionText(), QStringLiteral("Loading..."));
    QCOMPARE(page.lastCheckText(), QStringLiteral("Checking..."));
    QCOMPARE(page.canCheck(), false);
    // QTRY because the host's answers arrive asynchronously through the messenger.
    QTRY_VERIFY(page.versionText().startsWith(QStringLiteral(QUILLET_PROJECT_VERSION " (")));
    // A Linux install: the package manager updates it.
    QTRY_COMPARE(page.lastCheckText(), QStringLiteral("Updates come from your package manager"));
    QCOMPARE(page.canCheck(), false);

    // A host that knows a last check and allows one.
    ChannelMessenger messenger;
    // A second page uses its own messenger with a FakeHost that allows checks. This covers the
    // path the Linux host never takes.
    FakeHost host(messenger);
    host.answer(sparkle, QStringLiteral("canCheckForUpdates"), true);
    host.answer(sparkle, QStringLiteral("checkForUpdates"), true);
    // 3 h 5 s ago is 10805 s, inside the 3-hour band (10800 to 14399 s), so the text reads 3 hours
    // while the test runs.
    const QDateTime checked = QDateTime::currentDateTime().addSecs(-3 * 3600 - 5);
    host.answer(sparkle, QStringLiteral("getLastUpdateCheckDate"), SparkleChannel::formatDate(checked));
    // The 50 ms delay keeps the check in flight long enough to see checking() true and canCheck()
    // false right after the press.
    host.setDelay(std::chrono::milliseconds(50));
    Registry registry{{overrideWithValue(sharedPreferencesProvider, f.preferences),
                       overrideWithValue(channelMessengerProvider, &messenger)}};
    AboutPageViewModel other(registry);
    QTRY_COMPARE(other.lastCheckText(), QStringLiteral("Last checked 3 hours ago"));
    QTRY_VERIFY(other.canCheck());
    other.checkForUpdates();
    QVERIFY(other.checking());
    QVERIFY(!other.canCheck()); // no second press while one runs
    QTRY_VERIFY(!other.checking());
    QCOMPARE(host.callsTo(sparkle, QStringLiteral("checkForUpdates")).size(), 1);
    // The last-check date was asked again after the check.
    QTRY_COMPARE(host.callsTo(sparkle, QStringLiteral("getLastUpdateCheckDate")).size(), 2);
}

void TestAboutPage::menuCheckSaysHowLinuxUpdates()
{
    AboutFixture f;
    AboutPageViewModel page(f.registry);
    // updateNotice carries (title, text). The spy reads both arguments.
    QSignalSpy notices(&page, &AboutPageViewModel::updateNotice);
    // On Linux the check cannot run, so the menu action explains how updates arrive instead.
    page.checkForUpdatesFromMenu();
    QTRY_COMPARE(notices.count(), 1);
    QCOMPARE(notices.first().at(0).toString(), QStringLiteral("Check for Updates"));
    QVERIFY(notices.first().at(1).toString().contains(QStringLiteral("package manager")));

    // A host that starts its own check: no message from us.
    ChannelMessenger messenger;
    FakeHost host(messenger);
    host.answer(sparkle, QStringLiteral("checkForUpdates"), true);
    Registry registry{{overrideWithValue(sharedPreferencesProvider, f.preferences),
                       overrideWithValue(channelMessengerProvider, &messenger)}};
    AboutPageViewModel other(registry);
    QSignalSpy otherNotices(&other, &AboutPageViewModel::updateNotice);
    other.checkForUpdatesFromMenu();
    QTRY_COMPARE(host.callsTo(sparkle, QStringLiteral("checkForUpdates")).size(), 1);
    // Gives a late notice time to arrive before asserting that none came.
    QTest::qWait(50);
    QCOMPARE(otherNotices.count(), 0);
}

void TestAboutPage::latencyStoreKeepsTheLatest()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("prefs.ini"));
    DictationLatencyStore store(std::make_shared<QSettings>(file, QSettings::IniFormat));
    QCOMPARE(store.latencies(), QList<qint64>());
    QCOMPARE(store.median(), std::optional<qint64>());
    // kept + 5 recordings of 10, 20, 30 ms and so on, so the oldest five drop out. The expected
    // list runs from 60 ms up to (kept + 5) × 10 ms.
    for (int i = 1; i <= DictationLatencyStore::kept + 5; ++i)
        store.record(std::chrono::milliseconds(i * 10));
    QList<qint64> expected;
    for (int i = 6; i <= DictationLatencyStore::kept + 5; ++i)
        expected.append(i * 10);
    // Another reader of the file (the other window) sees the same.
    DictationLatencyStore reader(std::make_shared<QSettings>(file, QSettings::IniFormat));
    QCOMPARE(reader.latencies(), expected);

    // A stored value that does not read counts as no measurement.
    QSettings(file, QSettings::IniFormat)
        .setValue(QLatin1String(DictationLatencyStore::preferencesKey), QStringLiteral("{oops"));
    // The reader re-reads the file and gets an empty list instead of failing on the bad value.
    QCOMPARE(reader.latencies(), QList<qint64>());
    // Recording over an unreadable value starts a fresh list, so the original store, reading the
    // same file, sees only 480.
    reader.record(std::chrono::milliseconds(480));
    QCOMPARE(store.latencies(), QList<qint64>{480});
}

void TestAboutPage::median_data()
{
    // medianOf sorts first. For an even count it averages the middle two: {100, 301, 400, 9000}
    // gives (301 + 400) / 2 = 350.5, and the expected 351 shows the half rounds up. The outlier
    // row sorts to 500, 505, 510, 520, 60000, median 510.
    QTest::addColumn<QList<qint64>>("values");
    QTest::addColumn<qint64>("median");
    QTest::newRow("one") << QList<qint64>{700} << qint64(700);
    QTest::newRow("odd, unsorted") << QList<qint64>{900, 300, 5000} << qint64(900);
    QTest::newRow("even: mean of the middle two") << QList<qint64>{400, 100, 301, 9000} << qint64(351);
    QTest::newRow("an outlier does not move it") << QList<qint64>{500, 510, 520, 60000, 505} << qint64(510);
}

void TestAboutPage::median()
{
    QFETCH(QList<qint64>, values);
    QFETCH(qint64, median);
    QCOMPARE(DictationLatencyStore::medianOf(values), std::optional<qint64>(median));
}

void TestAboutPage::dialogShowsMeasuredTimeNotAClaim()
{
    AboutFixture f;
    AboutPageViewModel page(f.registry);
    QCOMPARE(page.performanceHeadline(), QStringLiteral("Not measured yet"));
    // Before any measurement the explanatory text holds no digit at all, so no figure is shown.
    QVERIFY(!page.performanceText().contains(QRegularExpression(QStringLiteral("\\d"))));

    // The main window records dictations; the dialog reads them when it opens.
    const auto store = f.registry.read(dictationLatencyStoreProvider);
    store->record(std::chrono::milliseconds(1300));
    // Recording does not update the page. Only requestDialog or refresh re-reads the store.
    QCOMPARE(page.performanceHeadline(), QStringLiteral("Not measured yet"));
    QSignalSpy shown(&page, &AboutPageViewModel::dialogRequested);
    page.requestDialog();
    QCOMPARE(shown.count(), 1);
    // 1300 ms is shown in seconds with one decimal: 1.3 s.
    QCOMPARE(page.performanceHeadline(), QStringLiteral("1.3 s from stop to text"));
    QVERIFY(page.performanceText().contains(QStringLiteral("your last dictation")));

    store->record(std::chrono::milliseconds(900));
    store->record(std::chrono::milliseconds(1100));
    page.refresh();
    // The median of {1300, 900, 1100} is 1100, shown as 1.1 s.
    QCOMPARE(page.performanceHeadline(), QStringLiteral("1.1 s from stop to text"));
    QVERIFY(page.performanceText().contains(QStringLiteral("last 3 dictations")));
    store->record(std::chrono::milliseconds(200));
    store->record(std::chrono::milliseconds(300));
    store->record(std::chrono::milliseconds(400));
    store->record(std::chrono::milliseconds(500));
    page.refresh();
    // All seven values sorted are 200, 300, 400, 500, 900, 1100, 1300, median 500. Below a second
    // it is shown in ms, with a space before the unit.
    QCOMPARE(page.performanceHeadline(), QStringLiteral("500 ms from stop to text"));

    // None of the three texts uses the unspaced "500ms" form or the other backend literal checked
    // here.
    for (const QString &text : {page.performanceHeadline(), page.performanceText(), page.technologyText()}) {
        QVERIFY2(!text.contains(QStringLiteral("500ms")) && !text.contains(QStringLiteral("Metal")),
                 qPrintable(text));
    }
    // The page's version is the same value the settings notifier holds.
    QCOMPARE(page.appVersion(), f.registry.read(settingsNotifierProvider).appVersion);
}

void TestAboutPage::technologyNamesTheRealBackend()
{
    AboutFixture f;
    AboutPageViewModel page(f.registry);
    // The library name is in the text at once. The device part arrives later, hence the QTRY
    // below.
    QVERIFY(page.technologyText().contains(QStringLiteral("whisper.cpp")));
    // The harness has no GPU: ggml's CPU backend runs the recogniser.
    QTRY_VERIFY2(page.technologyText().contains(QStringLiteral("CPU with ggml's CPU backend")),
                 qPrintable(page.technologyText()));
    // The device is also queried directly. When it has a description, the page text must quote it.
    const auto device = WhisperFFI::recognitionDevice();
    QVERIFY(device && device->onCpu);
    if (!device->description.isEmpty())
        QVERIFY(page.technologyText().contains(device->description));
}

void TestAboutPage::documentsAreShipped()
{
    AboutFixture f;
    AboutPageViewModel page(f.registry);
    const QString licences = page.documentText(AboutPageViewModel::Document::Licenses);
    // Every bundled library must be named in the licence document.
    for (const char *library : {"whisper.cpp", "ggml", "Qt 6", "QCoro", "libsndfile", "SoX Resampler",
                                "PulseAudio", "XCB", "SQLite"})
        QVERIFY2(licences.contains(QLatin1String(library)), library);
    // Checks that full licence text is included, not just library names.
    QVERIFY(licences.contains(QStringLiteral("Permission is hereby granted, free of charge")));
    const QString readme = page.documentText(AboutPageViewModel::Document::Readme);
    // The README document is the repository's README.md byte for byte, decoded as UTF-8.
    QVERIFY(readme.startsWith(QStringLiteral("# Quillet")));
    QFile source(QStringLiteral(QUILLET_SOURCE_DIR "/README.md"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QCOMPARE(readme, QString::fromUtf8(source.readAll()));
    // The privacy document is the section cut from that same README.
    QCOMPARE(page.documentText(AboutPageViewModel::Document::Privacy),
             AboutPageViewModel::privacySection(readme));
    QCOMPARE(page.documentTitle(AboutPageViewModel::Document::Licenses),
             QStringLiteral("Open Source Licenses"));
    QCOMPARE(page.documentTitle(AboutPageViewModel::Document::Privacy), QStringLiteral("Privacy Policy"));
    QCOMPARE(page.documentTitle(AboutPageViewModel::Document::Readme), QStringLiteral("Documentation"));
}

void TestAboutPage::privacySection_data()
{
    // privacySection takes the heading whose text contains "privacy" in any letter case. It runs
    // up to the next heading of the same level, taking deeper headings along, and trailing blank
    // lines are trimmed. With no such heading it returns the whole text unchanged, trailing
    // newline included. The word in plain body text does not count.
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("section");
    QTest::newRow("to the next heading of its level")
        << "# App\n\nIntro\n\n## Privacy\n\nNo data leaves.\n\n### Details\n\nMore.\n\n## "
           "Development\n\nBuild."
        << "## Privacy\n\nNo data leaves.\n\n### Details\n\nMore.";
    QTest::newRow("to the end, any letter case") << "# App\n\n## Your PRIVACY\n\nAll of it.\n"
                                                 << "## Your PRIVACY\n\nAll of it.";
    QTest::newRow("no such heading: all of it") << "# App\n\nText.\n"
                                                << "# App\n\nText.\n";
    QTest::newRow("a word in the text is no heading") << "# App\n\nprivacy matters\n\n## Use\n"
                                                      << "# App\n\nprivacy matters\n\n## Use\n";
}

void TestAboutPage::privacySection()
{
    QFETCH(QString, markdown);
    QFETCH(QString, section);
    QCOMPARE(AboutPageViewModel::privacySection(markdown), section);
}

QTEST_MAIN(TestAboutPage)
#include "tst_about_page.moc"
