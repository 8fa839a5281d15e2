// Pasting on the harness's real X server without losing or clobbering
// anything: what another application had on the clipboard (an image and rich
// text) is back after a paste; a terminal gets Ctrl+Shift+V; a paste that no
// application takes leaves the text on the clipboard for the user, unmarked,
// and the indicator says how to paste it.

#include "host/linux/linux_host.h"
#include "platform/macos/text_output_service_macos.h"
#include "support/application_process.h"
#include "support/await_task.h"
#include "support/x11_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QRasterWindow>
#include <QtTest>

namespace {

QByteArray readClipboard(const QString &target)
{
    return readX11Clipboard(target);
}

QList<QByteArray> clipboardTargets()
{
    return x11ClipboardTargets();
}

bool activate(const QString &window)
{
    return runProgram(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
}

const QByteArray hint = "x-kde-passwordManagerHint";

} // namespace

class TestSafePaste : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void theOldClipboardComesBack_data();
    void theOldClipboardComesBack();
    void aTerminalGetsCtrlShiftV();
    void aPasteNobodyTookStaysOnTheClipboard();

private:
    ChannelMessenger m_messenger;
    LinuxHost m_host;
};

void TestSafePaste::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_host.install(m_messenger);
}

void TestSafePaste::theOldClipboardComesBack_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("one paste") << QStringList{"dictated words"};
    // The second comes before the first's clipboard is back: it must save
    // the user's clipboard, not the first dictation.
    QTest::newRow("two pastes in a row") << QStringList{"dictated words", " and more"};
}

void TestSafePaste::theOldClipboardComesBack()
{
    QFETCH(QStringList, texts);
    ClipboardOwner owner(QStringLiteral(CLIPBOARD_OWNER));
    QVERIFY(owner.waitUntilOwned());
    const QByteArray image = readClipboard(QStringLiteral("image/png"));
    const QByteArray html = readClipboard(QStringLiteral("text/html"));
    QVERIFY(image.startsWith("\x89PNG"));
    QVERIFY2(html.contains("<b>before</b>"), html.constData());

    TextTarget target(QStringLiteral(PASTE_TARGET));
    const QString window = target.start();
    QVERIFY(!window.isEmpty());
    QVERIFY(activate(window));
    QVERIFY(QTest::qWaitFor([&] { return target.has("FOCUSED"); }, 10000));

    TextOutputServiceMacOS output(m_messenger);
    QString field;
    for (const QString &text : texts) {
        QVERIFY(awaitTask(output.pasteText(text)));
        field += text;
        QTRY_VERIFY2(target.has("TEXT:" + field.toUtf8()), target.output().constData());
    }
    // While it was there for the paste, clipboard histories were told to skip it.
    QTRY_VERIFY2(target.has("HINT:secret"), target.output().constData());

    // Both offers are back, byte for byte, and our text is gone.
    QList<QByteArray> targets;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     targets = clipboardTargets();
                     return !targets.contains(hint);
                 },
                 5000),
             targets.join(' ').constData());
    QVERIFY2(targets.contains("image/png") && targets.contains("text/html"), targets.join(' ').constData());
    QCOMPARE(readClipboard(QStringLiteral("image/png")), image);
    QCOMPARE(readClipboard(QStringLiteral("text/html")), html);
}

void TestSafePaste::aTerminalGetsCtrlShiftV()
{
    QTemporaryDir folder;
    const QString received = folder.filePath(QStringLiteral("received"));
    // xterm pastes the clipboard on Ctrl+Shift+V with the binding most users
    // add; Ctrl+V would reach the shell as ^V. The shell reads without
    // waiting for a line, so every byte lands in the file at once.
    QProcess xterm;
    xterm.setProcessChannelMode(QProcess::ForwardedChannels);
    xterm.start(
        QStringLiteral("xterm"),
        {QStringLiteral("-xrm"),
         QStringLiteral("XTerm*VT100.translations: #override Ctrl Shift <Key>V: insert-selection(CLIPBOARD)"),
         QStringLiteral("-T"), QStringLiteral("quillet-terminal"), QStringLiteral("-e"), QStringLiteral("sh"),
         QStringLiteral("-c"),
         QStringLiteral("stty -icanon -echo; echo > '%1.ready'; cat > '%1'").arg(received)});
    QVERIFY(xterm.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(received + QStringLiteral(".ready")); }, 15000));
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                             QStringLiteral("--name"), QStringLiteral("quillet-terminal")});
    QVERIFY(search.waitForFinished(10000));
    const QString window = QString::fromLatin1(search.readAllStandardOutput().split('\n').first());
    QVERIFY(!window.isEmpty());
    QVERIFY(activate(window));

    TextOutputServiceMacOS output(m_messenger);
    const QString text = QStringLiteral("echo dictated into a terminal");
    QVERIFY(awaitTask(output.pasteText(text)));
    QFile file(received);
    QVERIFY(QTest::qWaitFor(
        [&] {
            file.open(QIODevice::ReadOnly);
            const bool complete = file.size() >= text.size();
            file.close();
            return complete;
        },
        10000));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), text);
    xterm.terminate();
    QVERIFY(xterm.waitForFinished(10000));
}

void TestSafePaste::aPasteNobodyTookStaysOnTheClipboard()
{
    ClipboardOwner owner(QStringLiteral(CLIPBOARD_OWNER));
    QVERIFY(owner.waitUntilOwned());
    // A window that does not paste has the focus.
    QRasterWindow window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(activate(QString::number(window.winId())));

    TextOutputServiceMacOS output(m_messenger);
    QVERIFY(awaitTask(output.pasteText(QStringLiteral("nobody took me"))));
    // One keypress away, for the user to keep: no hint for clipboard histories.
    QCOMPARE(readClipboard(QStringLiteral("UTF8_STRING")), QByteArray("nobody took me"));
    QVERIFY2(!clipboardTargets().contains(hint), clipboardTargets().join(' ').constData());
    QVERIFY(owner.lost());
    const IndicatorPanel &panel = m_host.indicator().panel();
    QVERIFY(panel.isVisible());
    QCOMPARE(panel.notice(), QStringLiteral("Not pasted \u2014 press Ctrl+V to insert it"));
    // The next dictation's indicator replaces the notice.
    m_host.indicator().panel().showTopCenter();
    QCOMPARE(panel.notice(), QString());
    m_host.indicator().panel().hide();
    QVERIFY(!panel.isVisible());
}

QTEST_MAIN(TestSafePaste)
#include "tst_safe_paste.moc"
