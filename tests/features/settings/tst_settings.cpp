// The settings record on a real preferences file: its exact stored JSON,
// loading with migration and fall-backs, validation, the holder's operations,
// the voice-activity slot, and the main window catching up with the settings
// window.

#include "app/inter_window_channel.h"
#include "app/quillet_app_state.h"
#include "core/vad/vad_providers.h"
#include "features/settings/providers/settings_providers.h"
#include "shared/providers/app_providers.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_doubles.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The exact text a default record saves to. It is compared character by character, so key order,
// the absent spaces, "null" for no microphone and number forms such as 0.0 and 0.5 are all part of
// the checked format.
const QString defaultJson = QStringLiteral(
    R"({"hotkey":"option+space","selectedMicrophoneId":null,"selectedMicrophoneName":"default",)"
    R"("selectedModel":"base","selectedLanguage":"auto","selectedDomain":"general","customPrompt":"",)"
    R"("enableDomainCorrections":true,"autoDetectDomain":false,"showRecordingIndicator":true,)"
    R"("autoStartOnLogin":true,"themeMode":"system","voiceDetectionSensitivity":0.5,"baseTemperature":0.0,)"
    R"("maxHallucinationRetries":3,"temperatureIncrement":0.2,"suppressNonSpeechTokens":true,)"
    R"("fitEncoderToAudio":false,)"
    R"("autoIncreaseVolume":true,"transcriptionsDirectory":"","autoSaveMode":"all",)"
    R"("recordingAudioDirectory":"","appVersion":"0.1.0","addSpaceAfterDictation":true,"hotkeyMode":"toggle",)"
    R"("playDictationSounds":false})");

// A record stored before "addSpaceAfterDictation" existed, with a few choices in it.
const QString recordBeforeTheSpace = QStringLiteral(
    R"({"hotkey":"ctrl+option+space","selectedMicrophoneId":"usb-1","selectedMicrophoneName":"USB Mic",)"
    R"("selectedModel":"small","selectedLanguage":"de","selectedDomain":"medical","customPrompt":"Hi",)"
    R"("enableDomainCorrections":false,"autoDetectDomain":true,"showRecordingIndicator":true,)"
    R"("autoStartOnLogin":false,"themeMode":"dark","voiceDetectionSensitivity":0.7,"baseTemperature":0.0,)"
    R"("maxHallucinationRetries":2,"temperatureIncrement":0.2,"suppressNonSpeechTokens":true,)"
    R"("autoIncreaseVolume":false,"transcriptionsDirectory":"","autoSaveMode":"longOnly",)"
    R"("recordingAudioDirectory":"","appVersion":"0.1.0"})");

// A complete record as stored before the hotkey mode and the sounds existed.
const QString recordBeforeHotkeyModes = QStringLiteral(
    R"({"hotkey":"ctrl+alt+d","selectedMicrophoneId":null,"selectedMicrophoneName":"default",)"
    R"("selectedModel":"small","selectedLanguage":"de","selectedDomain":"general","customPrompt":"",)"
    R"("enableDomainCorrections":true,"autoDetectDomain":false,"showRecordingIndicator":true,)"
    R"("autoStartOnLogin":false,"themeMode":"dark","voiceDetectionSensitivity":0.5,"baseTemperature":0.0,)"
    R"("maxHallucinationRetries":3,"temperatureIncrement":0.2,"suppressNonSpeechTokens":true,)"
    R"("autoIncreaseVolume":true,"transcriptionsDirectory":"","autoSaveMode":"all",)"
    R"("recordingAudioDirectory":"","appVersion":"0.1.0"})");

} // namespace

// Lets QCOMPARE print both records when they differ. QtTest frees the returned text with delete[],
// which matches the allocation made by qstrdup.
char *toString(const SettingsState &settings)
{
    return qstrdup(qPrintable(settings.toString()));
}

// init and cleanup wrap every test in a fresh temporary home, so no test sees another's
// preferences file.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstSaveWritesTheExactJson();
    void savedRecordReadsBackEqual();
    void nothingStoredTakesTheSystemLanguage();
    void load_data();
    void load();
    void legacyKeysAreGoneAfterTheNextSave();
    void failedSaveIsReportedAndKeepsTheState();
    void validation_data();
    void validation();
    void textForms();

    void updates_data();
    void updates();
    void refusedUpdatesChangeNothing_data();
    void refusedUpdatesChangeNothing();
    void freshHolderPublishesDefaultsThenTheStoredRecord();
    void listenersHearOnlyChangesByValue();
    void resetClearsSoTheNextLoadTakesTheSystemLanguage();

    void detectorRebuildsOnlyForTheSensitivity();
    void voiceDetectionServiceInitializesOnce();

    void hotkeyFromTheSettingsWindowKeepsItsOtherChanges();

    void unreadableFileIsKeptAside_data();
    void unreadableFileIsKeptAside();

private:
    // Writes raw text under "app_settings" through a separate QSettings, bypassing the code under
    // test.
    void store(const QString &json);
    // Reads the stored text back through a separate QSettings, so what the code under test wrote
    // to disk is what gets compared.
    QString stored() const;
    // A registry in which only the preferences provider is replaced by this test's handle.
    std::unique_ptr<Registry> newRegistry();

    std::unique_ptr<QTemporaryDir> m_home;
    // The one preferences handle given to the services and registries of a test.
    std::shared_ptr<QSettings> m_preferences;
};

// Precondition for the whole run: the system locale must be Norwegian Bokmål, whose code "no" is
// what several tests expect when nothing is stored. A failure here aborts every test.
void TestSettings::initTestCase()
{
    // The system language the tests expect when nothing is stored.
    QCOMPARE(QLocale::system().language(), QLocale::NorwegianBokmal);
}

// setPath has to come before loadPreferences, or the handle would be opened at the previous test's
// folder.
void TestSettings::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    // QSettings reads XDG_CONFIG_HOME once per process: point it at this test's folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home->path());
    m_preferences = loadPreferences();
}

// Releases the preferences handle before its folder is deleted.
void TestSettings::cleanup()
{
    m_preferences.reset();
    m_home.reset();
}

// The organisation and application "Quillet" resolve to <home>/Quillet/Quillet.ini, the path the
// file tests build by hand. sync puts the text on disk before any service reads it.
void TestSettings::store(const QString &json)
{
    QSettings other(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillet"),
                    QStringLiteral("Quillet"));
    other.setValue(QStringLiteral("app_settings"), json);
    other.sync();
}

// A new QSettings reads the file afresh. It gives an empty string when the key is absent.
QString TestSettings::stored() const
{
    QSettings other(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillet"),
                    QStringLiteral("Quillet"));
    return other.value(QStringLiteral("app_settings")).toString();
}

std::unique_ptr<Registry> TestSettings::newRegistry()
{
    return std::make_unique<Registry>(
        std::vector<Override>{overrideWithValue(sharedPreferencesProvider, m_preferences)});
}

// Saving onto empty preferences must give exactly the default text.
void TestSettings::firstSaveWritesTheExactJson()
{
    SettingsService service(m_preferences);
    QVERIFY(awaitTask(service.saveSettings(SettingsState{})));
    QCOMPARE(stored(), defaultJson);
}

// The fields hold quotes, a comma, a backslash, a newline, non-ASCII letters and JSON-like
// punctuation. The sensitivity 0.1 + 0.2 is a double that is not 0.3, so the record only compares
// equal after reading if the stored number gives back that same value.
void TestSettings::savedRecordReadsBackEqual()
{
    SettingsService service(m_preferences);
    const SettingsState saved = SettingsState{}.copyWith([](SettingsState &s) {
        s.hotkey = QStringLiteral("cmd+shift+k");
        s.selectedMicrophoneId = QStringLiteral("alsa_input.usb-\"Mic\",1");
        s.customPrompt = QStringLiteral("Ærlig talt, \\ \"sitat\"; 50% = {}\nnew line");
        s.voiceDetectionSensitivity = 0.1 + 0.2;
        s.baseTemperature = 1.0;
        s.maxHallucinationRetries = 5;
        s.autoSaveMode = AutoSaveMode::longOnly;
        s.autoIncreaseVolume = false;
        s.hotkeyMode = QString::fromLatin1(SettingsState::hotkeyModeHold);
        s.playDictationSounds = true;
    });
    QVERIFY(awaitTask(service.saveSettings(saved)));

    // A second service on a freshly opened handle, as another window would have, so the check goes
    // through the file rather than the first handle.
    SettingsService otherWindow(loadPreferences());
    QCOMPARE(awaitTask(otherWindow.loadSettings()), saved);
}

// With no record stored, the defaults are used except for the language, which comes from the
// system locale. Under the precondition that is "no", and it is logged.
void TestSettings::nothingStoredTakesTheSystemLanguage()
{
    LogCapture log;
    SettingsService service(m_preferences);
    const SettingsState loaded = awaitTask(service.loadSettings());
    QCOMPARE(loaded,
             SettingsState{}.copyWith([](SettingsState &s) { s.selectedLanguage = QStringLiteral("no"); }));
    QVERIFY(log.contains(QStringLiteral("No saved settings found, using system language: no")));
}

// Each row stores its text raw and expects the loaded record. Keys absent from an existing record
// take their defaults, and the language then stays "auto": only a wholly missing record takes the
// system language.
void TestSettings::load_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<SettingsState>("expected");
    const SettingsState defaults;
    const auto with = [&](auto change) { return defaults.copyWith(change); };
    QTest::newRow("no language stored: auto, not the system language")
        << R"({"hotkey":"cmd+k"})" << with([](SettingsState &s) { s.hotkey = "cmd+k"; });
    // These rows fit sensitivity = 1 − threshold, clamped to 0..1: 0.3 gives 0.7, and 1.5 gives
    // −0.5, which is clamped to 0.0. enableVAD is ignored.
    QTest::newRow("legacy threshold 0.3")
        << R"({"vadThreshold":0.3,"enableVAD":true})"
        << with([](SettingsState &s) { s.voiceDetectionSensitivity = 0.7; });
    QTest::newRow("legacy threshold 1.5 clamps")
        << R"({"vadThreshold":1.5})" << with([](SettingsState &s) { s.voiceDetectionSensitivity = 0.0; });
    // A stored sensitivity wins over a legacy threshold.
    QTest::newRow("legacy threshold beside a sensitivity")
        << R"({"vadThreshold":0.3,"voiceDetectionSensitivity":0.9})"
        << with([](SettingsState &s) { s.voiceDetectionSensitivity = 0.9; });
    // 2.9 becomes 2: the value is cut toward zero, not rounded.
    QTest::newRow("retries truncated") << R"({"maxHallucinationRetries":2.9})"
                                       << with([](SettingsState &s) { s.maxHallucinationRetries = 2; });
    // 1e300 does not fit an int and saturates at 2147483647.
    QTest::newRow("huge retries stay in range")
        << R"({"maxHallucinationRetries":1e300})"
        << with([](SettingsState &s) { s.maxHallucinationRetries = 2147483647; });
    // A null value counts as absent and takes its default. A key the record does not know is
    // skipped.
    QTest::newRow("nulls take defaults, unknown keys ignored")
        << R"({"hotkey":null,"selectedMicrophoneId":null,"somethingNew":[1,2],"autoSaveMode":null})"
        << defaults;
    QTest::newRow("microphone and mode")
        << R"({"selectedMicrophoneId":"usb-1","autoSaveMode":"none"})" << with([](SettingsState &s) {
               s.selectedMicrophoneId = "usb-1";
               s.autoSaveMode = AutoSaveMode::none;
           });
    // Anything unreadable gives the whole default record, language "auto".
    QTest::newRow("unknown auto-save mode") << R"({"hotkey":"cmd+k","autoSaveMode":"sometimes"})" << defaults;
    // The missing hotkeyMode and playDictationSounds fall back to toggle and false, while the
    // stored fields are kept.
    QTest::newRow("stored before the hotkey mode: toggle, no sounds, the rest as stored")
        << recordBeforeHotkeyModes << with([](SettingsState &s) {
               s.hotkey = "ctrl+alt+d";
               s.selectedModel = "small";
               s.selectedLanguage = "de";
               s.autoStartOnLogin = false;
               s.themeMode = "dark";
           });
    QTest::newRow("hold to talk") << R"({"hotkeyMode":"hold","playDictationSounds":true})"
                                  << with([](SettingsState &s) {
                                         s.hotkeyMode = "hold";
                                         s.playDictationSounds = true;
                                     });
    // No value is converted between types: a number where text is expected, 1 for a boolean or
    // "0.3" for a number each reject the whole record.
    QTest::newRow("wrong type") << R"({"hotkey":5})" << defaults;
    QTest::newRow("number as boolean") << R"({"autoIncreaseVolume":1})" << defaults;
    QTest::newRow("text as number") << R"({"baseTemperature":"0.3"})" << defaults;
    // A record without addSpaceAfterDictation keeps its stored fields and gets the space switched
    // on.
    QTest::newRow("stored before the space setting: kept, the space on")
        << recordBeforeTheSpace << with([](SettingsState &s) {
               s.hotkey = "ctrl+option+space";
               s.selectedMicrophoneId = "usb-1";
               s.selectedMicrophoneName = "USB Mic";
               s.selectedModel = "small";
               s.selectedLanguage = "de";
               s.selectedDomain = "medical";
               s.customPrompt = "Hi";
               s.enableDomainCorrections = false;
               s.autoDetectDomain = true;
               s.autoStartOnLogin = false;
               s.themeMode = "dark";
               s.voiceDetectionSensitivity = 0.7;
               s.maxHallucinationRetries = 2;
               s.autoIncreaseVolume = false;
               s.autoSaveMode = AutoSaveMode::longOnly;
           });
    QTest::newRow("space turned off") << R"({"addSpaceAfterDictation":false})"
                                      << with([](SettingsState &s) { s.addSpaceAfterDictation = false; });
    // Broken JSON, a JSON array and an empty text all give the defaults with language "auto". The
    // key exists, so these do not count as nothing stored.
    QTest::newRow("not JSON") << "{hotkey: cmd+k" << defaults;
    QTest::newRow("JSON, not an object") << R"(["cmd+k"])" << defaults;
    QTest::newRow("empty text") << "" << defaults;
}

// A fresh service per row reads the text stored just before it.
void TestSettings::load()
{
    QFETCH(QString, json);
    QFETCH(SettingsState, expected);
    store(json);
    SettingsService service(m_preferences);
    QCOMPARE(awaitTask(service.loadSettings()), expected);
}

// Loading migrates the legacy threshold and logs it. The next save writes only current keys, so
// all three legacy names disappear and the migrated 0.7 is written.
void TestSettings::legacyKeysAreGoneAfterTheNextSave()
{
    LogCapture log;
    store(R"({"vadThreshold":0.3,"enableVAD":true,"vadSilenceDurationMs":800})");
    SettingsService service(m_preferences);
    const SettingsState loaded = awaitTask(service.loadSettings());
    QVERIFY(log.contains(QStringLiteral("Migrated vadThreshold (0.3) -> voiceDetectionSensitivity (0.7)")));

    QVERIFY(awaitTask(service.saveSettings(loaded)));

    const QString json = stored();
    for (const char *legacy : {"vadThreshold", "enableVAD", "vadSilenceDurationMs"})
        QVERIFY2(!json.contains(QLatin1String(legacy)), legacy);
    QVERIFY(json.contains(QStringLiteral("\"voiceDetectionSensitivity\":0.7")));
}

void TestSettings::failedSaveIsReportedAndKeepsTheState()
{
    LogCapture log;
    // The preferences file cannot be written: a folder stands in its place
    // of the empty private file made when the preferences were opened.
    QVERIFY(QFile::remove(m_home->path() + QStringLiteral("/Quillet/Quillet.ini")));
    QVERIFY(QDir().mkpath(m_home->path() + QStringLiteral("/Quillet/Quillet.ini")));
    // Reading the provider's notifier gives the SettingsNotifier. Reading the provider itself
    // gives the current SettingsState.
    auto registry = newRegistry();
    auto settings = registry->read(settingsNotifierProvider.notifier);

    // The update goes through even though saving fails: the state in memory changes and a warning
    // is logged.
    awaitTask(settings->updateDomain(QStringLiteral("medical")));

    QCOMPARE(registry->read(settingsNotifierProvider).selectedDomain, QStringLiteral("medical"));
    QVERIFY(
        log.contains(QStringLiteral("The preferences store did not take the settings"), LogLevel::warning));
}

void TestSettings::validation_data()
{
    QTest::addColumn<SettingsState>("settings");
    QTest::addColumn<QStringList>("errors");
    const SettingsState defaults;
    const auto with = [&](auto change) { return defaults.copyWith(change); };
    QTest::newRow("defaults") << defaults << QStringList{};
    QTest::newRow("capitals") << with([](SettingsState &s) { s.hotkey = "Option+Space"; }) << QStringList{};
    QTest::newRow("sensitivity 0.0") << with([](SettingsState &s) { s.voiceDetectionSensitivity = 0.0; })
                                     << QStringList{};
    QTest::newRow("sensitivity 1.0") << with([](SettingsState &s) { s.voiceDetectionSensitivity = 1.0; })
                                     << QStringList{};
    // A key with no modifier is refused as an invalid format.
    QTest::newRow("key alone") << with([](SettingsState &s) { s.hotkey = "space"; })
                               << QStringList{"Invalid hotkey format: space"};
    QTest::newRow("every error, in order")
        << with([](SettingsState &s) {
               s.hotkey = "hyper+space";
               s.selectedModel = "large";
               s.selectedLanguage = "xx";
               s.voiceDetectionSensitivity = 1.01;
           })
        << QStringList{"Invalid hotkey format: hyper+space", "Invalid model selected: large",
                       "Invalid language selected: xx",
                       "Voice detection sensitivity must be between 0.0 and 1.0"};
    QTest::newRow("negative sensitivity")
        << with([](SettingsState &s) { s.voiceDetectionSensitivity = -0.1; })
        << QStringList{"Voice detection sensitivity must be between 0.0 and 1.0"};
}

// isValid must be true exactly when there are no errors, and none of these rows produces a
// warning.
void TestSettings::validation()
{
    QFETCH(SettingsState, settings);
    QFETCH(QStringList, errors);
    const SettingsValidation validation = SettingsService::validateSettings(settings);
    QCOMPARE(validation.errors, errors);
    QCOMPARE(validation.isValid, errors.isEmpty());
    QVERIFY(validation.warnings.isEmpty());
}

// toString writes an absent microphone as "null", the temperature as "0.0", the enum as
// "AutoSaveMode.all", and an empty directory as nothing after its colon.
void TestSettings::textForms()
{
    const QString text = SettingsState{}.toString();
    QVERIFY(
        text.startsWith(QStringLiteral("SettingsState(hotkey: option+space, selectedMicrophoneId: null, ")));
    QVERIFY(text.contains(QStringLiteral("voiceDetectionSensitivity: 0.5, baseTemperature: 0.0, ")));
    QVERIFY(text.endsWith(
        QStringLiteral("autoSaveMode: AutoSaveMode.all, recordingAudioDirectory: , appVersion: 0.1.0, "
                       "addSpaceAfterDictation: true, hotkeyMode: toggle, playDictationSounds: false)")));
    QVERIFY(!SettingsState{}.isHoldToTalk());
    // Only "hold" counts as hold-to-talk.
    QVERIFY(SettingsState{}.copyWith([](SettingsState &s) { s.hotkeyMode = "hold"; }).isHoldToTalk());
    // A mode this version does not know acts as toggle.
    QVERIFY(!SettingsState{}.copyWith([](SettingsState &s) { s.hotkeyMode = "chord"; }).isHoldToTalk());
    // Aggregate order: isValid, errors, warnings.
    const SettingsValidation invalid{false, {"a", "b"}, {}};
    QCOMPARE(invalid.toString(),
             QStringLiteral("SettingsValidation(isValid: false, errors: [a, b], warnings: [])"));
}

using Update = std::function<QCoro::Task<>(SettingsNotifier &)>;

namespace {
// What the update tests start from: stored, with a chosen microphone so that
// going back to the default device is a change.
SettingsState updateBase()
{
    return SettingsState{}.copyWith(
        [](SettingsState &s) { s.selectedMicrophoneId = QStringLiteral("usb-1"); });
}
} // namespace

// Each row is one notifier call, the expected record (the base with one change), and a text that
// must appear in the log.
void TestSettings::updates_data()
{
    QTest::addColumn<Update>("update");
    QTest::addColumn<SettingsState>("expected");
    QTest::addColumn<QString>("logged");
    const auto with = [](auto change) { return updateBase().copyWith(change); };
    QTest::newRow("hotkey") << Update([](SettingsNotifier &n) { return n.updateHotkey("cmd+shift+d"); })
                            << with([](SettingsState &s) { s.hotkey = "cmd+shift+d"; })
                            << "Hotkey updated to: cmd+shift+d";
    QTest::newRow("theme") << Update([](SettingsNotifier &n) { return n.updateThemeMode("dark"); })
                           << with([](SettingsState &s) { s.themeMode = "dark"; })
                           << "Theme mode updated to: dark";
    QTest::newRow("language") << Update([](SettingsNotifier &n) { return n.updateLanguage("de"); })
                              << with([](SettingsState &s) { s.selectedLanguage = "de"; })
                              << "Language updated to: de";
    QTest::newRow("model") << Update([](SettingsNotifier &n) { return n.updateModel("small"); })
                           << with([](SettingsState &s) { s.selectedModel = "small"; })
                           << "Model updated to: small";
    // The name "default" already matches the base, so only the microphone id changes, from "usb-1"
    // to none.
    QTest::newRow("microphone back to the default device")
        << Update([](SettingsNotifier &n) { return n.updateMicrophone(std::nullopt, "default"); })
        << with([](SettingsState &s) { s.selectedMicrophoneId = std::nullopt; })
        << "Microphone updated to: default";
    QTest::newRow("microphone") << Update([](SettingsNotifier &n) {
        return n.updateMicrophone("usb-2", "USB Mic");
    }) << with([](SettingsState &s) {
        s.selectedMicrophoneId = "usb-2";
        s.selectedMicrophoneName = "USB Mic";
    }) << "Microphone updated to: USB Mic";
    QTest::newRow("volume") << Update([](SettingsNotifier &n) { return n.updateMicrophoneSettings(false); })
                            << with([](SettingsState &s) { s.autoIncreaseVolume = false; })
                            << "State AFTER copyWith: autoIncreaseVolume=false";
    // The stored value is clamped to 1.0, while the log reports the requested 1.7.
    QTest::newRow("sensitivity clamped, requested value logged")
        << Update([](SettingsNotifier &n) { return n.updateVoiceDetectionSensitivity(1.7); })
        << with([](SettingsState &s) { s.voiceDetectionSensitivity = 1.0; })
        << "Voice detection sensitivity updated to: 1.7";
    QTest::newRow("space after each dictation")
        << Update([](SettingsNotifier &n) { return n.updateAddSpaceAfterDictation(false); })
        << with([](SettingsState &s) { s.addSpaceAfterDictation = false; })
        << "Space after each dictation: off";
    QTest::newRow("domain") << Update([](SettingsNotifier &n) { return n.updateDomain("legal"); })
                            << with([](SettingsState &s) { s.selectedDomain = "legal"; })
                            << "Domain updated to: legal";
    QTest::newRow("hold to talk") << Update([](SettingsNotifier &n) { return n.updateHotkeyMode("hold"); })
                                  << with([](SettingsState &s) { s.hotkeyMode = "hold"; })
                                  << "Hotkey mode updated to: hold";
    QTest::newRow("sounds") << Update([](SettingsNotifier &n) { return n.updatePlayDictationSounds(true); })
                            << with([](SettingsState &s) { s.playDictationSounds = true; })
                            << "Dictation sounds: on";
    QTest::newRow("start at login off")
        << Update([](SettingsNotifier &n) { return n.updateAutoStartOnLogin(false); })
        << with([](SettingsState &s) { s.autoStartOnLogin = false; }) << "Start at login: off";
}

// Stores the base through toJson and loads it through the notifier, checking the start state. It
// then runs the update. The saved text must equal expected.toJson(), so the save writes exactly
// what toJson produces.
void TestSettings::updates()
{
    QFETCH(Update, update);
    QFETCH(SettingsState, expected);
    QFETCH(QString, logged);
    store(updateBase().toJson());
    LogCapture log;
    auto registry = newRegistry();
    auto settings = registry->read(settingsNotifierProvider.notifier);
    awaitTask(settings->loadSettings());
    QCOMPARE(registry->read(settingsNotifierProvider), updateBase());

    awaitTask(update(*settings));

    QCOMPARE(registry->read(settingsNotifierProvider), expected);
    QCOMPARE(stored(), expected.toJson());
    QVERIFY2(log.contains(logged), qPrintable(logged));
}

// Each row has the stored text, a refused call and the warning expected. In the last row the
// hotkey itself is valid, but the whole changed record is validated, so a loaded unknown model
// "huge" blocks it.
void TestSettings::refusedUpdatesChangeNothing_data()
{
    QTest::addColumn<QString>("storedJson");
    QTest::addColumn<Update>("update");
    QTest::addColumn<QString>("warning");
    const QString valid = SettingsState{}.toJson();
    QTest::newRow("theme word") << valid
                                << Update([](SettingsNotifier &n) { return n.updateThemeMode("blue"); })
                                << "Invalid theme mode: blue";
    QTest::newRow("hotkey without modifier")
        << valid << Update([](SettingsNotifier &n) { return n.updateHotkey("k"); })
        << "Invalid hotkey: Invalid hotkey format: k";
    QTest::newRow("unknown language")
        << valid << Update([](SettingsNotifier &n) { return n.updateLanguage("klingon"); })
        << "Invalid language: Invalid language selected: klingon";
    QTest::newRow("unknown model") << valid
                                   << Update([](SettingsNotifier &n) { return n.updateModel("large"); })
                                   << "Invalid model: Invalid model selected: large";
    QTest::newRow("unknown hotkey mode")
        << valid << Update([](SettingsNotifier &n) { return n.updateHotkeyMode("chord"); })
        << "Invalid hotkey mode: chord";
    QTest::newRow("valid hotkey blocked by a stored model")
        << SettingsState{}.copyWith([](SettingsState &s) { s.selectedModel = "huge"; }).toJson()
        << Update([](SettingsNotifier &n) { return n.updateHotkey("cmd+k"); })
        << "Invalid hotkey: Invalid model selected: huge";
}

// A refused update leaves the state in memory unchanged, the file byte-for-byte as stored, and a
// warning-level log line.
void TestSettings::refusedUpdatesChangeNothing()
{
    QFETCH(QString, storedJson);
    QFETCH(Update, update);
    QFETCH(QString, warning);
    store(storedJson);
    LogCapture log;
    auto registry = newRegistry();
    auto settings = registry->read(settingsNotifierProvider.notifier);
    awaitTask(settings->loadSettings());
    const SettingsState before = registry->read(settingsNotifierProvider);

    awaitTask(update(*settings));

    QCOMPARE(registry->read(settingsNotifierProvider), before);
    QCOMPARE(stored(), storedJson);
    QVERIFY2(log.contains(warning, LogLevel::warning), qPrintable(warning));
}

// No loadSettings is called here. The holder loads on its own, and the retrying comparison waits
// for that.
void TestSettings::freshHolderPublishesDefaultsThenTheStoredRecord()
{
    const SettingsState saved = SettingsState{}.copyWith([](SettingsState &s) { s.hotkey = "ctrl+f5"; });
    store(saved.toJson());
    auto registry = newRegistry();
    QList<QString> hotkeys;
    // The final true makes the listener hear the current value at once. It therefore sees the
    // default "option+space" first, then "ctrl+f5" once the stored record arrives. Only the new
    // value, the second argument, is recorded.
    auto handle = registry->listen<QString>(
        currentHotkeyProvider, [&](const auto &, const QString &hotkey) { hotkeys.append(hotkey); }, true);

    QTRY_COMPARE(registry->read(settingsNotifierProvider), saved);
    QCOMPARE(hotkeys, QList<QString>({"option+space", "ctrl+f5"}));
}

// A listener registered without the final flag is not called at once. Setting a value the record
// already has, or reloading an equal record, publishes nothing: records are compared by value. A
// real change publishes once.
void TestSettings::listenersHearOnlyChangesByValue()
{
    store(SettingsState{}.toJson());
    auto registry = newRegistry();
    auto settings = registry->read(settingsNotifierProvider.notifier);
    awaitTask(settings->loadSettings());
    int published = 0;
    auto handle = registry->listen<SettingsState>(settingsNotifierProvider,
                                                  [&](const auto &, const auto &) { ++published; });

    awaitTask(settings->updateDomain("general")); // the value it already has
    awaitTask(settings->loadSettings());          // the same record again
    QCOMPARE(published, 0);
    awaitTask(settings->updateDomain("medical"));
    QCOMPARE(published, 1);
}

// Reset gives the plain defaults in memory, language "auto", and removes the stored key. The
// following load therefore finds nothing and takes the system language "no".
void TestSettings::resetClearsSoTheNextLoadTakesTheSystemLanguage()
{
    store(SettingsState{}
              .copyWith([](SettingsState &s) {
                  s.selectedLanguage = "de";
                  s.themeMode = "dark";
              })
              .toJson());
    auto registry = newRegistry();
    auto settings = registry->read(settingsNotifierProvider.notifier);
    awaitTask(settings->loadSettings());

    awaitTask(settings->resetToDefaults());

    QCOMPARE(registry->read(settingsNotifierProvider), SettingsState{});
    QVERIFY(!m_preferences->contains(QStringLiteral("app_settings")));
    awaitTask(settings->loadSettings());
    QCOMPARE(registry->read(settingsNotifierProvider).selectedLanguage, QStringLiteral("no"));
}

// The rows fit energyThreshold = 0.08 − 0.07 × sensitivity: 0.5 gives 0.045, 1.0 gives 0.01, and
// 0.0 gives 0.08. Hotkey and domain updates keep the same detector instance. A sensitivity update
// builds a new one and disposes the old.
void TestSettings::detectorRebuildsOnlyForTheSensitivity()
{
    store(SettingsState{}.toJson());
    LogCapture log;
    auto registry = newRegistry();
    auto settings = registry->read(settingsNotifierProvider.notifier);
    awaitTask(settings->loadSettings());
    const auto first = registry->read(voiceActivityDetectorProvider);
    QVERIFY(qFuzzyCompare(registry->read(vadConfigProvider).energyThreshold, 0.045));
    QVERIFY(log.contains(QStringLiteral("EnergyBasedVAD initialized with config: energyThreshold=0.045")));

    awaitTask(settings->updateHotkey("cmd+k"));
    awaitTask(settings->updateDomain("medical"));
    QCOMPARE(registry->read(voiceActivityDetectorProvider), first);

    awaitTask(settings->updateVoiceDetectionSensitivity(1.0));
    const auto second = registry->read(voiceActivityDetectorProvider);
    QVERIFY(second != first);
    // The cast relies on the provider building an EnergyBasedVAD here.
    QVERIFY(qFuzzyCompare(std::static_pointer_cast<EnergyBasedVAD>(second)->config().energyThreshold, 0.01));
    QVERIFY(log.contains(QStringLiteral("EnergyBasedVAD disposed")));
    QCOMPARE(VoiceActivityConfig::fromSensitivity(0.0).energyThreshold, 0.08);
}

// The service is already initialized when the registry builds it. A second initialize logs nothing
// more. The test's shared pointer keeps the object alive after the registry goes, but it then
// reports not initialized.
void TestSettings::voiceDetectionServiceInitializesOnce()
{
    LogCapture log;
    auto registry = newRegistry();
    auto service = registry->read(sileroVadServiceProvider);
    QVERIFY(service->isInitialized()); // started when built
    awaitTask(service->initialize());
    QVERIFY(service->isInitialized());
    QCOMPARE(log.count(QStringLiteral("Voice detection initialized")), 1);
    registry.reset();
    QVERIFY(!service->isInitialized()); // torn down with its registry
}

// Two registries share one file. The main window is wired to the channel through QuilletAppState,
// and the settings window has its own handle and is marked secondary. The settings window first
// saves a change without notifying, then a hotkey, and only the hotkey is announced. The expected
// record holds both changes, so the main window must end up with the whole stored record, not its
// older record plus the hotkey.
void TestSettings::hotkeyFromTheSettingsWindowKeepsItsOtherChanges()
{
    store(SettingsState{}.toJson());
    ChannelMessenger windows;
    StillWindow window;
    auto mainRegistry = newRegistry();
    QuilletAppState mainState(*mainRegistry, window, windows);
    // setUp runs before loading, so the notification sent later reaches the wired app state.
    mainState.setUp();
    awaitTask(mainRegistry->read(settingsNotifierProvider.notifier)->loadSettings());

    // The settings window stores a change it tells nobody about, then a hotkey.
    Registry settingsRegistry({overrideWithValue(sharedPreferencesProvider, loadPreferences()),
                               overrideWithValue(isSecondaryWindowProvider, true)});
    auto settingsWindow = settingsRegistry.read(settingsNotifierProvider.notifier);
    awaitTask(settingsWindow->loadSettings());
    awaitTask(settingsWindow->updateMicrophoneSettings(false));
    awaitTask(settingsWindow->updateHotkey("cmd+shift+k"));
    awaitTask(InterWindowChannel::notifyHotkeyChanged("cmd+shift+k", windows));

    const SettingsState expected = SettingsState{}.copyWith([](SettingsState &s) {
        s.hotkey = "cmd+shift+k";
        s.autoIncreaseVolume = false;
    });
    QCOMPARE(mainRegistry->read(settingsNotifierProvider), expected);
    QCOMPARE(stored(), expected.toJson());
}

// Runs every private slot with a non-GUI application, including the slots defined below this line,
// which only need their declarations.
QTEST_GUILESS_MAIN(TestSettings)
void TestSettings::unreadableFileIsKeptAside_data()
{
    // The bytes written as the whole preferences file.
    QTest::addColumn<QByteArray>("content");
    // The expected language: "no" where the file yields no record at all, "auto" where a record
    // key exists.
    QTest::addColumn<QString>("language"); // of the defaults started with

    // Qt's own reader gives up on these and would write an empty file over them.
    QTest::newRow("not an ini file") << QByteArray("\xff\xfe\x00garbage\n[broken\n", 19) << "no";
    // The file reads, the record in it does not: the next save would replace it.
    QTest::newRow("record not JSON") << QByteArray("[General]\napp_settings={\"hotkey\":\n") << "auto";
}

// The handle is dropped before the file is overwritten with bad content. Opening the preferences
// again must move a byte-identical copy aside, log a warning, load defaults, and still allow
// saving.
void TestSettings::unreadableFileIsKeptAside()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, language);
    m_preferences.reset();
    const QString fileName = m_home->path() + QStringLiteral("/Quillet/Quillet.ini");
    QVERIFY(QDir().mkpath(m_home->path() + QStringLiteral("/Quillet")));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    LogCapture log;
    m_preferences = loadPreferences();
    SettingsService service(m_preferences);
    const SettingsState loaded = awaitTask(service.loadSettings());
    QCOMPARE(loaded.selectedLanguage, language);
    QCOMPARE(loaded.hotkey, SettingsState{}.hotkey);
    QVERIFY(log.contains(QStringLiteral("could not be read; a copy is kept as"), LogLevel::warning));

    // Exactly one copy is expected, named with an 8-digit and a 6-digit group after "unreadable-".
    const QStringList copies = QDir(m_home->path() + QStringLiteral("/Quillet"))
                                   .entryList({QStringLiteral("Quillet.ini.unreadable-*")});
    QCOMPARE(copies.size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^Quillet\\.ini\\.unreadable-\\d{8}-\\d{6}$"))
                .match(copies.first())
                .hasMatch());
    QFile copy(m_home->path() + QStringLiteral("/Quillet/") + copies.first());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), content);

    // Saving works again, and leaves the copy as it was.
    QVERIFY(awaitTask(service.saveSettings(loaded)));
    QVERIFY(stored().contains(QStringLiteral("\"hotkey\"")));
    // The first readAll left the position at the end, so the copy is reread from the start to show
    // the save did not touch it.
    copy.seek(0);
    QCOMPARE(copy.readAll(), content);
}

#include "tst_settings.moc"
