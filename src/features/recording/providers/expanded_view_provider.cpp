/*
 * Builds the expanded-view notifier over the preferences store from sharedPreferencesProvider.
 */
#include "expanded_view_provider.h"

#include "shared/providers/app_providers.h"

const NotifierProvider<ExpandedViewNotifier> expandedViewProvider{
    "expandedViewProvider",
    [](Ref &ref) { return std::make_shared<ExpandedViewNotifier>(ref.watch(sharedPreferencesProvider)); }};
