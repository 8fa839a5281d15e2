#include "wtype_typist.h"

#include <QCoro/QCoroProcess>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>

namespace {

// wtype sends each character as its own key: long texts take a while.
std::chrono::milliseconds timeoutFor(const QString &text)
{
    return std::chrono::milliseconds(5000 + 20 * text.size());
}

} // namespace

QString WtypeTypist::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("wtype"));
}

QCoro::Task<bool> WtypeTypist::type(QString text, QString *problem)
{
    const QString wtype = program();
    if (wtype.isEmpty()) {
        *problem = QStringLiteral("wtype is not installed");
        co_return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // A Shift tap goes first: a client that is busy when wtype's keyboard
    // appears may take its first key before the keymap and drop it, and a
    // lone Shift is a key that types nothing. "-" reads the text from
    // standard input.
    process.start(wtype, {QStringLiteral("-P"), QStringLiteral("Shift_L"), QStringLiteral("-p"),
                          QStringLiteral("Shift_L"), QStringLiteral("-")});
    QCoro::Task<bool> starting = qCoro(process).waitForStarted();
    if (!co_await starting) {
        *problem = QStringLiteral("wtype did not start: ") + process.errorString();
        co_return false;
    }
    process.write(text.toUtf8());
    process.closeWriteChannel();
    QCoro::Task<bool> finishing = qCoro(process).waitForFinished(timeoutFor(text));
    if (!co_await finishing) {
        process.kill();
        process.waitForFinished(1000);
        *problem = QStringLiteral("wtype did not finish");
        co_return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *problem =
            QStringLiteral("wtype failed: ") + QString::fromUtf8(process.readAllStandardError()).trimmed();
        co_return false;
    }
    co_return true;
}
