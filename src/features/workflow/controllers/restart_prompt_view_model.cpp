/*
 * Holds the restart dialog's visible and restarting flags for the window. startWatching hands the
 * permission poll a callback that shows the dialog. later acknowledges the change and hides it.
 * quitAndReopen asks the restart service to relaunch and, when the service refuses while the
 * dialog is up, emits a four-second notice and hides it.
 */
#include "restart_prompt_view_model.h"

#include "features/workflow/providers/text_output_providers.h"
#include "shared/utils/app_logger.h"

#include <QPointer>

RestartPromptViewModel::RestartPromptViewModel(Registry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
{}

void RestartPromptViewModel::startWatching()
{
    auto permissions = m_registry.read(permissionStateProvider.notifier);
    // The QPointer guard lets the poll outlive this object: a callback arriving after deletion
    // does nothing.
    permissions->startPolling([guard = QPointer<RestartPromptViewModel>(this)] {
        if (guard)
            guard->show();
    });
}

void RestartPromptViewModel::_setVisible(bool visible)
{
    // Emits only on a real change, so the poll calling show repeatedly does not notify again.
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit visibleChanged();
}

void RestartPromptViewModel::show()
{
    _setVisible(true);
}

void RestartPromptViewModel::later()
{
    m_registry.read(permissionStateProvider.notifier)->acknowledgeChange();
    _setVisible(false);
}

void RestartPromptViewModel::quitAndReopen()
{
    // A second press while a restart is pending is ignored, so only one relaunch request is in
    // flight.
    if (m_restarting)
        return;
    _restart();
}

QCoro::Task<> RestartPromptViewModel::_restart()
{
    QPointer<RestartPromptViewModel> guard(this);
    m_restarting = true;
    emit restartingChanged();
    const std::shared_ptr<AppRestarter> service = m_registry.read(appRestartServiceProvider);
    QCoro::Task<bool> restarting = service->restartApp();
    const bool accepted = co_await restarting;
    // The object may be deleted during the await; in that case no member is touched.
    if (!guard)
        co_return;
    m_restarting = false;
    emit restartingChanged();
    // A refused restart is reported only while the dialog is still visible; after later was
    // pressed, it stays silent.
    if (!accepted && m_visible) {
        emit notice(restartFailedNotice, 4);
        _setVisible(false);
    }
}
