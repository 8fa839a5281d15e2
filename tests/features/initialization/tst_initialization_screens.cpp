// The real main window under X against a model repository on loopback: the
// start-up screens follow the sequence (checking, downloading with a "%"
// progress line, verifying, ready), and a corrupt model file leads to the
// error screen, from which Retry downloads a good copy.

#include "app/app_entry.h"
#include "features/initialization/models/download_figures.h"
#include "host/linux/linux_host.h"
#include "platform/channels/channel_messenger.h"
#include "support/model_catalog_file.h"
#include "support/model_repository_server.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Screenshots go to the folder named by QUILLET_TEST_ARTIFACTS, or to the system temporary folder
// when it is unset. mkpath creates that folder first, so the later save() of a grabbed image has
// somewhere to write.
QString artifactPath(const QString &name)
{
    const QString folder = qEnvironmentVariable("QUILLET_TEST_ARTIFACTS", QDir::tempPath());
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

// Picks the visible top-level window titled "Quillet". It gives null until the application has
// shown that window, which is what startApplication polls for. It also gives null if the window is
// not a QQuickWindow.
QQuickWindow *mainWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->title() == QLatin1String("Quillet") && window->isVisible())
            return qobject_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

// Looks an item up by objectName anywhere under the window. A null window gives a null item rather
// than a call on null.
QQuickItem *item(QQuickWindow *window, const char *name)
{
    return window ? window->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
}

// Reads the window's "initialization" object and then its "status" as a string. If either is
// missing the result is an empty string, which the sampler skips and every QTRY comparison treats
// as not yet reached.
QString statusOf(QQuickWindow *window)
{
    auto *initialization = window ? window->property("initialization").value<QObject *>() : nullptr;
    return initialization ? initialization->property("status").toString() : QString();
}

} // namespace

// Qt Test runs these slots in the order they are declared, and here that order matters. The
// corrupt-file test edits the model that downloadsVerifiesAndLoads left behind, and the last test
// puts back the server script that initTestCase set. The server and host are made once, while each
// test starts its own AppEntry.
class TestInitializationScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void downloadsVerifiesAndLoads();
    void corruptFileShowsTheErrorAndRetryRecovers();
    void longErrorScrollsAndRetryStaysInSight();
    void downloadShowsItsFiguresAndTheRetryCountdown();

private:
    void startApplication();

    // The folder the loopback server serves: the copied model, named ggml-base.bin, and
    // catalog.json.
    QTemporaryDir m_repository;
    // Where the application keeps downloaded models, under XDG_DATA_HOME. Each test removes or
    // damages ggml-base.bin here to choose whether start-up has to download.
    QString m_modelsFolder;
    std::unique_ptr<ModelRepositoryServer> m_server;
    std::unique_ptr<LinuxHost> m_host;
    // Replaced by every startApplication, so only one main window exists at a time.
    std::unique_ptr<AppEntry> m_entry;
};

void TestInitializationScreens::initTestCase()
{
    // The style must be chosen before any QML is loaded.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // The repository serves the generated model as "base", the default model.
    const QString source =
        qEnvironmentVariable("QUILLET_TEST_MODELS") + QStringLiteral("/ggml-test-chain.bin");
    // Copies the generated model under the default model's name. QFile::copy does not overwrite,
    // and a fresh temporary folder has nothing to overwrite.
    QVERIFY(QFile::copy(source, m_repository.filePath(QStringLiteral("ggml-base.bin"))));
    const QString catalog = m_repository.filePath(QStringLiteral("catalog.json"));
    // Written from the same source file that was copied, so the catalog and the served file
    // describe the same bytes.
    QVERIFY(writeModelCatalog(catalog, source));

    m_server = std::make_unique<ModelRepositoryServer>(m_repository.path());
    // listen() must succeed before baseUrl() gives an address the application can reach.
    QVERIFY(m_server->listen());
    // Slow enough to see each screen.
    m_server->script({}, {ModelRepositoryServer::Mode::delayHeaders, 0, 400});
    // Both variables are set before any AppEntry is created, so every application started in this
    // test case fetches from the loopback server and reads the generated catalog.
    qputenv("QUILLET_MODEL_REPOSITORY", m_server->baseUrl().toUtf8());
    qputenv("QUILLET_MODEL_CATALOG", catalog.toUtf8());
    m_modelsFolder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quillet/models/whisper");
    m_host = std::make_unique<LinuxHost>();
    // Installed once on the messenger singleton and kept for every AppEntry started later.
    m_host->install(ChannelMessenger::instance());
}

void TestInitializationScreens::startApplication()
{
    // The old entry is destroyed first, so its main window is gone before the new one opens.
    // Without this, mainWindow() could return the previous window, which is still visible and has
    // the same title.
    m_entry.reset();
    m_entry = std::make_unique<AppEntry>();
    m_entry->start({});
    // Allows up to 10 s for the application object and its visible main window.
    QTRY_VERIFY_WITH_TIMEOUT(m_entry->mainApp() && mainWindow(), 10000);
}

void TestInitializationScreens::downloadsVerifiesAndLoads()
{
    // With no model on disk, start-up has to download it.
    QFile::remove(m_modelsFolder + QStringLiteral("/ggml-base.bin"));
    startApplication();
    QQuickWindow *window = mainWindow();
    QStringList seen;
    QTimer sampler;
    // Polls every 5 ms and records a status only when it differs from the last one recorded, so a
    // status held for many samples appears once.
    connect(&sampler, &QTimer::timeout, this, [&] {
        const QString status = statusOf(window);
        if (!status.isEmpty() && (seen.isEmpty() || seen.last() != status))
            seen.append(status);
    });
    sampler.start(5);

    QTRY_COMPARE_WITH_TIMEOUT(statusOf(window), QStringLiteral("DownloadingModel"), 10000);
    QQuickItem *percent = item(window, "downloadPercent");
    QVERIFY(percent && percent->isVisible());
    // Only the form of the percentage line is checked, since its number depends on how far the
    // download has got.
    QVERIFY(percent->property("text").toString().endsWith(QLatin1Char('%')));
    QVERIFY(item(window, "downloadProgress")->isVisible());
    window->grabWindow().save(artifactPath(QStringLiteral("initialization-downloading.png")));

    // Allows up to 20 s for the slowed download, the verification and the load.
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(window), QStringLiteral("Ready"), 20000);
    sampler.stop();
    QVERIFY(item(window, "homePage")->isVisible());
    // CheckingModel passes within one turn of the event loop: no frame shows it.
    const QStringList expected{"DownloadingModel", "VerifyingModel", "LoadingModel", "Ready"};
    // Checks that the expected statuses occur in order within what was sampled: at moves on only
    // when the next expected status turns up. For example, DownloadingModel, LoadingModel,
    // VerifyingModel, LoadingModel, Ready gives at = 4: the first LoadingModel is out of turn and
    // skipped, and the second one counts.
    qsizetype at = 0;
    for (const QString &status : seen) // in this order, possibly with others between
        at += at < expected.size() && status == expected[at] ? 1 : 0;
    // On failure the message lists every sampled status, joined by arrows.
    QVERIFY2(at == expected.size(), qPrintable(seen.join(QStringLiteral(" → "))));
    QVERIFY(QFile::exists(m_modelsFolder + QStringLiteral("/ggml-base.bin")));
}

void TestInitializationScreens::corruptFileShowsTheErrorAndRetryRecovers()
{
    // A file of the right size with the wrong content.
    QFile corrupt(m_modelsFolder + QStringLiteral("/ggml-base.bin"));
    // Opens the model the previous test downloaded. ReadWrite keeps the contents, and the write at
    // offset 1 MiB replaces ten bytes in place. The length stays unchanged as long as the file is
    // longer than that.
    QVERIFY(corrupt.open(QIODevice::ReadWrite));
    corrupt.seek(1 << 20);
    corrupt.write("corruption");
    corrupt.close();
    // The server's request log spans all tests, so later checks compare against this count rather
    // than against zero.
    const qsizetype requestsBefore = m_server->requests().size();

    startApplication();
    QQuickWindow *window = mainWindow();
    // Verifying the damaged file fails, and start-up stops at Error.
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(window), QStringLiteral("Error"), 20000);
    QQuickItem *message = item(window, "initializationError");
    QVERIFY(message && message->isVisible());
    QCOMPARE(message->property("text").toString(),
             QStringLiteral(
                 "Failed to initialize: Exception: Model verification failed - integrity check failed"));
    window->grabWindow().save(artifactPath(QStringLiteral("initialization-error.png")));
    // A message that fits is shown whole, without scrolling.
    QQuickItem *box = item(window, "initializationErrorScroll");
    QVERIFY(box);
    // contentHeight is the laid-out height of the text. It must be positive and fit inside the
    // scroll box.
    const qreal textHeight = message->property("contentHeight").toReal();
    QVERIFY2(textHeight > 0 && textHeight <= box->height(),
             qPrintable(QStringLiteral("message %1, box %2").arg(textHeight).arg(box->height())));
    QCOMPARE(m_server->requests().size(), requestsBefore); // nothing downloaded yet

    QQuickItem *retry = item(window, "retryButton");
    QVERIFY(retry && retry->isVisible());
    // mouseClick takes window coordinates, so the button's centre is mapped from item coordinates
    // to scene coordinates first.
    const QPointF centre = retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());

    QTRY_COMPARE_WITH_TIMEOUT(statusOf(window), QStringLiteral("Ready"), 20000);
    // The corrupt file's length is asked for first (and refused with 416,
    // which deletes it); the good copy then comes whole.
    QVERIFY(m_server->requests().size() > requestsBefore);
    QVERIFY(m_server->requests().last().range.isEmpty());
    QVERIFY(item(window, "homePage")->isVisible());
}

void TestInitializationScreens::longErrorScrollsAndRetryStaysInSight()
{
    // A failed download explains itself at length: more than the collapsed
    // window has room for.
    QFile::remove(m_modelsFolder + QStringLiteral("/ggml-base.bin"));
    // The empty first list gives no per-request script, and every request is answered with an
    // internal error, so each download attempt fails.
    m_server->script({}, {ModelRepositoryServer::Mode::internalError});
    startApplication();
    QQuickWindow *window = mainWindow();
    // Allows up to 30 s, since all three failing attempts have to run first.
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(window), QStringLiteral("Error"), 30000);
    // The window stays at its collapsed height, and the geometry checks below are made against
    // exactly this height.
    QCOMPARE(window->height(), 165);
    QQuickItem *message = item(window, "initializationError");
    QQuickItem *box = item(window, "initializationErrorScroll");
    QQuickItem *retry = item(window, "retryButton");
    QVERIFY(message && box && retry);
    QVERIFY(message->property("text").toString().startsWith(
        QStringLiteral("Failed to initialize: Exception: Failed to download model after 3 attempts.")));
    // Lets the layout settle for a frame before the screenshot and the geometry checks.
    QTest::qWait(100); // one frame for the layout
    window->grabWindow().save(artifactPath(QStringLiteral("initialization-error-long.png")));
    // The hint names the size of this model, from the catalog.
    const qint64 size = QFileInfo(m_repository.filePath(QStringLiteral("ggml-base.bin"))).size();
    QCOMPARE(item(window, "downloadHint")->property("text").toString(),
             QStringLiteral("Make sure you have an internet connection\nand sufficient storage space (%1)")
                 .arg(DownloadFigures::formatBytes(size)));

    // The visible area in window coordinates, starting at the origin.
    const QRectF visible(0, 0, window->width(), window->height());
    // Both rectangles are mapped to scene coordinates so they can be compared with the window's
    // area.
    const QRectF retryArea = retry->mapRectToScene(QRectF(0, 0, retry->width(), retry->height()));
    const QRectF boxArea = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
    QVERIFY2(visible.contains(retryArea),
             qPrintable(QStringLiteral("Retry at y %1 to %2 in a %3-pixel window")
                            .arg(retryArea.top())
                            .arg(retryArea.bottom())
                            .arg(visible.height())));
    QVERIFY(visible.contains(boxArea));
    // The scroll box ends above Retry, so the two never overlap.
    QVERIFY(boxArea.bottom() <= retryArea.top());
    // The message is longer than its box: it scrolls there, Retry does not move.
    const qreal textHeight = message->property("contentHeight").toReal();
    QVERIFY2(textHeight > box->height(),
             qPrintable(QStringLiteral("message %1, box %2").arg(textHeight).arg(box->height())));
    const QPoint inBox = boxArea.center().toPoint();
    // An angle delta of (0, -360) is three wheel steps of 120 towards the end of the text. It is
    // sent at the box's centre so the scroll box under that point receives it.
    QWheelEvent wheel(inBox, window->mapToGlobal(inBox), QPoint(), QPoint(0, -360), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(window, &wheel);
    // Once the box has scrolled, the top of the text sits above the top of the box.
    QTRY_VERIFY(message->mapToScene(QPointF(0, 0)).y() < boxArea.top());
    // Retry's scene rectangle is unchanged: the wheel moved only the box's contents.
    QCOMPARE(retry->mapRectToScene(QRectF(0, 0, retry->width(), retry->height())), retryArea);

    // Plain answers again, so the download that Retry starts succeeds.
    m_server->script({}, {});
    QTest::mouseClick(window, Qt::LeftButton, {}, retryArea.center().toPoint());
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(window), QStringLiteral("Ready"), 20000);
}

// The first attempt breaks off; the screen counts down to the second, which
// comes slowly enough to read its figures.
void TestInitializationScreens::downloadShowsItsFiguresAndTheRetryCountdown()
{
    QFile::remove(m_modelsFolder + QStringLiteral("/ggml-base.bin"));
    using Mode = ModelRepositoryServer::Mode;
    // The first request breaks off after 1 MiB, per the comment above. Every later request is
    // throttled, slow enough for its figures to be read.
    m_server->script({{Mode::cutConnection, 1 << 20, 0}}, {Mode::throttled, 192 * 1024, 100});
    startApplication();
    QQuickWindow *window = mainWindow();
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(window), QStringLiteral("DownloadingModel"), 10000);
    QQuickItem *detail = item(window, "downloadDetail");
    QVERIFY(detail);
    const auto detailText = [detail] { return detail->property("text").toString(); };

    // After the cut, the detail line announces the wait before attempt 2 of 3.
    QTRY_COMPARE_WITH_TIMEOUT(detailText(),
                              QStringLiteral("Connection failed, retrying in 2 s (attempt 2 of 3)"), 15000);
    QVERIFY(detail->isVisible());
    QTest::qWait(100);
    window->grabWindow().save(artifactPath(QStringLiteral("initialization-download-retrying.png")));
    // Counted down, then the figures of the second attempt.
    const QString size = DownloadFigures::formatBytes(
        QFileInfo(m_repository.filePath(QStringLiteral("ggml-base.bin"))).size());
    // The total is escaped because a formatted size can contain a dot, which would otherwise match
    // any character. The rest accepts any amount done, speed and time left, such as "512 KB of",
    // then the total, "190 KB/s" and "12 s left".
    const QRegularExpression figures(QStringLiteral("^[0-9.]+ [KM]B of %1 · [0-9.]+ [KM]B/s · [0-9]+ s left$")
                                         .arg(QRegularExpression::escape(size)));
    QStringList seen;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (seen.isEmpty() || seen.last() != detailText())
                seen.append(detailText());
            return figures.match(detailText()).hasMatch();
        }(),
        20000);
    // The countdown must have shown its 1 s step between the 2 s text and the figures.
    QVERIFY2(seen.contains(QStringLiteral("Connection failed, retrying in 1 s (attempt 2 of 3)")),
             qPrintable(seen.join(QStringLiteral(" | "))));
    QVERIFY(detail->isVisible());
    QTest::qWait(600); // a few more pieces: a steadier speed to look at
    window->grabWindow().save(artifactPath(QStringLiteral("initialization-download-figures.png")));
    // Checked again after the wait, so the figures keep their form while the download goes on.
    QVERIFY2(figures.match(detailText()).hasMatch(), qPrintable(detailText()));

    QTRY_COMPARE_WITH_TIMEOUT(statusOf(window), QStringLiteral("Ready"), 30000);
    // At least the broken request and the one that followed it.
    QCOMPARE(m_server->requests().size() >= 2, true);
    // Puts back the slow headers set in initTestCase for any test that runs later.
    m_server->script({}, {Mode::delayHeaders, 0, 400});
}

QTEST_MAIN(TestInitializationScreens)
#include "tst_initialization_screens.moc"
