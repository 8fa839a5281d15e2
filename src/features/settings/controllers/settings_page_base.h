#pragma once

#include "core/window/inter_window_notifier.h"
#include "features/settings/models/settings_state.h"
#include "features/settings/providers/settings_notifier.h"
#include "shared/registry/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>

// What every settings page shares: the window's settings as they change, the
// holder that changes them, and the message to the main window after a change
// has been stored. Shown in the main window itself (its settings panel), a
// page sends no message: that window's holder already has the change.
class SettingsPageBase : public QObject {
    Q_OBJECT

public:
    explicit SettingsPageBase(Registry &registry, QObject *parent = nullptr);
    ~SettingsPageBase() override;

signals:
    // The settings shown changed.
    void changed();

protected:
    const SettingsState &settings() const { return m_settings; }
    std::shared_ptr<SettingsNotifier> holder();
    // None in the main window.
    std::shared_ptr<InterWindowNotifier> mainWindow();
    Registry &registry() { return m_registry; }
    // Shared with running steps: false once the page is gone.
    std::shared_ptr<bool> alive() const { return m_alive; }

    // Stores through `update`, then tells the main window with `change`.
    void updateAndNotify(std::function<QCoro::Task<>(SettingsNotifier &)> update,
                         InterWindowNotifier::Change change);

private:
    Registry &m_registry;
    SettingsState m_settings;
    ListenerHandle m_subscription;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
