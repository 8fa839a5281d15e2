/*
 * Stores the theme mode delivered by the registry and forwards desktop appearance changes. Both
 * sources end in the one changed signal, and dark() combines them on each read.
 */
#include "theme_view_model.h"

#include "core/window/desktop_appearance.h"
#include "shared/theme/theme_providers.h"

ThemeViewModel::ThemeViewModel(Registry &registry, DesktopAppearance &desktop, QObject *parent)
    : QObject(parent)
    , m_desktop(desktop)
{
    m_subscription = registry.listen<ThemeMode>(
        themeModeProvider,
        [this](const std::optional<ThemeMode> &, ThemeMode mode) {
            m_mode = mode;
            emit changed();
        },
        true);
    // Desktop changes are forwarded in every mode, including fixed light or dark, where they
    // change nothing.
    connect(&desktop, &DesktopAppearance::changed, this, &ThemeViewModel::changed);
}

bool ThemeViewModel::dark() const
{
    return m_mode == ThemeMode::dark || (m_mode == ThemeMode::system && m_desktop.prefersDark());
}
