#include "clipboard_paste.h"

#include "clipboard_snapshot.h"
#include "pasted_text_data.h"

#include "shared/utils/app_logger.h"
#include "shared/utils/async_delay.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace {

constexpr std::chrono::milliseconds readPoll{10};

// Puts the saved clipboard back while `ours` still is the clipboard.
void restore(const ClipboardSnapshot &saved, const QPointer<PastedTextData> &ours)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The clipboard drops our data when another application takes it over.
    if (!clipboard || !ours || clipboard->mimeData() != ours.data()) {
        AppLogger::info(QStringLiteral("Clipboard changed since the paste; left as it is"));
        return;
    }
    if (saved.isEmpty())
        clipboard->clear();
    else
        clipboard->setMimeData(saved.toMimeData());
}

} // namespace

bool ClipboardPaste::leaveForUser(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    auto *data = new QMimeData;
    data->setText(text);
    clipboard->setMimeData(data, QClipboard::Clipboard);
    return clipboard->text(QClipboard::Clipboard) == text;
}

QCoro::Task<ClipboardPaste::Outcome> ClipboardPaste::run(QString text, X11Paster::Keys keys)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        co_return Outcome::notSent;
    const ClipboardSnapshot saved = ClipboardSnapshot::take();
    AppLogger::debug(QStringLiteral("Clipboard saved: %1 formats").arg(saved.formats().size()));

    QPointer<PastedTextData> ours = new PastedTextData(text);
    clipboard->setMimeData(ours.data(), QClipboard::Clipboard);
    if (clipboard->text(QClipboard::Clipboard) != text) {
        restore(saved, ours);
        co_return Outcome::notSent;
    }
    ours->arm();

    QCoro::Task<bool> sending = X11Paster::pasteFromClipboard(keys);
    if (!co_await sending) {
        restore(saved, ours);
        co_return Outcome::notSent;
    }

    QElapsedTimer waited;
    waited.start();
    while (ours && !ours->wasRead() && waited.elapsed() < confirmWait.count()) {
        QCoro::Task<> pausing = delay(readPoll);
        co_await pausing;
    }
    if (!ours) {
        // Another application took the clipboard before anyone read the text.
        AppLogger::warning(QStringLiteral("Paste not confirmed: the clipboard was taken over"));
        co_return Outcome::unconfirmed;
    }
    if (!ours->wasRead()) {
        AppLogger::warning(QStringLiteral("Paste not confirmed: no application read the text; it stays on "
                                          "the clipboard"));
        leaveForUser(text);
        co_return Outcome::unconfirmed;
    }
    QCoro::Task<> settling = delay(settle);
    co_await settling;
    restore(saved, ours);
    co_return Outcome::pasted;
}
