/*
 * Defines the page provider, whose initial state is the overview page.
 */
#include "settings_menu_provider.h"

const StateProvider<SettingsMenuItem> settingsMenuItemProvider{
    "settingsMenuItemProvider", [](Ref &) { return SettingsMenuItem::overview; }};
