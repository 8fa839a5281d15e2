// The settings window's view models on a real preferences file, a real
// model repository on the loopback and the real model manager: the page
// names, the banners' lines, the cards' texts, the language list, what each
// control stores, and which message reaches the main window, and when.

#include "core/audio/recorder_providers.h"
#include "core/whisper/whisper_providers.h"
#include "features/settings/controllers/additional_page_view_model.h"
#include "features/settings/controllers/audio_page_view_model.h"
#include "features/settings/controllers/general_page_view_model.h"
#include "features/settings/controllers/model_page_view_model.h"
#include "features/settings/controllers/settings_page_models.h"
#include "features/settings/controllers/settings_reset.h"
#include "features/settings/controllers/settings_window_view_model.h"
#include "features/settings/models/language_table.h"
#include "features/settings/providers/settings_menu_provider.h"
#include "features/settings/providers/settings_providers.h"
#include "shared/providers/app_providers.h"
#include "shared/providers/window_providers.h"
#include "shared/theme/theme_view_model.h"
#include "shared/utils/whisper_languages.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/model_catalog_file.h"
#include "support/model_repository_server.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The main window's end of the link, recording each message with what the
// preferences file held when it arrived. A model handed over is stored as
// the main window stores it once loaded.
class RecordingMainWindow : public InterWindowNotifier {
public:
    // One arrival at the main window: which method ran, its argument, and the raw text of the
    // stored preferences record at that moment. With nothing stored, that text is empty.
    struct Message {
        QString method; // "settingsChanged", "hotkeyChanged" or "switchModel"
        QString argument;
        // Snapshot from storedNow(). Comparing it with what a page wrote shows whether the page
        // stored a change before announcing it, or only after.
        QString storedAtArrival;
    };

    // Records the change under a short subject label from subjectOf and reports success with true.
    // It never touches the stored record.
    QCoro::Task<bool> notifySettingsChanged(Change change) override
    {
        messages.append({QStringLiteral("settingsChanged"), subjectOf(change), storedNow()});
        co_return true;
    }
    // Records the new hotkey text as the argument. The tests compare it with what the capture
    // produced, for example "ctrl+shift+k".
    QCoro::Task<bool> notifyHotkeyChanged(QString hotkey) override
    {
        messages.append({QStringLiteral("hotkeyChanged"), hotkey, storedNow()});
        co_return true;
    }
    // Records the request first, so storedAtArrival shows the record before the model is written.
    // It then writes the model into the record, as the main window does once the model is in use,
    // and returns no error text. The model test expects an empty switchError() after this.
    QCoro::Task<std::optional<QString>> switchModel(QString model) override
    {
        messages.append({QStringLiteral("switchModel"), model, storedNow()});
        // With nothing stored, storedNow() is empty and fromJson gives an empty object. The record
        // written then holds only selectedModel, for example {"selectedModel": "small"}.
        QJsonObject json = QJsonDocument::fromJson(storedNow().toUtf8()).object();
        json.insert(QStringLiteral("selectedModel"), model);
        // Same INI file that init() redirected into the temporary home. sync() writes it out at
        // once, so the settings window reads the model back from the file.
        QSettings file(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillet"),
                       QStringLiteral("Quillet"));
        file.setValue(QStringLiteral("app_settings"), QString::fromUtf8(QJsonDocument(json).toJson()));
        file.sync();
        co_return std::nullopt;
    }
    // Method names in arrival order. Tests compare this whole list, so an extra or missing message
    // fails the comparison.
    QStringList methods() const
    {
        QStringList list;
        for (const Message &message : messages)
            list.append(message.method);
        return list;
    }
    // Reads app_settings from the redirected INI file. With the key absent, the invalid QVariant
    // converts to an empty string, and the reset checks depend on that.
    static QString storedNow()
    {
        QSettings file(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillet"),
                       QStringLiteral("Quillet"));
        return file.value(QStringLiteral("app_settings")).toString();
    }
    // Label used as the settingsChanged argument. Change::settings breaks out of the switch to the
    // final return, which gives "settings".
    static QString subjectOf(Change change)
    {
        switch (change) {
        case Change::model:
            return QStringLiteral("model");
        case Change::transcriptionSettings:
            return QStringLiteral("transcription");
        case Change::dictionary:
            return QStringLiteral("dictionary");
        case Change::settings:
            break;
        }
        return QStringLiteral("settings");
    }

    QList<Message> messages;
};

// Input-device lister returning whatever the test put in devices. It is read when a page asks for
// the list, so tests fill it before building the page.
class ListedInputs : public AudioInputDevices {
public:
    QCoro::Task<QList<AudioInputDevice>> listInputDevices() override { co_return devices; }
    QList<AudioInputDevice> devices;
};

} // namespace

// Each slot runs against a fresh temporary home. It holds the preferences file, the autostart
// folder and downloaded models, so tests never see each other's files.
class TestSettingsPages : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void initialPageNames_data();
    void initialPageNames();
    void pageChangesOnlyWhenItDiffers();
    void bannersListTheErrors();

    void cardTexts_data();
    void cardTexts();
    void resetIsAnnouncedOnceStored_data();
    void resetIsAnnouncedOnceStored();

    void languageList_data();
    void languageList();
    void languageChoiceIsStoredThenAnnounced();

    void sensitivityStepsAreStoredAndAnnounced_data();
    void sensitivityStepsAreStoredAndAnnounced();
    void sizedEncoderIsStoredAndAnnounced();
    void capturedHotkeyIsStoredThenAnnounced();
    void themeChoiceIsStored();
    void holdToTalkAndSoundsAreStoredAndAnnounced();
    void startAtLoginWritesAndRemovesTheAutostartEntry();

    void devicesListTheInputsDefaultFirst();
    void goneDeviceFallsBackWithANote();

    void sameModelChangesNothing();
    void newModelIsFetchedHereAndLoadedOnlyByTheMainWindow();
    void closedBeforeTheModelIsReadyTheMainWindowStillGetsIt();

    void withoutAWindowServiceTheSettingsOpenAsAPanel();
    void panelShowsTheSectionsAndResets();

private:
    void store(const QJsonObject &changes);
    QJsonObject stored() const;
    std::unique_ptr<Registry> newRegistry();
    SettingsState settingsOf(Registry &registry);

    // Temporary home for one test. It is created in init() and deleted in cleanup().
    std::unique_ptr<QTemporaryDir> m_home;
    // Preferences shared with every registry the test builds. The registry reads and writes
    // settings through it.
    std::shared_ptr<QSettings> m_preferences;
    // Stands in for the main window's end of the link. It is shared into registries through a
    // shared_ptr copy, so it outlives a destroyed registry and still records late messages.
    std::shared_ptr<RecordingMainWindow> m_mainWindow;
    // Device list handed to registries. Tests change its devices member before the audio page
    // lists them.
    std::shared_ptr<ListedInputs> m_inputs;
};

// Order matters: setPath must run before loadPreferences, or the preferences would open outside
// the temporary home. XDG_DATA_HOME puts downloaded models under home/data, where the model test
// looks for data/Quillet/models/whisper.
void TestSettingsPages::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home->path());
    qputenv("XDG_DATA_HOME", m_home->filePath(QStringLiteral("data")).toUtf8());
    m_preferences = loadPreferences();
    m_mainWindow = std::make_shared<RecordingMainWindow>();
    m_inputs = std::make_shared<ListedInputs>();
}

// Drops the shared preferences before the temporary home they point into is deleted.
void TestSettingsPages::cleanup()
{
    m_preferences.reset();
    m_home.reset();
}

// Writes a whole record: the default SettingsState as JSON with the given keys laid over it. For
// example, store({{"selectedModel","huge"}}) gives the defaults with an invalid model. Call it
// before newRegistry, because loading reads the file then.
void TestSettingsPages::store(const QJsonObject &changes)
{
    QJsonObject json = QJsonDocument::fromJson(SettingsState{}.toJson().toUtf8()).object();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        json.insert(it.key(), it.value());
    QSettings file(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillet"),
                   QStringLiteral("Quillet"));
    file.setValue(QStringLiteral("app_settings"), QString::fromUtf8(QJsonDocument(json).toJson()));
    file.sync();
}

// Parsed current record. With nothing stored it is an empty object, so value(...).toBool() is
// false and toString() is empty.
QJsonObject TestSettingsPages::stored() const
{
    return QJsonDocument::fromJson(RecordingMainWindow::storedNow().toUtf8()).object();
}

// Builds a registry as the settings window would have one. It is marked as a secondary window, and
// its messages go to m_mainWindow and its device list to m_inputs.
std::unique_ptr<Registry> TestSettingsPages::newRegistry()
{
    auto registry = std::make_unique<Registry>(std::vector<Override>{
        overrideWithValue(sharedPreferencesProvider, m_preferences),
        overrideWithValue(isSecondaryWindowProvider, true),
        overrideWithValue(interWindowNotifierProvider, std::shared_ptr<InterWindowNotifier>(m_mainWindow)),
        overrideWithValue(audioInputDevicesProvider, std::shared_ptr<AudioInputDevices>(m_inputs))});
    // The stored record is in once the holder has loaded.
    awaitTask(registry->read(settingsNotifierProvider.notifier)->loadSettings());
    return registry;
}

// Current settings held in the registry, as a copy of the state value.
SettingsState TestSettingsPages::settingsOf(Registry &registry)
{
    return registry.read(settingsNotifierProvider);
}

// Page names mapped to pages. Empty, "general" and unknown names open the overview. "hotkey",
// "appearance" and "advanced" share the additional page, and names match in any case.
void TestSettingsPages::initialPageNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<SettingsWindowViewModel::Page>("page");
    using Page = SettingsWindowViewModel::Page;
    QTest::newRow("none") << "" << Page::Overview;
    QTest::newRow("general") << "general" << Page::Overview;
    QTest::newRow("audio") << "audio" << Page::Audio;
    QTest::newRow("model") << "model" << Page::Model;
    QTest::newRow("transcription") << "transcription" << Page::Transcription;
    QTest::newRow("hotkey") << "hotkey" << Page::Additional;
    QTest::newRow("Appearance, any case") << "Appearance" << Page::Additional;
    QTest::newRow("advanced") << "advanced" << Page::Additional;
    QTest::newRow("About") << "About" << Page::About;
    QTest::newRow("foo") << "foo" << Page::Overview;
}

// LogCapture is created before the view model, so it sees the line logged by showInitialPage. An
// empty name is logged as "none".
void TestSettingsPages::initialPageNames()
{
    QFETCH(QString, name);
    QFETCH(SettingsWindowViewModel::Page, page);
    auto registry = newRegistry();
    LogCapture log;
    SettingsWindowViewModel frame(*registry);
    frame.showInitialPage(name);
    QCOMPARE(frame.currentPage(), page);
    QVERIFY(log.contains(QStringLiteral("Settings window initialized with tab: ") +
                         (name.isEmpty() ? QStringLiteral("none") : name)));
}

// The window starts on Overview, so selecting Overview again emits nothing. Selecting Audio emits
// once and sets the key "audio", and a repeat of Audio emits nothing more.
void TestSettingsPages::pageChangesOnlyWhenItDiffers()
{
    auto registry = newRegistry();
    SettingsWindowViewModel frame(*registry);
    QSignalSpy changes(&frame, &SettingsWindowViewModel::pageChanged);
    frame.selectPage(SettingsWindowViewModel::Page::Overview);
    QCOMPARE(changes.count(), 0);
    frame.selectPage(SettingsWindowViewModel::Page::Audio);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(frame.pageKey(), QStringLiteral("audio"));
    frame.selectPage(SettingsWindowViewModel::Page::Audio);
    QCOMPARE(changes.count(), 1);
}

// "huge" is not a known model, so loading yields exactly one error line and no warnings.
void TestSettingsPages::bannersListTheErrors()
{
    store({{"selectedModel", "huge"}});
    auto registry = newRegistry();
    SettingsWindowViewModel frame(*registry);
    QCOMPARE(frame.errors(), QStringList{QStringLiteral("Invalid model selected: huge")});
    QCOMPARE(frame.warnings(), QStringList());
    // Extra warnings from outside, such as the audio page's note, are listed in the warnings
    // banner as given.
    frame.setExtraWarnings({QStringLiteral("“USB Mic” is not connected.")});
    QCOMPARE(frame.warnings(), QStringList{QStringLiteral("“USB Mic” is not connected.")});

    // Put right, the banner goes.
    QSignalSpy changes(&frame, &SettingsWindowViewModel::validationChanged);
    // The reset stores a valid model, so validation runs again, signals, and the error list
    // empties.
    awaitTask(registry->read(settingsNotifierProvider.notifier)->resetToDefaults());
    QVERIFY(changes.count() > 0);
    QCOMPARE(frame.errors(), QStringList());
}

// Each row lists the five card texts in the order named in the column comment.
void TestSettingsPages::cardTexts_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QStringList>("texts"); // domain, microphone, model, hotkey, theme
    // An empty object stores the defaults unchanged, so these are the default card texts.
    QTest::newRow("defaults") << QJsonObject{}
                              << QStringList{"General", "Default Microphone", "Base (auto)", "Alt+Space",
                                             "System"};
    // The stored "cmd" modifier is shown as "Super". The model card joins the size name with the
    // language name.
    QTest::newRow("medical, small in English, dark")
        << QJsonObject{{"selectedDomain", "medical"},
                       {"selectedModel", "small"},
                       {"selectedLanguage", "en"},
                       {"themeMode", "dark"},
                       {"selectedMicrophoneName", "USB Mic"},
                       {"hotkey", "cmd+shift+d"}}
        << QStringList{"Medical", "USB Mic", "Small (English)", "Super+Shift+D", "Dark"};
    QTest::newRow("software, German, light")
        << QJsonObject{{"selectedDomain", "software"}, {"selectedLanguage", "de"}, {"themeMode", "light"}}
        << QStringList{"Software Engineering", "Default Microphone", "Base (de)", "Alt+Space", "Light"};
    // Unknown domains show "General". A theme stored as "Dark" shows "System", so only lower-case
    // theme names are taken.
    QTest::newRow("unknown domain, capitalised theme")
        << QJsonObject{{"selectedDomain", "astronomy"}, {"themeMode", "Dark"}}
        << QStringList{"General", "Default Microphone", "Base (auto)", "Alt+Space", "System"};
}

void TestSettingsPages::cardTexts()
{
    QFETCH(QJsonObject, settings);
    QFETCH(QStringList, texts);
    store(settings);
    auto registry = newRegistry();
    GeneralPageViewModel page(*registry);
    QCOMPARE((QStringList{page.domain(), page.microphone(), page.model(), page.hotkey(), page.theme()}),
             texts);

    // A card's click opens its page.
    page.openPage(int(SettingsWindowViewModel::Page::Transcription));
    QCOMPARE(registry->read(settingsMenuItemProvider), SettingsMenuItem::transcription);
}

// Only a hotkey that differs from the default option+space adds a hotkeyChanged after
// settingsChanged.
void TestSettingsPages::resetIsAnnouncedOnceStored_data()
{
    QTest::addColumn<QString>("hotkey");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("hotkey changed back") << "cmd+shift+k" << QStringList{"settingsChanged", "hotkeyChanged"};
    QTest::newRow("hotkey already the default") << "option+space" << QStringList{"settingsChanged"};
}

// The record holds a non-default model and hotkey, so the reset has both to undo.
void TestSettingsPages::resetIsAnnouncedOnceStored()
{
    QFETCH(QString, hotkey);
    QFETCH(QStringList, messages);
    store({{"hotkey", hotkey}, {"selectedModel", "small"}});
    auto registry = newRegistry();
    GeneralPageViewModel page(*registry);
    page.resetToDefaults();
    // QTRY waits until the list equals the expected one, so an extra message also fails the
    // comparison.
    QTRY_COMPARE(m_mainWindow->methods(), messages);
    // Each message left after the reset was stored: nothing stored any more.
    for (const RecordingMainWindow::Message &message : m_mainWindow->messages)
        QCOMPARE(message.storedAtArrival, QString());
    // When there are two messages, the hotkey message comes last and carries the default hotkey.
    if (messages.size() > 1)
        QCOMPARE(m_mainWindow->messages.last().argument, QStringLiteral("option+space"));
    // The reset puts the default model back in the registry's state as well as in the file.
    QCOMPARE(settingsOf(*registry).selectedModel, QStringLiteral("base"));
}

// 101 entries in each case: "Auto-detect" plus one per language. The system language moves up to
// second place with a star rather than appearing twice. "auto" as system language gives no starred
// entry.
void TestSettingsPages::languageList_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<int>("count");
    QTest::newRow("German") << "de"
                            << QStringList{"Auto-detect", "German (Deutsch) ★", "Afrikaans (Afrikaans)",
                                           "Albanian (Shqip)"}
                            << 101;
    QTest::newRow("auto") << "auto" << QStringList{"Auto-detect", "Afrikaans (Afrikaans)", "Albanian (Shqip)"}
                          << 101;
    QTest::newRow("Chinese") << "zh"
                             << QStringList{"Auto-detect", "Chinese (中文) ★", "Afrikaans (Afrikaans)"}
                             << 101;
}

void TestSettingsPages::languageList()
{
    QFETCH(QString, system);
    QFETCH(QStringList, first);
    QFETCH(int, count);
    // Built directly from the language table, with no registry.
    const QList<LanguageChoice> choices = languageChoices(system);
    QCOMPARE(choices.size(), count);
    QStringList labels;
    QStringList values;
    for (const LanguageChoice &choice : choices) {
        labels.append(choice.label);
        values.append(choice.value);
    }
    // Only the leading labels are checked against the row; the rest of the order is pinned by the
    // checks below.
    QCOMPARE(labels.mid(0, first.size()), first);
    // Every language once, the system's not twice.
    QCOMPARE(QSet<QString>(values.begin(), values.end()).size(), count);
    QVERIFY(labels.contains(QStringLiteral("English (English)")));
    QVERIFY(labels.contains(QStringLiteral("Maori (Te Reo Māori)")));
    // Pins the relative order of two entries exactly: Lao comes directly after Lithuanian.
    QCOMPARE(labels.indexOf(QStringLiteral("Lao (ລາວ)")),
             labels.indexOf(QStringLiteral("Lithuanian (Lietuvių)")) + 1);
    // The same codes as the recogniser's set, plus "auto".
    QStringList recogniser = whisperLanguageCodes();
    recogniser.prepend(QStringLiteral("auto"));
    recogniser.sort();
    values.sort();
    QCOMPARE(values, recogniser);
}

// The third argument is the system language, so German is the starred second entry. The nullptr
// second argument is passed as is.
void TestSettingsPages::languageChoiceIsStoredThenAnnounced()
{
    auto registry = newRegistry();
    ModelPageViewModel page(*registry, nullptr, QStringLiteral("de"));
    QCOMPARE(page.languages().at(1).toMap().value("label").toString(), QStringLiteral("German (Deutsch) ★"));
    // An empty value is ignored. The QTRY below expects exactly one message, which shows that this
    // call sent none.
    page.chooseLanguage(QString()); // no value: nothing
    page.chooseLanguage(QStringLiteral("fr"));
    QTRY_COMPARE(m_mainWindow->methods(), QStringList{"settingsChanged"});
    // The snapshot taken at arrival already holds "fr", so the language was stored before the main
    // window was told.
    QCOMPARE(QJsonDocument::fromJson(m_mainWindow->messages.first().storedAtArrival.toUtf8())
                 .object()
                 .value("selectedLanguage")
                 .toString(),
             QStringLiteral("fr"));
    QCOMPARE(page.selectedLanguage(), QStringLiteral("fr"));
}

// Sensitivity values and the percent text shown. Values between steps snap to a step: 0.71 shows
// as 70%.
void TestSettingsPages::sensitivityStepsAreStoredAndAnnounced_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0.3") << 0.3 << "30%";
    QTest::newRow("none") << 0.0 << "0%";
    QTest::newRow("all") << 1.0 << "100%";
    QTest::newRow("between steps, rounded to a step") << 0.71 << "70%";
}

void TestSettingsPages::sensitivityStepsAreStoredAndAnnounced()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    auto registry = newRegistry();
    AdditionalPageViewModel page(*registry);
    page.setSensitivity(value);
    QTRY_COMPARE(m_mainWindow->methods(), QStringList{"settingsChanged"});
    QCOMPARE(page.sensitivityText(), text);
    // The stored value equals the page's value after rounding, so 0.71 is stored as the step
    // value, not as 0.71.
    QCOMPARE(stored().value("voiceDetectionSensitivity").toDouble(), page.sensitivity());
    // The same step again is no change and no message.
    page.setSensitivity(value);
    // The wait gives a stray message time to arrive before the count is checked.
    QTest::qWait(50);
    QCOMPARE(m_mainWindow->messages.size(), 1);
    // percentText is static. It turns a fraction into a whole percent, so 0.5 gives "50%".
    QCOMPARE(AdditionalPageViewModel::percentText(0.5), QStringLiteral("50%"));
}

void TestSettingsPages::sizedEncoderIsStoredAndAnnounced()
{
    auto registry = newRegistry();
    AdditionalPageViewModel page(*registry);
    // Off by default: the full window the models were trained on.
    QVERIFY(!page.fitEncoderToAudio());
    QSignalSpy changes(&page, &SettingsPageBase::changed);
    page.setFitEncoderToAudio(true);
    QTRY_COMPARE(m_mainWindow->methods(), QStringList{"settingsChanged"});
    QVERIFY(page.fitEncoderToAudio());
    QVERIFY(!changes.isEmpty());
    // Default false, so a missing key fails this check.
    QCOMPARE(stored().value("fitEncoderToAudio").toBool(false), true);
    // On again is no change and no message; off again is both.
    page.setFitEncoderToAudio(true);
    QTest::qWait(50);
    QCOMPARE(m_mainWindow->messages.size(), 1);
    page.setFitEncoderToAudio(false);
    QTRY_COMPARE(m_mainWindow->messages.size(), 2);
    // Default true, so here a missing key would fail rather than pass.
    QCOMPARE(stored().value("fitEncoderToAudio").toBool(true), false);
}

// Key presses drive the capture controller directly. It starts from the default hotkey and ends on
// a non-modifier key.
void TestSettingsPages::capturedHotkeyIsStoredThenAnnounced()
{
    auto registry = newRegistry();
    AdditionalPageViewModel page(*registry);
    LogCapture log;
    HotkeyCaptureController *capture = page.hotkeyCapture();
    QCOMPARE(capture->hotkey(), QStringLiteral("option+space"));
    capture->startCapture();
    // Modifier keys carry no text. The capture finishes once a key with text arrives after them.
    capture->keyPressed(Qt::Key_Control, QString());
    capture->keyPressed(Qt::Key_Shift, QString());
    capture->keyPressed(Qt::Key_K, QStringLiteral("K"));
    QTRY_COMPARE(m_mainWindow->methods(), QStringList{"hotkeyChanged"});
    // The stored form is lower-case and joined with "+", whatever the key text's case.
    QCOMPARE(m_mainWindow->messages.first().argument, QStringLiteral("ctrl+shift+k"));
    QCOMPARE(QJsonDocument::fromJson(m_mainWindow->messages.first().storedAtArrival.toUtf8())
                 .object()
                 .value("hotkey")
                 .toString(),
             QStringLiteral("ctrl+shift+k"));
    QVERIFY(log.contains(QStringLiteral("Notified main window of hotkey change: ctrl+shift+k")));
}

// Both switches start off. Hold-to-talk is stored as hotkeyMode "hold", and off as "toggle".
void TestSettingsPages::holdToTalkAndSoundsAreStoredAndAnnounced()
{
    auto registry = newRegistry();
    AdditionalPageViewModel page(*registry);
    QVERIFY(!page.holdToTalk());
    QVERIFY(!page.playDictationSounds());
    page.setHoldToTalk(true);
    QTRY_COMPARE(m_mainWindow->methods(), QStringList{"settingsChanged"});
    QCOMPARE(stored().value("hotkeyMode").toString(), QStringLiteral("hold"));
    QVERIFY(page.holdToTalk());
    // The same choice again is no change and no message.
    page.setHoldToTalk(true);
    QTest::qWait(50);
    QCOMPARE(m_mainWindow->messages.size(), 1);
    page.setPlayDictationSounds(true);
    // A different setting is a real change, so a second message arrives.
    QTRY_COMPARE(m_mainWindow->messages.size(), 2);
    QVERIFY(stored().value("playDictationSounds").toBool());
    page.setHoldToTalk(false);
    QTRY_COMPARE(stored().value("hotkeyMode").toString(), QStringLiteral("toggle"));
}

// XDG_CONFIG_HOME is moved into the temporary home, so the autostart entry lands there. Its old
// value is restored at the end.
void TestSettingsPages::startAtLoginWritesAndRemovesTheAutostartEntry()
{
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_home->filePath(QStringLiteral("config")).toUtf8());
    auto registry = newRegistry();
    AdditionalPageViewModel page(*registry);
    QSignalSpy changes(&page, &AdditionalPageViewModel::startAtLoginChanged);
    QVERIFY(!page.startAtLogin());

    // The property and its signal change at once. Storing the setting and announcing it follow
    // later, hence the QTRY checks below.
    page.setStartAtLogin(true);
    QVERIFY(page.startAtLogin());
    QCOMPARE(changes.size(), 1);
    QFile entry(m_home->filePath(QStringLiteral("config/autostart/quillet.desktop")));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    // The entry launches this very executable: the Exec line holds the application's own path.
    QVERIFY(QString::fromUtf8(entry.readAll())
                .contains(QStringLiteral("\nExec=") + QCoreApplication::applicationFilePath() +
                          QLatin1Char('\n')));
    QTRY_VERIFY(stored().value("autoStartOnLogin").toBool());
    QTRY_COMPARE(m_mainWindow->methods(), QStringList{"settingsChanged"});

    // Turning it off deletes the entry file and clears the stored flag, with no problem text.
    page.setStartAtLogin(false);
    QVERIFY(!page.startAtLogin());
    QVERIFY(!entry.exists());
    QTRY_VERIFY(!stored().value("autoStartOnLogin").toBool());
    QCOMPARE(page.startAtLoginProblem(), QString());

    // Where the entry cannot be written, the page says why and nothing is stored as on.
    qputenv("XDG_CONFIG_HOME", "/proc/quillet-no-such-folder");
    page.setStartAtLogin(true);
    // On failure the switch stays off, and the problem text names the folder that could not be
    // written.
    QVERIFY(!page.startAtLogin());
    QVERIFY(page.startAtLoginProblem().contains(QStringLiteral("/proc/quillet-no-such-folder")));
    QTest::qWait(50);
    QVERIFY(!stored().value("autoStartOnLogin").toBool());
    qputenv("XDG_CONFIG_HOME", savedConfig);
}

// A known theme is stored and shown. An unknown name like "Purple" leaves the shown theme
// unchanged.
void TestSettingsPages::themeChoiceIsStored()
{
    auto registry = newRegistry();
    AdditionalPageViewModel page(*registry);
    page.chooseTheme(QStringLiteral("dark"));
    QTRY_COMPARE(page.themeMode(), QStringLiteral("dark"));
    QCOMPARE(stored().value("themeMode").toString(), QStringLiteral("dark"));
    page.chooseTheme(QStringLiteral("Purple"));
    QTest::qWait(50);
    QCOMPARE(page.themeMode(), QStringLiteral("dark"));
}

// Two listed inputs. The page puts its own default entry with id "default" first.
void TestSettingsPages::devicesListTheInputsDefaultFirst()
{
    m_inputs->devices = {{QStringLiteral("alsa_input.usb-mic"), QStringLiteral("USB Mic")},
                         {QStringLiteral("alsa_input.pci-analog"), QStringLiteral("Built-in Audio")}};
    auto registry = newRegistry();
    AudioPageViewModel page(*registry);
    // Devices are listed asynchronously, so this waits for the list before reading it.
    QTRY_VERIFY(page.listed());
    QStringList labels;
    for (const QVariant &item : page.devices())
        labels.append(item.toMap().value("label").toString());
    QCOMPARE(labels, (QStringList{"Default Microphone", "USB Mic", "Built-in Audio"}));
    QCOMPARE(page.currentDevice(), QStringLiteral("default"));

    // Choosing stores both the id and the display name. The name is what the overview card shows.
    page.chooseDevice(QStringLiteral("alsa_input.usb-mic"));
    QTRY_COMPARE(page.currentDevice(), QStringLiteral("alsa_input.usb-mic"));
    QCOMPARE(stored().value("selectedMicrophoneId").toString(), QStringLiteral("alsa_input.usb-mic"));
    QCOMPARE(stored().value("selectedMicrophoneName").toString(), QStringLiteral("USB Mic"));
    QCOMPARE(page.missingDeviceNote(), QString());
    // What the recorder is handed.
    QCOMPARE(AudioProcessingSettings::fromSettingsState(settingsOf(*registry)).inputDeviceId,
             std::optional<QString>(QStringLiteral("alsa_input.usb-mic")));

    // The default entry is stored with its own label as the name. The recorder gets no device id
    // and uses the system default.
    page.chooseDevice(QStringLiteral("default"));
    QTRY_COMPARE(stored().value("selectedMicrophoneName").toString(), QStringLiteral("Default Microphone"));
    QCOMPARE(AudioProcessingSettings::fromSettingsState(settingsOf(*registry)).inputDeviceId, std::nullopt);
    // The device is read at each recording's start: no message.
    QCOMPARE(m_mainWindow->messages.size(), 0);
}

// The stored microphone is not in the list the page receives.
void TestSettingsPages::goneDeviceFallsBackWithANote()
{
    store({{"selectedMicrophoneId", "alsa_input.unplugged"}, {"selectedMicrophoneName", "Headset"}});
    m_inputs->devices = {{QStringLiteral("alsa_input.pci-analog"), QStringLiteral("Built-in Audio")}};
    auto registry = newRegistry();
    AudioPageViewModel page(*registry);
    QTRY_VERIFY(page.listed());
    // The page shows the default device and a note naming the missing one, using its stored name.
    QCOMPARE(page.currentDevice(), QStringLiteral("default"));
    QVERIFY2(page.missingDeviceNote().contains(QStringLiteral("“Headset” is not connected")),
             qPrintable(page.missingDeviceNote()));
    // The stored choice stays until the user chooses: the device may come back.
    QCOMPARE(stored().value("selectedMicrophoneId").toString(), QStringLiteral("alsa_input.unplugged"));

    // Once the device is listed again, a refresh selects it and clears the note, because the
    // stored id was kept.
    m_inputs->devices.append({QStringLiteral("alsa_input.unplugged"), QStringLiteral("Headset")});
    page.refreshDevices();
    QTRY_COMPARE(page.currentDevice(), QStringLiteral("alsa_input.unplugged"));
    QCOMPARE(page.missingDeviceNote(), QString());
}

// "base" is already the stored default, so choosing it starts no preparation and sends no message.
void TestSettingsPages::sameModelChangesNothing()
{
    auto registry = newRegistry();
    ModelPageViewModel page(*registry);
    QSignalSpy started(&page, &ModelPageViewModel::preparationStarted);
    page.chooseModel(QStringLiteral("base"));
    QTest::qWait(50);
    QCOMPARE(started.count(), 0);
    QCOMPARE(m_mainWindow->messages.size(), 0);
}

// QUILLET_TEST_MODELS names a folder of small model files. The "small" file is served from a
// loopback repository. The catalog and repository variables point the model manager there, and
// they are set before the registry is built.
void TestSettingsPages::newModelIsFetchedHereAndLoadedOnlyByTheMainWindow()
{
    const QString models = qEnvironmentVariable("QUILLET_TEST_MODELS");
    const QString second = models + QStringLiteral("/ggml-test-chain-second.bin");
    const QString repository = m_home->filePath(QStringLiteral("repository"));
    QVERIFY(QDir().mkpath(repository));
    QVERIFY(QFile::copy(second, repository + QStringLiteral("/ggml-small.bin")));
    const QString catalog = m_home->filePath(QStringLiteral("catalog.json"));
    QVERIFY(
        writeModelCatalog(catalog, {{QStringLiteral("base"), models + QStringLiteral("/ggml-test-chain.bin")},
                                    {QStringLiteral("small"), second}}));
    ModelRepositoryServer server(repository);
    QVERIFY(server.listen());
    qputenv("QUILLET_MODEL_CATALOG", catalog.toUtf8());
    qputenv("QUILLET_MODEL_REPOSITORY", server.baseUrl().toUtf8());

    auto registry = newRegistry();
    ModelPageViewModel page(*registry);
    QSignalSpy started(&page, &ModelPageViewModel::preparationStarted);
    QList<InitializationViewModel::Status> seen;
    QList<double> progress;
    // Records each status once per run of equal values. Progress is recorded only while
    // downloading.
    connect(page.preparation(), &InitializationViewModel::changed, this, [&] {
        if (seen.isEmpty() || seen.last() != page.preparation()->status())
            seen.append(page.preparation()->status());
        if (page.preparation()->status() == InitializationViewModel::Status::DownloadingModel)
            progress.append(page.preparation()->progress());
    });

    page.chooseModel(QStringLiteral("small"));
    // preparationStarted fires once, and the page shows the chosen model at once, before the file
    // is fetched.
    QTRY_COMPARE(started.count(), 1);
    QCOMPARE(page.shownModel(), QStringLiteral("small"));
    // Not told before the file is in place: it would fetch it a second time.
    QCOMPARE(m_mainWindow->messages.size(), 0);
    // The long timeout covers a real download and verification over the loopback.
    QTRY_COMPARE_WITH_TIMEOUT(page.preparation()->status(), InitializationViewModel::Status::Ready, 60000);
    // Stored by the main window once in use there, not before: this window
    // takes the stored record back.
    QCOMPARE(m_mainWindow->methods(), QStringList{"switchModel"});
    QCOMPARE(m_mainWindow->messages.first().argument, QStringLiteral("small"));
    // The snapshot still holds the default model, so this window stored nothing before handing the
    // model over.
    QCOMPARE(QJsonDocument::fromJson(m_mainWindow->messages.first().storedAtArrival.toUtf8())
                 .object()
                 .value("selectedModel")
                 .toString(QStringLiteral("base")), // nothing stored: the default
             QStringLiteral("base"));
    // After the handover, selectedModel reads "small", which switchModel wrote into the record.
    QCOMPARE(page.selectedModel(), QStringLiteral("small"));
    QCOMPARE(page.switchError(), QString());

    QVERIFY2(seen.contains(InitializationViewModel::Status::DownloadingModel),
             qPrintable(QDebug::toString(seen)));
    QVERIFY(seen.contains(InitializationViewModel::Status::VerifyingModel));
    QVERIFY(seen.contains(InitializationViewModel::Status::LoadingModel)); // while the main window loads it
    QVERIFY(!progress.isEmpty());
    // The last progress value is 1.0: the whole file arrived.
    QCOMPARE(progress.last(), 1.0);
    QVERIFY(
        QFileInfo::exists(m_home->filePath(QStringLiteral("data/Quillet/models/whisper/ggml-small.bin"))));
    // This window never had a recogniser.
    QVERIFY(!registry->isBuilt(whisperServiceProvider));
    // Exactly one request to the server: the model was fetched once and not again by the main
    // window.
    QCOMPARE(server.requests().size(), 1);
}

// The user chose the model: closing the window does not take it back.
void TestSettingsPages::closedBeforeTheModelIsReadyTheMainWindowStillGetsIt()
{
    // The same setup as the previous test, with only "small" in the catalog.
    const QString repository = m_home->filePath(QStringLiteral("repository"));
    QVERIFY(QDir().mkpath(repository));
    const QString source =
        qEnvironmentVariable("QUILLET_TEST_MODELS") + QStringLiteral("/ggml-test-chain-second.bin");
    QVERIFY(QFile::copy(source, repository + QStringLiteral("/ggml-small.bin")));
    const QString catalog = m_home->filePath(QStringLiteral("catalog.json"));
    QVERIFY(writeModelCatalog(catalog, {{QStringLiteral("small"), source}}));
    ModelRepositoryServer server(repository);
    QVERIFY(server.listen());
    // The server is scripted to hold back its response headers, so the download is still running
    // when the page and registry go.
    server.script({{ModelRepositoryServer::Mode::delayHeaders, 0, 5000}});
    qputenv("QUILLET_MODEL_CATALOG", catalog.toUtf8());
    qputenv("QUILLET_MODEL_REPOSITORY", server.baseUrl().toUtf8());

    auto registry = newRegistry();
    auto page = std::make_unique<ModelPageViewModel>(*registry);
    page->chooseModel(QStringLiteral("small"));
    QTRY_COMPARE(page->preparation()->status(), InitializationViewModel::Status::DownloadingModel);
    // The page is destroyed first, then the registry that built it. The download and the handover
    // must outlive both.
    page.reset();
    registry.reset();
    // switchModel still arrives after both are gone, with the chosen model as its argument.
    QTRY_COMPARE_WITH_TIMEOUT(m_mainWindow->methods(), QStringList{"switchModel"}, 30000);
    QCOMPARE(m_mainWindow->messages.first().argument, QStringLiteral("small"));
}

// A registry left with its default window manager service opens the settings window. Overriding
// that service with an empty pointer makes openSettingsWindow return false.
void TestSettingsPages::withoutAWindowServiceTheSettingsOpenAsAPanel()
{
    Registry withService(std::vector<Override>{overrideWithValue(sharedPreferencesProvider, m_preferences)});
    QVERIFY(openSettingsWindow(withService));
    Registry without(std::vector<Override>{
        overrideWithValue(sharedPreferencesProvider, m_preferences),
        overrideWithValue(windowManagerServiceProvider, std::shared_ptr<WindowManagerService>())});
    QVERIFY(!openSettingsWindow(without));
}

// An invalid model and a non-default hotkey give the panel an error to show and a reset to undo.
void TestSettingsPages::panelShowsTheSectionsAndResets()
{
    store({{"selectedModel", "huge"}, {"hotkey", "cmd+shift+k"}});
    // The main window's own registry: the panel changes its settings directly.
    Registry registry(std::vector<Override>{
        overrideWithValue(sharedPreferencesProvider, m_preferences),
        overrideWithValue(interWindowNotifierProvider, std::shared_ptr<InterWindowNotifier>(m_mainWindow)),
        overrideWithValue(audioInputDevicesProvider, std::shared_ptr<AudioInputDevices>(m_inputs))});
    awaitTask(registry.read(settingsNotifierProvider.notifier)->loadSettings());
    // Bundles the page view models for the QML panel, all on this registry.
    SettingsPageModels pages(registry);
    // The panel is given a null theme.
    ThemeViewModel *theme = nullptr;

    QQuickView view;
    // Initial properties are set before setSource, so the root object has them when it is created.
    view.setInitialProperties(
        {{"pages", QVariant::fromValue(&pages)}, {"theme", QVariant::fromValue(theme)}});
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(600, 900);
    // Loaded from the resource path of the Quillet Settings QML module. An error there shows up in
    // the status check below.
    view.setSource(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Quillet/Settings/SettingsPanel.qml")));
    QVERIFY2(view.status() == QQuickView::Ready, qPrintable(QDebug::toString(view.errors())));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // What is on show, through the visual tree (a repeater's items have no
    // object parent).
    QStringList texts;
    // Walks the visible tree and collects each non-empty "text" property. A hidden item's whole
    // subtree is skipped, so hidden texts are not counted.
    const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        if (const QString text = item->property("text").toString(); !text.isEmpty())
            texts.append(text);
        for (QQuickItem *child : item->childItems())
            collect(child);
    };
    collect(view.rootObject());
    // Each panel section's title and line, plus the error banner's bullet and the version line.
    for (const char *expected :
         {"Settings", "Settings Errors", "• Invalid model selected: huge", "Hotkey",
          "Configure the global hotkey to start/stop recording", "Microphone",
          "Select the audio input device", "Model", "Choose the Whisper model for transcription", "Language",
          "Select the transcription language", "Appearance", "Choose light or dark mode", "Quillet v0.1.0",
          "Privacy-first voice-to-text"})
        QVERIFY2(texts.contains(QString::fromUtf8(expected)), qPrintable(texts.join(QLatin1Char('|'))));
    // There are no warnings, so the warnings banner stays hidden.
    QVERIFY(!texts.contains(QStringLiteral("Warnings")));

    // The reset, confirmed: stored settings gone, and no message (this is the main window).
    QQuickItem *reset = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("panelReset"));
    // Clicks 10 px below the reset button's top edge, at its horizontal centre, mapped into scene
    // coordinates.
    QTest::mouseClick(&view, Qt::LeftButton, {},
                      reset->mapToScene(QPointF(reset->width() / 2, 10)).toPoint());
    QQuickItem *confirm = nullptr;
    // The confirm button is found by objectName once it exists and is visible.
    QTRY_VERIFY((confirm = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("resetConfirm"))) &&
                confirm->isVisible());
    QTest::qWait(300); // the dialog's opening transition
    // Clicks the centre of the confirm button.
    QTest::mouseClick(&view, Qt::LeftButton, {},
                      confirm->mapToScene(QPointF(confirm->width() / 2, confirm->height() / 2)).toPoint());
    // A confirmed reset removes the stored record entirely, so storedNow() becomes empty.
    QTRY_COMPARE(RecordingMainWindow::storedNow(), QString());
    QTRY_COMPARE(registry.read(settingsNotifierProvider).hotkey, QStringLiteral("option+space"));
    // This registry is not a secondary window, so nothing is sent to m_mainWindow.
    QCOMPARE(m_mainWindow->messages.size(), 0);
    QTRY_VERIFY(
        view.rootObject()->findChild<QObject *>(QStringLiteral("resetNotice"))->property("visible").toBool());
}

// Creates the application object and runs the slots, with init and cleanup around each one.
QTEST_MAIN(TestSettingsPages)
#include "tst_settings_pages.moc"
