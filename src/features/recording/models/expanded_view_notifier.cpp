/*
 * Holds the expanded-window flag, starting false; every change goes through _set, which publishes
 * the new state and writes it to the preferences.
 */
#include "expanded_view_notifier.h"

ExpandedViewNotifier::ExpandedViewNotifier(std::shared_ptr<QSettings> preferences)
    : StateNotifier<bool>(false)
    , m_preferences(std::move(preferences))
{}

void ExpandedViewNotifier::toggle()
{
    _set(!state());
}

void ExpandedViewNotifier::setExpanded()
{
    // Already expanded: no state change and no preference write.
    if (!state())
        _set(true);
}

void ExpandedViewNotifier::_set(bool expanded)
{
    setState(expanded);
    m_preferences->setValue(QLatin1String(preferencesKey), expanded);
}
