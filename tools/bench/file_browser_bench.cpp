// The file browser with thousands of files, in a HOME of its own:
//  1. listing 2,000 recordings against 2,000 transcripts: the time, against
//     the bare file reads the listing cannot avoid (a stat and a 44-byte read
//     per recording, one header read per transcript), and how many transcript
//     files the listing opened (each at most once);
//  2. a scripted scroll through the 2,000 rows of the real browser in a
//     window: the frame times, against the same scroll through a bare QML
//     list of 2,000 rows of four labels.
//
//   bench_file_browser   (under tests/harness/run_with_servers.sh for part 2)

#include "core/output/transcription_file.h"
#include "core/window/desktop_appearance.h"
#include "features/recording/controllers/file_browser_view_model.h"
#include "platform/macos/recordings_listing_service_macos.h"
#include "shared/providers/app_providers.h"
#include "shared/theme/theme_view_model.h"
#include "shared/utils/app_logger.h"
#include "support/file_fixtures.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMutex>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Also the row count the loading wait in main waits for. The bare QML list hard-codes the same
// 2000 rows.
constexpr int recordingCount = 2000;
constexpr int transcriptCount = 2000;

// The parent folder is the path up to its last '/', and it is created first. A file that cannot be
// opened is skipped without any report.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Three of four transcripts belong to a recording; the rest are imported files.
void fill(const QString &home)
{
    // Every recording gets identical WAV bytes, so listing time does not depend on their content.
    for (int i = 0; i < recordingCount; ++i)
        write(home + QStringLiteral("/Quillet/Live/recording_%1.wav").arg(i), wavBytes(3200));
    for (int i = 0; i < transcriptCount; ++i) {
        // Indices 0, 4, 8, … become imported files under Files. The other 1500 are dictations
        // naming recording_i.wav, which leaves the 500 recordings with index divisible by 4
        // without a transcript.
        const bool dictation = i % 4 != 0;
        const QString source =
            dictation ? QStringLiteral("recording_%1.wav").arg(i) : QStringLiteral("talk_%1.mp3").arg(i);
        const QString folder = dictation ? QStringLiteral("Live") : QStringLiteral("Files");
        // The body is 200 + i % 500 characters, so transcript sizes run from 200 to 699 bytes of
        // text.
        const QString text =
            QStringLiteral("# Transcription\nDate: 2025-03-07 09:05:04\nType: %1\nSource: %2\n\n---\n\n%3\n")
                .arg(dictation ? "Live Recording" : "File Upload", source,
                     QString(200 + i % 500, QLatin1Char('x')));
        write(home +
                  QStringLiteral("/Quillet/Transcriptions/%1/t_%2_2025-03-07_09-05.txt").arg(folder).arg(i),
              text.toUtf8());
    }
}

// The values are taken by copy so the sort leaves the caller's vector alone. For an even count
// this is the upper middle: four values give index 2.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    // The index is p·n truncated and clamped to n−1. For example, 100 intervals at 0.95 give index
    // 95, and 10 intervals at 0.95 give index 9. An empty vector gives 0.
    return values.empty() ? 0 : values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// What any listing has to do: stat and read each recording's header, read
// each transcript's header once.
double bareReads(const QString &home)
{
    QElapsedTimer clock;
    clock.start();
    int found = 0;
    for (const QFileInfo &file : QDir(home + QStringLiteral("/Quillet/Live")).entryInfoList(QDir::Files)) {
        QFile wavFile(file.absoluteFilePath());
        // A recording counts only if it opens, yields a full 44 bytes and is non-empty.
        if (wavFile.open(QIODevice::ReadOnly) && wavFile.read(44).size() == 44 && file.size() > 0)
            ++found;
    }
    // Transcripts are read through the same readSourceName the service's reader calls below, so
    // both sides pay the same header parse.
    for (const char *folder : {"Live", "Files"}) {
        const QDir dir(home + QStringLiteral("/Quillet/Transcriptions/") + QLatin1String(folder));
        for (const QFileInfo &file : dir.entryInfoList(QDir::Files))
            found += RecordingsListingServiceMacOS::readSourceName(file.absoluteFilePath()) ? 1 : 0;
    }
    // The count is not reported; only the elapsed time is returned.
    Q_UNUSED(found);
    return double(clock.nsecsElapsed()) / 1e6;
}

void listingBenchmark(const QString &home)
{
    std::vector<double> listing, bare;
    int opened = 0;
    int mostOpens = 0;
    int paired = 0;
    // Each of the five runs builds a fresh service and a fresh opens map, so `opened` and `paired`
    // hold the last run's figures, while `mostOpens` is the maximum over all runs.
    for (int run = 0; run < 5; ++run) {
        QHash<QString, int> opens;
        QMutex lock;
        // The injected reader counts each path it is asked for and then does the real header read.
        // The hash is updated under the mutex so that concurrent calls, if the service makes any,
        // don't race on it.
        RecordingsListingServiceMacOS service([&](const QString &path) {
            {
                QMutexLocker locked(&lock);
                ++opens[path];
            }
            return RecordingsListingServiceMacOS::readSourceName(path);
        });
        QElapsedTimer clock;
        clock.start();
        QCoro::Task<QList<RecordingFile>> listingTask = service.listRecordings();
        // waitFor spins an event loop until the task ends. Only the listing falls inside the
        // clock.
        const QList<RecordingFile> listed = QCoro::waitFor(listingTask);
        listing.push_back(double(clock.nsecsElapsed()) / 1e6);
        // The bare reads run right after the listing, on the same files.
        bare.push_back(bareReads(home));
        opened = 0;
        for (int n : opens) {
            opened += n;
            mostOpens = std::max(mostOpens, n);
        }
        paired = int(std::count_if(listed.begin(), listed.end(),
                                   [](const RecordingFile &r) { return r.hasTranscription; }));
    }
    // The ratio is of the two medians, not a median of per-run ratios.
    std::printf("listing %d recordings against %d transcripts: %.1f ms (median of 5); bare reads %.1f ms; "
                "ratio %.2f\n",
                recordingCount, transcriptCount, median(listing), median(bare),
                median(listing) / median(bare));
    std::printf(
        "transcript files opened per listing: %d of %d (at most %d time(s) each); %d recordings paired\n",
        opened, transcriptCount, mostOpens, paired);
}

// Depth-first, pre-order search by objectName; the first match wins.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

struct FrameTimes {
    std::vector<double> intervals;
    int frames = 0;
};

// Scrolls the list by `step` pixels per frame from top to bottom and keeps
// the time between frames.
FrameTimes scroll(QQuickWindow *window, QQuickItem *list, double step)
{
    FrameTimes times;
    QElapsedTimer clock;
    bool done = false;
    // The last contentY that still fills the view. For the bare list this is 2000 × 36 − 660 =
    // 71340.
    const double end = list->property("contentHeight").toDouble() - list->height();
    // On each swapped frame, the interval since the previous swap is recorded, with none recorded
    // for the first swap. If the end is not yet reached, contentY moves on, which schedules the
    // next frame. `frames` counts only the frames that moved the list.
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (clock.isValid())
            times.intervals.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        const double y = list->property("contentY").toDouble();
        if (y >= end) {
            done = true;
            return;
        }
        // Clamped so the last step lands exactly on `end`. At 36 px per frame the bare list takes
        // ceil(71340 / 36) = 1982 moves.
        list->setProperty("contentY", std::min(end, y + step));
        ++times.frames;
    });
    list->setProperty("contentY", 0.0);
    // Only the first frame is requested here; each later one follows from the contentY change in
    // the handler.
    window->requestUpdate();
    QElapsedTimer limit;
    limit.start();
    // Gives up after 120 s and returns whatever intervals were gathered.
    while (!done && limit.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QObject::disconnect(connection);
    return times;
}

// Until the window is on screen and has drawn.
void settle(QQuickWindow *window)
{
    QElapsedTimer clock;
    clock.start();
    // Waits until the window is exposed and at least 500 ms have passed, but never longer than 10
    // s.
    while ((!window->isExposed() || clock.elapsed() < 500) && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void printFrames(const char *what, const FrameTimes &times)
{
    // The worst interval reports 0 when nothing was recorded.
    std::printf("%s: %d frames, median %.1f ms, 95th percentile %.1f ms, worst %.1f ms\n", what, times.frames,
                median(times.intervals), percentile(times.intervals, 0.95),
                times.intervals.empty() ? 0.0
                                        : *std::max_element(times.intervals.begin(), times.intervals.end()));
}

// Its two required properties must be set through setInitialProperties before loadData, or the
// window fails to create.
const char *browserWindow = R"(
import QtQuick
import QtQuick.Controls
import Quillet.Recording
import Quillet.Shared
ApplicationWindow {
    id: window
    required property FileBrowserViewModel fileBrowser
    required property ThemeViewModel theme
    width: 1200; height: 700; visible: true
    TranscriptionFileBrowser { anchors.fill: parent; fileBrowser: window.fileBrowser; theme: window.theme }
}
)";

// Carries the same objectName as the browser's list so that one findItem call serves both. The
// 36-pixel rows match the scroll step.
const char *bareWindow = R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 1200; height: 700; visible: true
    ListView {
        objectName: "fileListView"
        x: 1; y: 33; width: 400; height: 660
        clip: true
        model: 2000
        delegate: Item {
            required property int index
            width: 400; height: 36
            Text { x: 24; text: "2025-03-07 09:05" }
            Text { x: 130; text: "Live" }
            Text { x: 180; text: "t_" + index }
            Text { x: 350; text: "1KB" }
        }
    }
}
)";

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The logger is silenced so only the printed figures reach the console.
    AppLogger::setConsoleWriter([](LogLevel, const QString &) {});
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QTemporaryDir home;
    // HOME points at the temporary folder so that code resolving paths from HOME sees the fixture
    // under Quillet.
    qputenv("HOME", home.path().toUtf8());
    fill(home.path());
    listingBenchmark(home.path());

    // Part 1 still runs on the offscreen platform; only the scrolling is skipped.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return 0; // frame times need a window system

    // The bare list first, then the browser, in the same process and window size.
    FrameTimes bare;
    {
        // This engine lives in its own block, so the bare window is destroyed before the browser's
        // is built.
        QQmlApplicationEngine engine;
        engine.loadData(bareWindow);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
        QQuickItem *list = window ? findItem(window->contentItem(), QStringLiteral("fileListView")) : nullptr;
        if (!list)
            return 1;
        settle(window);
        bare = scroll(window, list, 36);
    }
    // Preferences are overridden with an INI file inside the temporary folder.
    Registry registry({overrideWithValue(
        sharedPreferencesProvider,
        std::make_shared<QSettings>(home.filePath(QStringLiteral("Quillet.ini")), QSettings::IniFormat))});
    DesktopAppearance appearance;
    ThemeViewModel theme(registry, appearance);
    FileBrowserViewModel browser(registry);
    QElapsedTimer loading;
    loading.start();
    // The view model fills its list asynchronously. Events are pumped until it holds at least
    // recordingCount rows, or for 60 s at most.
    while (browser.fileList()->count() < recordingCount && loading.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("fileBrowser"), QVariant::fromValue(&browser)},
                                 {QStringLiteral("theme"), QVariant::fromValue(&theme)}});
    engine.loadData(browserWindow);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    QQuickItem *list = window ? findItem(window->contentItem(), QStringLiteral("fileListView")) : nullptr;
    if (!list) {
        std::fprintf(stderr, "the browser's list did not show\n");
        return 1;
    }
    settle(window);
    std::printf("rows in the browser: %d (2000 transcripts, the rest recordings without one)\n",
                browser.fileList()->count());
    const FrameTimes real = scroll(window, list, 36);
    printFrames("scroll through a bare list of 2000 rows", bare);
    printFrames("scroll through the file browser's rows", real);
    // Both medians and both 95th percentiles are divided browser over bare, so a ratio near 1
    // means the browser scrolls about as smoothly as the bare list.
    std::printf("frame time ratio (browser / bare): median %.2f, 95th percentile %.2f\n",
                median(real.intervals) / median(bare.intervals),
                percentile(real.intervals, 0.95) / percentile(bare.intervals, 0.95));
    return 0;
}
