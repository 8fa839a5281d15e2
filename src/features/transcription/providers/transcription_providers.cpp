/*
 * Builds the provider for the transcription notifier. It watches the recording notifier and the
 * transcription, audio-file, chunked-transcription and recorder services, so a rebuilt one
 * rebuilds the notifier. The settings and the dictionary are only read, at the moment a
 * transcription asks for them. The vocabulary bundles three callables that the notifier calls per
 * run: the prompt builder, the corrections function and the domain suggestion.
 */
#include "transcription_providers.h"

#include "core/audio/audio_file_providers.h"
#include "core/audio/recorder_providers.h"
#include "core/transcription/chunked_transcription_providers.h"
#include "core/whisper/dictionary/dictionary_providers.h"
#include "core/whisper/domain/domain_context_providers.h"
#include "core/whisper/domain/domain_corrections.h"
#include "core/whisper/domain/initial_prompt_builder.h"
#include "core/whisper/whisper_providers.h"
#include "features/recording/providers/recording_providers.h"
#include "features/settings/providers/settings_providers.h"

namespace {

QCoro::Task<std::optional<TranscriptionVocabulary::Suggestion>>
suggestDomain(std::shared_ptr<DomainContextService> domains)
{
    QCoro::Task<std::optional<DomainSuggestion>> asking = domains->getCurrentDomainSuggestion();
    const std::optional<DomainSuggestion> suggestion = co_await asking;
    // With no current suggestion the result is none. Otherwise the suggestion's app name goes with
    // the suggested domain, and an app without a name carries the text "null".
    if (!suggestion)
        co_return std::nullopt;
    co_return TranscriptionVocabulary::Suggestion{suggestion->appName.value_or(QStringLiteral("null")),
                                                  suggestion->suggestedDomain};
}

// The user's vocabulary as the transcription uses it: the domain prompt, the
// dictionary's terms and the custom prompt; the domain's corrections; the
// domain of the application in front.
TranscriptionVocabulary vocabularyOf(Ref reader)
{
    TranscriptionVocabulary vocabulary;
    // The dictionary is read inside the call, not watched, so each prompt is built from the
    // dictionary as it is then and a dictionary change does not rebuild the notifier. `mutable`
    // lets the call go through its own copy of `reader`.
    vocabulary.initialPrompt = [reader](const SettingsState &settings, const QString &domainId) mutable {
        const auto dictionary = reader.read(dictionaryNotifierProvider.notifier);
        return InitialPromptBuilder::build(domainId, dictionary->buildPromptForDomain(domainId),
                                           settings.customPrompt);
    };
    vocabulary.applyCorrections = &DomainCorrections::apply;
    // Unlike the dictionary, the domain service is watched once, here: a new service rebuilds the
    // notifier, and each suggestion asks the service captured at build time.
    vocabulary.suggestDomain = [domains = reader.watch(domainContextServiceProvider)] {
        return suggestDomain(domains);
    };
    return vocabulary;
}

} // namespace

const NotifierProvider<TranscriptionNotifier> transcriptionNotifierProvider{
    "transcriptionNotifierProvider", [](Ref &ref) {
        Ref settings = ref; // read at every transcription, never watched
        return std::make_shared<TranscriptionNotifier>(
            ref.watch(recordingNotifierProvider.notifier), ref.watch(unifiedTranscriptionServiceProvider),
            ref.watch(audioFileServiceProvider), ref.watch(chunkedTranscriptionServiceProvider),
            ref.watch(audioRecorderProvider),
            [settings]() mutable { return settings.read(settingsNotifierProvider.notifier)->state(); },
            vocabularyOf(ref));
    }};
