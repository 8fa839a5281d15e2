/*
 * Holds the dark preference; setting the same value emits nothing.
 */
#include "desktop_appearance.h"

void DesktopAppearance::setPrefersDark(bool prefersDark)
{
    if (m_prefersDark == prefersDark)
        return;
    m_prefersDark = prefersDark;
    emit changed();
}
