// The tray's "About Quillet" and "Check for Updates…" on the real main window
// with the real Linux host: the first opens the about dialog, the second says
// how a Linux install is updated instead of doing nothing. The about window
// rings the control that has the keyboard focus.

#include "app/app_entry.h"
#include "host/linux/linux_host.h"
#include "platform/channels/channel_messenger.h"

#include <QQuickItem>
#include <QQuickStyle>
#include <QtTest>

namespace {

QQuickWindow *shownWindow(const QString &objectName)
{
    for (QWindow *candidate : QGuiApplication::topLevelWindows()) {
        auto *window = qobject_cast<QQuickWindow *>(candidate);
        if (window && window->objectName() == objectName && window->isVisible())
            return window;
    }
    return nullptr;
}

QString textOf(QQuickItem *root, const QString &name)
{
    if (!root)
        return {};
    if (root->objectName() == name)
        return root->property("text").toString();
    for (QQuickItem *child : root->childItems()) {
        const QString text = textOf(child, name);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

} // namespace

class TestTrayAbout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void aboutAndUpdateCheckFromTheTray();
};

void TestTrayAbout::aboutAndUpdateCheckFromTheTray()
{
    LinuxHost host;
    host.install(ChannelMessenger::instance());
    AppEntry entry;
    entry.start({});
    QTRY_VERIFY_WITH_TIMEOUT(entry.mainApp(), 10000);
    QQuickWindow *main = nullptr;
    for (QWindow *candidate : QGuiApplication::topLevelWindows()) {
        if (candidate->title() == QLatin1String("Quillet") && candidate->isVisible())
            main = qobject_cast<QQuickWindow *>(candidate);
    }
    QVERIFY(main);
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QTest::qWait(300); // the tray's commands are wired after the first frame

    QVERIFY(!shownWindow(QStringLiteral("aboutAppDialog")));
    host.menuBar().sendCommand(MenuBarChannel::Command::onOpenAbout);
    QTRY_VERIFY_WITH_TIMEOUT(shownWindow(QStringLiteral("aboutAppDialog")), 10000);
    QQuickWindow *about = shownWindow(QStringLiteral("aboutAppDialog"));
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QVERIFY(
        textOf(about->contentItem(), QStringLiteral("aboutVersion")).startsWith(QStringLiteral("Version ")));
    // A window of its own, with its own focus ring for keyboard users.
    about->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(about));
    auto *ring = about->findChild<QQuickItem *>(QStringLiteral("focusRing"));
    QVERIFY(ring);
    QQuickItem *focused = nullptr;
    for (int press = 0; press < 20 && !focused; ++press) {
        QTest::keyClick(about, Qt::Key_Tab);
        QQuickItem *candidate = about->activeFocusItem();
        if (candidate && candidate->property("visualFocus").toBool())
            focused = candidate;
    }
    QVERIFY(focused);
    QTRY_VERIFY(ring->isVisible());
    QTRY_VERIFY(ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()))
                    .contains(focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()))));
    about->close();
    QTRY_VERIFY(!shownWindow(QStringLiteral("aboutAppDialog")));

    host.menuBar().sendCommand(MenuBarChannel::Command::onCheckForUpdates);
    QTRY_VERIFY_WITH_TIMEOUT(shownWindow(QStringLiteral("messageWindow")), 10000);
    QQuickWindow *message = shownWindow(QStringLiteral("messageWindow"));
    QCOMPARE(message->title(), QStringLiteral("Check for Updates"));
    QTRY_VERIFY(textOf(message->contentItem(), QStringLiteral("messageText"))
                    .contains(QStringLiteral("package manager")));
    message->close();
}

QTEST_MAIN(TestTrayAbout)
#include "tst_tray_about.moc"
