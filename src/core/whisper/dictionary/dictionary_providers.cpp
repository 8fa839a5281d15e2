/*
 * Creates the user dictionary over the shared preferences store, and the notifier that fronts it.
 * The notifier is given the instance from userDictionaryProvider, so both work on one list.
 */
#include "dictionary_providers.h"

#include "shared/providers/app_providers.h"

const Provider<std::shared_ptr<UserDictionary>> userDictionaryProvider{
    "userDictionaryProvider",
    [](Ref &ref) { return std::make_shared<UserDictionary>(ref.watch(sharedPreferencesProvider)); }};

const NotifierProvider<DictionaryNotifier> dictionaryNotifierProvider{
    "dictionaryNotifierProvider", [](Ref &ref) {
        auto holder = std::make_shared<DictionaryNotifier>(ref.watch(userDictionaryProvider));
        holder->load(); // not awaited
        return holder;
    }};
