/*
 * Wires the file-upload notifier into the registry by handing it callbacks instead of services.
 * Each run calls runContext, which reads the settings and the audio, transcription, chunked, file
 * and history services. It also builds the initial prompt from the selected domain and that
 * domain's dictionary prompt. The picker and the transcription notifier are read only when the
 * notifier calls for them. Saving a transcript invalidates the list of all transcriptions, so that
 * list is recomputed with the new file.
 */
#include "upload_providers.h"

#include "core/audio/audio_file_providers.h"
#include "core/transcription/chunked_transcription_providers.h"
#include "core/whisper/dictionary/dictionary_providers.h"
#include "core/whisper/domain/domain_corrections.h"
#include "core/whisper/domain/initial_prompt_builder.h"
#include "core/whisper/whisper_providers.h"
#include "features/history/providers/transcription_history_providers.h"
#include "features/output/providers/transcription_file_providers.h"
#include "features/recording/providers/file_browser_providers.h"
#include "features/settings/providers/settings_providers.h"
#include "features/transcription/providers/transcription_providers.h"

namespace {

// Built again at the start of every run, so a settings change made between two uploads applies to
// the second one without rebuilding the notifier.
UploadRunContext runContextOf(Ref &reader)
{
    UploadRunContext context;
    context.settings = reader.read(settingsNotifierProvider.notifier)->state();
    context.audioFiles = reader.read(audioFileServiceProvider);
    context.transcription = reader.read(unifiedTranscriptionServiceProvider);
    context.chunked = reader.read(chunkedTranscriptionServiceProvider);
    context.transcriptFiles = reader.read(transcriptionFileServiceProvider);
    context.history = reader.read(transcriptionHistoryServiceProvider);

    // Files have no application in front to suggest a domain: the selected one holds.
    const QString domainId = context.settings.selectedDomain;
    const QString dictionaryPrompt =
        reader.read(dictionaryNotifierProvider.notifier)->buildPromptForDomain(domainId);
    context.initialPrompt = InitialPromptBuilder::build(
        domainId, dictionaryPrompt, context.settings.customPrompt, QStringLiteral("Upload: "));
    // When corrections are off, correct stays empty. The lambda captures domainId by value, so a
    // later change of the selected domain does not alter a run already under way.
    if (context.settings.enableDomainCorrections)
        context.correct = [domainId](const QString &text) {
            return DomainCorrections::apply(text, domainId);
        };
    return context;
}

} // namespace

const Provider<std::shared_ptr<AudioFilePicker>> audioFilePickerProvider{
    "audioFilePickerProvider", [](Ref &) { return std::make_shared<AudioFilePicker>(); }};

const NotifierProvider<UploadNotifier> uploadNotifierProvider{
    "uploadNotifierProvider", [](Ref &ref) {
        // Each lambda gets its own copy of this Ref; the lambdas are mutable so that read can be
        // called on that copy.
        Ref reader = ref; // read at every run, never watched
        UploadNotifier::Dependencies dependencies;
        dependencies.runContext = [reader]() mutable { return runContextOf(reader); };
        dependencies.transcriptionState = [reader]() mutable {
            return reader.read(transcriptionNotifierProvider.notifier);
        };
        dependencies.pickFile = [reader]() mutable {
            return reader.read(audioFilePickerProvider)->pickAudioFile();
        };
        // Captures the registry pointer rather than the Ref and invalidates instead of reading, so
        // the history list is rebuilt from the saved files.
        dependencies.transcriptSaved = [registry = &ref.registry()] {
            registry->invalidate(allTranscriptionsProvider);
        };
        return std::make_shared<UploadNotifier>(std::move(dependencies));
    }};
