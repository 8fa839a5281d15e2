// The real main window under X with the real host: the home page in light
// and dark, collapsed and expanded (screenshots for a person to look at),
// what the controls say and allow, the info dialog, and a dictation from the
// virtual microphone that moves the oscilloscope and the level history.

#include "app/app_entry.h"
#include "features/recording/providers/recording_providers.h"
#include "features/settings/providers/settings_providers.h"
#include "features/transcription/providers/transcription_providers.h"
#include "features/workflow/providers/voice_to_text_providers.h"
#include "host/linux/linux_host.h"
#include "platform/channels/channel_messenger.h"
#include "shared/widgets/level_history_painter.h"
#include "support/await_task.h"
#include "support/main_window_start.h"
#include "support/model_catalog_file.h"
#include "support/window_test_items.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Looks a QML item up by its objectName among all of the window's descendants, and gives null when
// no item carries that name.
QQuickItem *item(QQuickWindow *window, const char *name)
{
    return window->findChild<QQuickItem *>(QLatin1String(name));
}

// How many pixels differ by more than a little between two images of one size.
int differingPixels(const QImage &a, const QImage &b)
{
    // Images of different sizes count as different at every pixel of the first one; for a 500 ×
    // 165 image that is 82500.
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            // The channel differences are summed, and the pixel counts only when the sum is above
            // 30: a change of (10, 10, 10) gives 30 and is ignored, while (11, 10, 10) gives 31
            // and is counted.
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                    std::abs(p.blue() - q.blue()) >
                30)
                ++count;
        }
    }
    return count;
}

// The image filled with its own background (taken at the top centre).
QImage plainLike(const QImage &image)
{
    // The copy has the same size and format, so differingPixels compares it pixel by pixel and
    // returns how many pixels stand out from the background. The sample is taken one row below the
    // top edge, at the horizontal centre.
    QImage plain(image.size(), image.format());
    plain.fill(image.pixelColor(image.width() / 2, 1));
    return plain;
}

int distinctColours(const QImage &image)
{
    // Only every second pixel of every second row is sampled, so about a quarter of the image is
    // read; the count of exact RGB values is enough to tell a blank grab from a drawn one.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

bool near(const QColor &a, const QColor &b)
{
    // The tolerance is a summed channel difference of 12, which is much tighter than the 30 used
    // by differingPixels; colours must nearly match to count as the same.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <=
           12;
}

} // namespace

// One main window is shared by every test function, so the theme, the expanded state and any
// transcript carry over from one test to the next. Each test therefore sets the form it needs
// before it checks anything, and it leaves behind what the next test expects.
class TestHomePageWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void looksRightInEveryForm_data();
    void looksRightInEveryForm();
    void shortWindowKeepsTheStripWhenExpanded();
    void infoDialogClosesByItselfOrByAClickOutside();
    void lastTranscriptWithItsCopyButton();
    void dictationMovesTheWaveforms();
    void settingsButtonOpensTheSettingsWindow();

private:
    Registry &registry() { return m_entry->mainApp()->registry(); }
    HomePageViewModel *page() { return m_entry->mainApp()->homePage(); }
    // toggleExpanded flips the state, so it is called only when the current state differs; calling
    // it unconditionally would undo a form that is already right.
    void setExpanded(bool expanded);
    void setTheme(const QString &mode);

    // Holds the installed test model and the speech recording, and is removed together with the
    // test object.
    QTemporaryDir m_folder;
    std::unique_ptr<LinuxHost> m_host;
    std::unique_ptr<AppEntry> m_entry;
    // Not owned here: the window belongs to the application that m_entry starts.
    QQuickWindow *m_window = nullptr;
};

void TestHomePageWindow::initTestCase()
{
    // The style is set before any window is created, because the QML controls take their style
    // when they are loaded.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // The generated test model, already in place as "base": the start-up
    // sequence verifies and loads it and the home page follows.
    QVERIFY(installChainModelAsBase(m_folder.path()));

    // The host is installed on the shared messenger before the entry starts, so the window and the
    // start-up sequence find the host's channels already answering.
    m_host = std::make_unique<LinuxHost>();
    m_host->install(ChannelMessenger::instance());
    m_entry = std::make_unique<AppEntry>();
    QString failure;
    // Gives null and fills `failure` when the window does not come up, and the QVERIFY2 below
    // prints that text.
    m_window = startMainWindow(*m_entry, &failure);
    QVERIFY2(m_window, qPrintable(failure));
    QVERIFY(page());
    QTRY_VERIFY(item(m_window, "homePage") && item(m_window, "homePage")->isVisible());
    // Start only becomes the primary action once the microphone permission has been answered, so
    // this waits for the host's reply.
    QTRY_COMPARE(page()->primaryAction(),
                 HomePageViewModel::PrimaryAction::Start); // the host grants the microphone
    // Openbox keeps Alt+Space: the first run takes the fallback hotkey and
    // says so once in a message, which is read and closed before the looks
    // are checked.
    QTRY_VERIFY_WITH_TIMEOUT(registry().read(hotkeyStatusProvider).active, 10000);
    // The hotkey that the first run actually holds is the fallback, not the default.
    QCOMPARE(page()->hotkey(), QStringLiteral("Ctrl+Alt+Space"));
    QTRY_VERIFY(page()->hotkeyNotice().isEmpty());
    QObject *notice = m_window->findChild<QObject *>(QStringLiteral("infoMessageDialog"));
    QVERIFY(notice);
    QVERIFY(notice->property("message").toString().contains(QStringLiteral("Ctrl+Alt+Space")));
    // The dialog is a QML object, so it is closed through its meta-method; it must be gone before
    // any screenshot is taken.
    QMetaObject::invokeMethod(notice, "close");
    QTRY_VERIFY(!notice->property("visible").toBool());
}

void TestHomePageWindow::cleanupTestCase()
{
    // The entry is destroyed before the host, which is the reverse of the order of creation, so
    // the application never outlives the channels it talks through.
    m_entry.reset();
    m_host.reset();
}

void TestHomePageWindow::setExpanded(bool expanded)
{
    if (page()->expanded() != expanded)
        page()->toggleExpanded();
}

void TestHomePageWindow::setTheme(const QString &mode)
{
    // awaitTask blocks until the setting is stored and applied; the wait after it lets the 200 ms
    // fade finish, so the pixel checks never see a colour halfway between the two schemes.
    awaitTask(registry().read(settingsNotifierProvider.notifier)->updateThemeMode(mode));
    QTest::qWait(300); // the background eases over 200 ms
}

void TestHomePageWindow::looksRightInEveryForm_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("expanded");
    QTest::addRow("light, collapsed") << "light" << false;
    QTest::addRow("light, expanded") << "light" << true;
    QTest::addRow("dark, collapsed") << "dark" << false;
    QTest::addRow("dark, expanded") << "dark" << true;
}

// The rows run light collapsed, light expanded, dark collapsed, dark expanded. Because each row
// sets both its theme and its form, the order of the rows does not matter.
void TestHomePageWindow::looksRightInEveryForm()
{
    QFETCH(QString, theme);
    QFETCH(bool, expanded);
    setTheme(theme);
    setExpanded(expanded);
    auto *themeModel = m_window->property("theme").value<QObject *>();
    QCOMPARE(themeModel->property("dark").toBool(), theme == QLatin1String("dark"));

    if (expanded) {
        // Expanding only promises a height of at least 350, while collapsing must give exactly 500
        // × 165; the arrow turns 180 degrees when expanded and back to 0 when collapsed.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->height() >= 350, 5000);
        QTRY_VERIFY(item(m_window, "audioDropZone")->isVisible());
        QVERIFY(item(m_window, "fileBrowser")->isVisible());
        QTRY_COMPARE(item(m_window, "expandArrow")->rotation(), 180.0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_window->size(), QSize(500, 165), 5000);
        QVERIFY(!item(m_window, "audioDropZone")->isVisible());
        QTRY_COMPARE(item(m_window, "expandArrow")->rotation(), 0.0);
    }
    QCOMPARE(item(m_window, "expandToggle")->property("tooltip").toString(),
             expanded ? QStringLiteral("Collapse window") : QStringLiteral("Expand window"));

    // What a person reads: Start with the hotkey, Settings enabled.
    QQuickItem *primary = item(m_window, "primaryButton");
    QVERIFY(primary->isVisible());
    QCOMPARE(item(m_window, "primaryButtonLabel")->property("text").toString(), QStringLiteral("Start"));
    QCOMPARE(item(m_window, "hotkeyLabel")->property("text").toString(), page()->hotkey());
    QVERIFY(!page()->hotkey().isEmpty());
    QQuickItem *settings = item(m_window, "settingsButton");
    QVERIFY(item(m_window, "settingsToolButton")->isEnabled());
    QCOMPARE(settings->property("tooltip").toString(), QStringLiteral("Settings"));
    QVERIFY(item(m_window, "levelHistory")->isVisible());
    QVERIFY(!item(m_window, "errorBanner")->isVisible());

    // A short pause before the grab, so the last state change has been painted.
    QTest::qWait(100);
    const QImage shot = m_window->grabWindow();
    QVERIFY(shot.save(
        artifactPath(QStringLiteral("home-%1-%2.png")
                         .arg(theme, expanded ? QStringLiteral("expanded") : QStringLiteral("collapsed")))));
    // The grab is in device pixels: at a pixel ratio of 2, a 500 × 165 window gives a 1000 × 330
    // image.
    QCOMPARE(shot.size(), m_window->size() * m_window->devicePixelRatio());
    // More than 8 distinct sampled colours means the window actually drew something.
    QVERIFY2(distinctColours(shot) > 8, "the window is not blank");
    // The background is the scheme's surface, the button stands out from it.
    const QColor surface = themeModel->property("surface").value<QColor>();
    // A pixel two pixels in from the bottom-left corner must match the theme's surface colour. On
    // failure, both colours are printed by name.
    QVERIFY2(near(shot.pixelColor(2, shot.height() - 2), surface),
             qPrintable(shot.pixelColor(2, shot.height() - 2).name() + " vs " + surface.name()));
    // Samples the primary button four pixels below its top edge, at its horizontal centre, mapped
    // into window coordinates; it must differ from the surface.
    const QPointF buttonCentre = primary->mapToScene(QPointF(primary->width() / 2, 4));
    QVERIFY(!near(shot.pixelColor(buttonCentre.toPoint()), surface));
}

// Shrinks an expanded window to 300 pixels, below the 350 it asks for. The drop zone and the file
// browser must then hide, while the page stays expanded and its toggle still offers to collapse.
void TestHomePageWindow::shortWindowKeepsTheStripWhenExpanded()
{
    setTheme(QStringLiteral("light"));
    setExpanded(true);
    QTRY_VERIFY_WITH_TIMEOUT(item(m_window, "audioDropZone")->isVisible(), 5000);
    m_window->showNormal();
    m_window->resize(500, 300);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->height(), 300, 5000);
    QTRY_VERIFY(!item(m_window, "audioDropZone")->isVisible());
    QVERIFY(!item(m_window, "fileBrowser")->isVisible());
    QVERIFY(page()->expanded());
    QCOMPARE(item(m_window, "expandToggle")->property("tooltip").toString(),
             QStringLiteral("Collapse window"));
    setExpanded(false);
    // Collapsing again brings back the fixed 500 × 165 size that the later tests start from.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->size(), QSize(500, 165), 5000);
}

void TestHomePageWindow::infoDialogClosesByItselfOrByAClickOutside()
{
    // The dialog is checked over the collapsed window, at its fixed size.
    setExpanded(false);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->size(), QSize(500, 165), 5000);
    QObject *dialog = m_window->findChild<QObject *>(QStringLiteral("infoMessageDialog"));
    QVERIFY(dialog);

    // Emitting the page's own signal opens the dialog exactly as a real message from the page
    // would.
    emit page()->infoMessageShown(QStringLiteral("Permission granted"));
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(item(m_window, "infoMessageText")->property("text").toString(),
             QStringLiteral("Permission granted"));
    QVERIFY(dialog->property("width").toDouble() <= 300);
    QTest::qWait(300); // the opening transition
    m_window->grabWindow().save(artifactPath(QStringLiteral("home-info-dialog.png")));
    // First path: nothing touches the dialog, and it must close by itself within 6 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), 6000); // nobody touched it

    emit page()->infoMessageShown(QStringLiteral("Permission granted"));
    QTRY_VERIFY(dialog->property("opened").toBool());
    // Second path: a click at (4, 4), in the window's top-left corner outside the dialog, must
    // close it within a second.
    QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(4, 4));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), 1000);
}

void TestHomePageWindow::lastTranscriptWithItsCopyButton()
{
    setTheme(QStringLiteral("light"));
    setExpanded(false);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->size(), QSize(500, 165), 5000);
    const QString text = QStringLiteral("Quillet writes down what you say, offline.");
    auto transcription = registry().read(transcriptionNotifierProvider.notifier);
    // Feeds the transcription notifier a finished result; the page reads it and shows the text in
    // the collapsed window's transcript line.
    transcription->updateFromUploadResult(text, 150, QStringLiteral("en"), 0.9);

    QTRY_VERIFY(item(m_window, "transcriptLine")->isVisible());
    QCOMPARE(item(m_window, "transcriptText")->property("text").toString(), text);
    // While a transcript is shown in the collapsed window, it takes the place of the level
    // history, and the waveform area shrinks to 60 pixels; expanded, that area is 200 pixels.
    QVERIFY(!item(m_window, "levelHistory")->isVisible());
    QCOMPARE(item(m_window, "waveformArea")->height(), 60.0);
    QQuickItem *copy = item(m_window, "transcriptCopyButton");
    // The clipboard is emptied first, so the compare below proves that the click did the copying.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      copy->mapToScene(QPointF(copy->width() / 2, copy->height() / 2)).toPoint());
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), text);
    // After the copy, the button's `copied` flag is set.
    QVERIFY(copy->property("copied").toBool()); // the check mark
    QTest::qWait(100);
    m_window->grabWindow().save(artifactPath(QStringLiteral("home-light-transcript-collapsed.png")));

    setExpanded(true);
    QTRY_VERIFY_WITH_TIMEOUT(item(m_window, "transcriptArea")->isVisible(), 5000);
    QTRY_COMPARE(item(m_window, "waveformArea")->height(), 200.0);
    QCOMPARE(item(m_window, "transcriptAreaText")->property("text").toString(), text);
    QVERIFY(item(m_window, "transcriptAreaText")->property("readOnly").toBool());
    QTest::qWait(300);
    m_window->grabWindow().save(artifactPath(QStringLiteral("home-light-transcript-expanded.png")));

    // Resetting the transcription brings the level history back, which leaves the page in the
    // state the dictation test needs.
    transcription->reset();
    QTRY_VERIFY(item(m_window, "levelHistory")->isVisible());
}

void TestHomePageWindow::dictationMovesTheWaveforms()
{
    setExpanded(false);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->size(), QSize(500, 165), 5000);
    const QString speech = m_folder.filePath(QStringLiteral("speech.wav"));
    // espeak-ng writes the spoken sentence into the test folder. The test fails if it does not
    // finish within 20 seconds or exits with a nonzero code.
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-w"), speech,
                  QStringLiteral("Quillet writes down what you say, offline, one word after another.")});
    QVERIFY(espeak.waitForFinished(20000));
    QCOMPARE(espeak.exitCode(), 0);

    // The level history as its painter draws it, fed by the page: while
    // recording the window shows the oscilloscope instead.
    QQuickWindow historyWindow;
    // A separate window draws the level history, because the main window shows the oscilloscope
    // while recording. The painter belongs to that window's content item, and is destroyed with
    // the window at the end of the function.
    historyWindow.resize(400, 60);
    historyWindow.setColor(Qt::white);
    auto *history = new LevelHistoryPainter(historyWindow.contentItem());
    history->setSize(QSizeF(400, 60));
    // The painter is the connection's context, so the connection ends when the painter is
    // destroyed.
    connect(page(), &HomePageViewModel::levelHistoryChanged, history,
            [this, history] { history->setHistory(page()->levelHistory()); });
    historyWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&historyWindow));

    // Start as a person would; the page goes through the voice-to-text controller.
    QVERIFY(registry().isBuilt(voiceToTextControllerProvider)); // built with the page
    QQuickItem *primary = item(m_window, "primaryButton");
    // Clicks the centre of the primary button, just as a person would press Start.
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      primary->mapToScene(QPointF(primary->width() / 2, primary->height() / 2)).toPoint());
    QTRY_COMPARE_WITH_TIMEOUT(page()->recordingStatus(), HomePageViewModel::RecordingStatus::Recording, 5000);
    QTRY_COMPARE(page()->waveformContent(), HomePageViewModel::WaveformContent::Oscilloscope);
    // While recording, Settings is disabled, the tooltip gives the reason, and the primary button
    // reads Stop.
    QVERIFY(!page()->settingsEnabled());
    QCOMPARE(item(m_window, "settingsButton")->property("tooltip").toString(),
             QStringLiteral("Settings disabled during recording"));
    QVERIFY(!item(m_window, "settingsToolButton")->isEnabled());
    QCOMPARE(item(m_window, "primaryButtonLabel")->property("text").toString(), QStringLiteral("Stop"));
    // The disabled button still says why when the pointer rests on it.
    QQuickItem *settings = item(m_window, "settingsButton");
    // The pointer rests on the disabled button until its tooltip shows, and then moves to (4, 4)
    // so the tooltip does not stay open during the recording.
    QTest::mouseMove(m_window,
                     settings->mapToScene(QPointF(settings->width() / 2, settings->height() / 2)).toPoint());
    QTRY_VERIFY(settings->property("tooltipShown").toBool());
    QTest::mouseMove(m_window, QPoint(4, 4));

    QProcess player;
    // paplay plays the speech into the device named by QUILLET_TEST_SINK, which the recording then
    // hears.
    player.start(QStringLiteral("paplay"),
                 {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"), speech});
    QVERIFY(player.waitForStarted());
    QQuickItem *box = item(m_window, "waveformArea");
    // The waveform area's rectangle in window coordinates, used to cut the same region out of
    // every grab.
    const QRect boxRect = box->mapRectToScene(QRectF(0, 0, box->width(), box->height())).toRect();
    int oscilloscopeChange = 0;
    int historyChange = 0;
    QImage previousBox = m_window->grabWindow().copy(boxRect);
    QImage previousHistory = historyWindow.grabWindow();
    QImage liveliestBox = previousBox;
    int liveliest = 0;
    // Every 150 ms until paplay exits, the loop compares each grab with the one before. It keeps
    // the largest frame-to-frame change for both views, plus the waveform frame with the most
    // pixels standing out from its background.
    while (player.state() != QProcess::NotRunning) {
        QTest::qWait(150);
        const QImage nextBox = m_window->grabWindow().copy(boxRect);
        const QImage nextHistory = historyWindow.grabWindow();
        oscilloscopeChange = std::max(oscilloscopeChange, differingPixels(previousBox, nextBox));
        const int lit = differingPixels(nextBox, plainLike(nextBox));
        if (lit > liveliest) { // kept for a person to look at
            liveliest = lit;
            liveliestBox = nextBox;
        }
        historyChange = std::max(historyChange, differingPixels(previousHistory, nextHistory));
        previousBox = nextBox;
        previousHistory = nextHistory;
    }
    liveliestBox.save(artifactPath(QStringLiteral("home-recording-oscilloscope.png")));
    previousHistory.save(artifactPath(QStringLiteral("home-recording-level-history.png")));
    // The oscilloscope must change more than 50 pixels between some pair of frames, and the
    // history more than 20; at least 11 level entries must have been collected.
    QVERIFY2(oscilloscopeChange > 50, qPrintable(QString::number(oscilloscopeChange)));
    QVERIFY2(historyChange > 20, qPrintable(QString::number(historyChange)));
    QVERIFY(page()->levelHistory().size() > 10);

    // A second click on the same button stops the recording.
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      primary->mapToScene(QPointF(primary->width() / 2, primary->height() / 2)).toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(page()->recordingStatus() != HomePageViewModel::RecordingStatus::Recording,
                             5000);
    // The level history is emptied as soon as recording stops.
    QVERIFY(page()->levelHistory().isEmpty());
    // Transcribed with the test model, then Start again.
    QTRY_VERIFY_WITH_TIMEOUT(page()->transcriptionStatus() !=
                                     HomePageViewModel::TranscriptionStatus::Transcribing &&
                                 page()->recordingStatus() != HomePageViewModel::RecordingStatus::Processing,
                             60000);
    QTRY_COMPARE(item(m_window, "primaryButtonLabel")->property("text").toString(), QStringLiteral("Start"));
    QVERIFY(item(m_window, "settingsToolButton")->isEnabled());
}

void TestHomePageWindow::settingsButtonOpensTheSettingsWindow()
{
    // Relies on the dictation test having ended, so the button is enabled again; no settings
    // window is open before the click, and exactly one is open after it.
    QTRY_VERIFY(item(m_window, "settingsToolButton")->isEnabled());
    QVERIFY(m_entry->settingsWindows().empty());
    QQuickItem *settings = item(m_window, "settingsButton");
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      settings->mapToScene(QPointF(settings->width() / 2, settings->height() / 2)).toPoint());
    QTRY_COMPARE_WITH_TIMEOUT(m_entry->settingsWindows().size(), size_t(1), 10000);
}

QTEST_MAIN(TestHomePageWindow)
#include "tst_home_page_window.moc"
