#pragma once

#include "core/whisper/dictionary/dictionary_notifier.h"
#include "core/whisper/dictionary/user_dictionary.h"
#include "shared/registry/registry.h"

// The window's dictionary over its preferences store, not loaded yet.
extern const Provider<std::shared_ptr<UserDictionary>> userDictionaryProvider;
// Starts with an empty list and starts loading at once, publishing the stored
// list when it is in.
extern const NotifierProvider<DictionaryNotifier> dictionaryNotifierProvider;
