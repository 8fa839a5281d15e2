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
#include <QTimer>

#include <optional>
#include <utility>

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

// The old clipboard of the last paste, due back once its target has had
// time to read every format. Held here rather than awaited so that the paste
// is reported the moment the text has landed.
struct PendingRestore {
    ClipboardSnapshot saved;
    QPointer<PastedTextData> ours;
    quint64 generation = 0;
};

std::optional<PendingRestore> &pendingRestore()
{
    static std::optional<PendingRestore> pending;
    return pending;
}

void restoreLater(const ClipboardSnapshot &saved, const QPointer<PastedTextData> &ours)
{
    static quint64 generations = 0;
    const quint64 generation = ++generations;
    pendingRestore() = PendingRestore{saved, ours, generation};
    QTimer::singleShot(ClipboardPaste::settle, QGuiApplication::instance(), [generation] {
        if (pendingRestore() && pendingRestore()->generation == generation)
            ClipboardPaste::finishPendingRestore();
    });
}

} // namespace

void ClipboardPaste::finishPendingRestore()
{
    std::optional<PendingRestore> pending = std::exchange(pendingRestore(), std::nullopt);
    if (pending)
        restore(pending->saved, pending->ours);
}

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
    // A paste right after another: the user's clipboard goes back first, so
    // that it, not the last dictation, is what this paste saves.
    finishPendingRestore();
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
    restoreLater(saved, ours);
    co_return Outcome::pasted;
}
