#include "unfinished_dictations.h"

#include "features/upload/providers/upload_providers.h"
#include "features/workflow/controllers/pending_dictation_recovery.h"
#include "features/workflow/providers/voice_to_text_providers.h"
#include "host/linux/desktop_notification.h"

#include <QPointer>

UnfinishedDictations::UnfinishedDictations(Registry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
{}

void UnfinishedDictations::start()
{
    if (std::exchange(m_started, true))
        return;
    const std::shared_ptr<PendingDictations> pending = m_registry.read(pendingDictationsProvider);
    if (pending->recordings().isEmpty()) {
        pending->forgetMissing();
        return;
    }
    const auto transcribe =
        PendingDictationRecovery::throughUpload(m_registry.read(uploadNotifierProvider.notifier));
    [](QPointer<UnfinishedDictations> self, PendingDictationRecovery recovery) -> QCoro::Task<> {
        QCoro::Task<int> running = recovery.run();
        const int saved = co_await running;
        if (!self)
            co_return;
        const QString message = PendingDictationRecovery::message(saved);
        if (!message.isEmpty()) {
            self->m_registry.setState(dictationNoticeProvider, std::optional<QString>(message));
            QCoro::Task<bool> telling = DesktopNotification::send(QStringLiteral("Quillet"), message);
            co_await telling;
        }
    }(this, PendingDictationRecovery(pending, transcribe));
}
