/*
 * Puts text on the Wayland clipboard. It first pipes the text to wl-copy found on PATH; when that
 * is missing or fails, it falls back to Qt's clipboard. The caller awaits the result, which says
 * whether the clipboard ended up holding the text.
 */
#include "wayland_clipboard.h"

#include "shared/utils/app_logger.h"

#include <QClipboard>
#include <QCoro/QCoroProcess>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Maximum wait for wl-copy to exit after its input closes. A longer wait counts as failure.
constexpr std::chrono::milliseconds copyWait{5000};

QCoro::Task<bool> putWithWlCopy(QString text)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("wl-copy"));
    // A missing wl-copy is not logged, and put goes straight to the Qt fallback.
    if (program.isEmpty())
        co_return false;
    QProcess process;
    // wl-copy stays in the background to serve the clipboard; it ends by
    // itself once something else is copied. The text goes on standard input.
    process.start(program, {QStringLiteral("--type"), QStringLiteral("text/plain;charset=utf-8")});
    QCoro::Task<bool> starting = qCoro(process).waitForStarted();
    if (!co_await starting)
        co_return false;
    process.write(text.toUtf8());
    // Closing stdin marks the end of the text for wl-copy, which reads its input up to end of
    // file.
    process.closeWriteChannel();
    QCoro::Task<bool> finishing = qCoro(process).waitForFinished(copyWait);
    if (!co_await finishing || process.exitCode() != 0) {
        AppLogger::warning(QStringLiteral("wl-copy failed: ") +
                           QString::fromUtf8(process.readAllStandardError()).trimmed());
        co_return false;
    }
    co_return true;
}

} // namespace

QCoro::Task<bool> WaylandClipboard::put(QString text)
{
    QCoro::Task<bool> copying = putWithWlCopy(text);
    if (co_await copying)
        co_return true;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        co_return false;
    // setMimeData hands the QMimeData to the clipboard, which owns it from then on.
    auto *data = new QMimeData;
    data->setText(text);
    clipboard->setMimeData(data);
    // Reading the text back confirms the set took effect. A mismatch reports false.
    co_return clipboard->text() == text;
}
