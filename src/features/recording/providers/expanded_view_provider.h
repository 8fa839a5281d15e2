#pragma once

#include "features/recording/models/expanded_view_notifier.h"
#include "shared/registry/registry.h"

extern const NotifierProvider<ExpandedViewNotifier> expandedViewProvider;
// Another name for the same entry.
inline const NotifierProvider<ExpandedViewNotifier> &isExpandedViewProvider = expandedViewProvider;
