/*
 * Recovers dictations left pending, once, after the model has loaded. start() installs a listener
 * on the model-loaded flag, and the first true value queues _run. _run drops the listener, reads
 * the pending store and passes it to a recovery that transcribes through the upload notifier. A
 * detached coroutine awaits the saved count. When that yields a message, it goes into the
 * dictation notice state and out as a desktop notification.
 */
#include "unfinished_dictations.h"

#include "features/initialization/providers/initialization_providers.h"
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
    // exchange returns the previous flag, so only the first call installs the listener.
    if (std::exchange(m_started, true))
        return;
    m_modelLoaded = m_registry.listen<bool>(
        modelLoadedProvider,
        [this](const std::optional<bool> &, bool loaded) {
            // m_ran stops a later true value from queuing _run a second time.
            if (loaded && !std::exchange(m_ran, true))
                // Not from inside the registry's notification.
                QMetaObject::invokeMethod(this, &UnfinishedDictations::_run, Qt::QueuedConnection);
        },
        true);
}

void UnfinishedDictations::_run()
{
    // Dropping the handle ends the listener, which has no more use after the one run.
    m_modelLoaded = ListenerHandle();
    const std::shared_ptr<PendingDictations> pending = m_registry.read(pendingDictationsProvider);
    // With no recordings there is nothing to transcribe: only forgetMissing runs, and no coroutine
    // starts.
    if (pending->recordings().isEmpty()) {
        pending->forgetMissing();
        return;
    }
    const auto transcribe =
        PendingDictationRecovery::throughUpload(m_registry.read(uploadNotifierProvider.notifier));
    // The coroutine holds this object through a QPointer; if the object is destroyed while the
    // recovery runs, the result is dropped after the await.
    [](QPointer<UnfinishedDictations> self, PendingDictationRecovery recovery) -> QCoro::Task<> {
        QCoro::Task<int> running = recovery.run();
        const int saved = co_await running;
        if (!self)
            co_return;
        const QString message = PendingDictationRecovery::message(saved);
        // An empty message means there is nothing to tell: no state change and no notification.
        if (!message.isEmpty()) {
            self->m_registry.setState(dictationNoticeProvider, std::optional<QString>(message));
            QCoro::Task<bool> telling = DesktopNotification::send(QStringLiteral("Quillet"), message);
            co_await telling;
        }
    }(this, PendingDictationRecovery(pending, transcribe));
}
