/*
 * Watches whether the text output service has its permissions and reports when they go from denied
 * to granted. startPolling checks at once and then on a timer; the first result only sets a
 * baseline, and a later switch to granted sets the newlyGranted state, stops the timer and runs
 * the callback. acknowledgeChange puts the state back to unchanged.
 */
#include "permission_state_notifier.h"

#include "shared/utils/app_logger.h"

PermissionStateNotifier::PermissionStateNotifier(std::shared_ptr<TextOutputService> textOutput)
    : StateNotifier(PermissionChangeState::unchanged)
    , m_textOutput(std::move(textOutput))
{}

PermissionStateNotifier::~PermissionStateNotifier()
{
    *m_alive = false;
}

void PermissionStateNotifier::startPolling(std::function<void()> onNewlyGranted)
{
    m_onNewlyGranted = std::move(onNewlyGranted);
    // Stops a timer left by an earlier call before a new one replaces it.
    stopPolling();
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(pollInterval);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { _check(); });
    m_timer->start();
    // Checks once at once instead of waiting a whole interval.
    _check();
}

void PermissionStateNotifier::stopPolling()
{
    if (m_timer)
        m_timer->stop();
}

void PermissionStateNotifier::acknowledgeChange()
{
    setState(PermissionChangeState::unchanged);
}

void PermissionStateNotifier::dispose()
{
    stopPolling();
    *m_alive = false;
}

QCoro::Task<> PermissionStateNotifier::_check()
{
    // Copies taken before awaiting, so the flag can be read even if this object was destroyed
    // during the wait; members are touched only after it reads true.
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<TextOutputService> service = m_textOutput;
    bool granted = false;
    try {
        QCoro::Task<bool> asking = service->hasPermissions();
        granted = co_await asking;
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("Permission check failed"), error);
        // A failed check changes nothing, and polling goes on.
        co_return;
    }
    if (!*alive)
        co_return;
    // The first answer is only the baseline: permission already granted at start is never reported
    // as newly granted.
    if (!m_initialized) {
        m_lastKnownPermission = granted;
        m_initialized = true;
        AppLogger::info(QStringLiteral("Initial permission state: %1").arg(granted ? "granted" : "denied"));
        if (granted)
            stopPolling(); // nothing can turn granted any more
        co_return;
    }
    // Only a change from denied to granted is reported; a change back to denied just updates the
    // last known value.
    if (!m_lastKnownPermission && granted) {
        AppLogger::info(QStringLiteral("Accessibility permission newly granted"));
        setState(PermissionChangeState::newlyGranted);
        stopPolling();
        if (m_onNewlyGranted)
            m_onNewlyGranted();
    }
    m_lastKnownPermission = granted;
}
