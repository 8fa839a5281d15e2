#pragma once

#include "features/settings/models/settings_menu_item.h"
#include "shared/registry/registry.h"

// The settings window's current page, at first the Overview. Every control
// that changes the page writes it; the sidebar and the page area watch it.
extern const StateProvider<SettingsMenuItem> settingsMenuItemProvider;
