#pragma once

#include "core/output/text_output_service.h"
#include "shared/registry/state_notifier.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

enum class PermissionChangeState { unchanged, newlyGranted };

// Watches the paste permission once a second until it has been seen granted.
// When it turns from denied to granted while the application runs, publishes
// `newlyGranted` and runs the callback (the restart prompt: pasting works only
// after a restart).
class PermissionStateNotifier : public StateNotifier<PermissionChangeState> {
public:
    static constexpr std::chrono::milliseconds pollInterval{1000};

    explicit PermissionStateNotifier(std::shared_ptr<TextOutputService> textOutput);
    ~PermissionStateNotifier() override;

    // Restarts polling with this callback; checks once at once.
    void startPolling(std::function<void()> onNewlyGranted);
    void stopPolling();
    // Back to `unchanged` (the user chose "Later").
    void acknowledgeChange();
    void dispose() override;

    bool isPolling() const { return m_timer && m_timer->isActive(); }

private:
    QCoro::Task<> _check();

    std::shared_ptr<TextOutputService> m_textOutput;
    bool m_lastKnownPermission = false;
    bool m_initialized = false;
    std::unique_ptr<QTimer> m_timer;
    std::function<void()> m_onNewlyGranted;
    // Checks outlive the holder when it is torn down while the host answers.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
