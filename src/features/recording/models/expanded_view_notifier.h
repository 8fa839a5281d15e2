#pragma once

#include "shared/registry/state_notifier.h"

#include <QSettings>

#include <memory>

// Whether the main window shows its expanded form. False at every launch;
// each change is also written to the preferences store.
class ExpandedViewNotifier : public StateNotifier<bool> {
public:
    static constexpr auto preferencesKey = "is_expanded_view";

    explicit ExpandedViewNotifier(std::shared_ptr<QSettings> preferences);

    void toggle();
    // Expands when collapsed; used before showing work that needs the big window.
    void setExpanded();

private:
    void _set(bool expanded);

    std::shared_ptr<QSettings> m_preferences;
};
