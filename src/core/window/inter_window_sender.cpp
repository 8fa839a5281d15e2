/*
 * Builds the per-change warning prefix and the default sender, which only logs that no channel to
 * the main window exists.
 */
#include "inter_window_sender.h"

#include "shared/utils/app_logger.h"

QString InterWindowSender::failurePrefix(Change what)
{
    QString subject;
    // Maps each Change to its noun; the trailing ": " lets callers append the cause.
    switch (what) {
    case Change::settings:
        subject = QStringLiteral("settings");
        break;
    case Change::model:
        subject = QStringLiteral("model");
        break;
    case Change::transcriptionSettings:
        subject = QStringLiteral("transcription settings");
        break;
    case Change::dictionary:
        subject = QStringLiteral("dictionary");
        break;
    }
    return QStringLiteral("Failed to notify main window of %1 change: ").arg(subject);
}

namespace {

// The fallback sender: each message becomes a warning and nothing is sent.
class UnconnectedSender : public InterWindowSender {
public:
    QCoro::Task<> settingsChanged(Change what) override
    {
        AppLogger::warning(failurePrefix(what) + QStringLiteral("no channel to the main window"));
        co_return;
    }
    QCoro::Task<> hotkeyChanged(QString) override
    {
        // Hotkey changes have no Change value, so this line is spelled out instead of using
        // failurePrefix.
        AppLogger::warning(QStringLiteral("Failed to notify main window of hotkey change: no channel to the "
                                          "main window"));
        co_return;
    }
};

} // namespace

const Provider<std::shared_ptr<InterWindowSender>> interWindowSenderProvider{
    "interWindowSenderProvider",
    [](Ref &) -> std::shared_ptr<InterWindowSender> { return std::make_shared<UnconnectedSender>(); }};
