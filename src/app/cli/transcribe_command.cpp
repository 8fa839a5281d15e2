/*
 * Runs the transcribe command from start to finish. It parses the arguments, checks that every
 * output target is writable before any work, loads the settings, picks and loads a model, and
 * builds one recognition setup from settings and options. It then transcribes each file in turn
 * and finally disposes of the model. Each early step maps its failure to an exit status and a
 * message on the progress reporter. A file that fails sets the status but does not stop the files
 * after it. Transcripts go to their output file, or to standard output without --output.
 */
#include "transcribe_command.h"

#include "app/cli/file_transcriber.h"
#include "app/cli/progress_reporter.h"
#include "app/cli/transcribe_options.h"
#include "app/cli/transcript_formats.h"
#include "core/audio/audio_file_providers.h"
#include "core/transcription/chunked_transcription_providers.h"
#include "core/whisper/dictionary/dictionary_providers.h"
#include "core/whisper/domain/initial_prompt_builder.h"
#include "core/whisper/model_manager.h"
#include "core/whisper/whisper_providers.h"
#include "features/settings/services/settings_service.h"
#include "shared/providers/app_providers.h"
#include "shared/utils/private_files.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cstdio>

namespace {

enum ExitStatus { success = 0, failure = 1, usage = 2 };

// The message a terminal user reads: the error's own words and cause,
// without the type names of the log.
QString userMessage(std::exception_ptr error)
{
    try {
        // Rethrowing is how the stored exception's type is inspected: AppException gives its
        // message with any cause in parentheses, and anything else goes through describeError.
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.cause() ? QStringLiteral("%1 (%2)").arg(e.message(), *e.cause()) : e.message();
    } catch (...) {
        return describeError(std::current_exception());
    }
}

void writeStandardOutput(const QByteArray &bytes)
{
    // Flushed at once, so each transcript is out before the next file's progress is written.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Whole or not at all: a failed write leaves an older file as it was. A new
// file holds what was said: it is the user's alone (0600, or less where the
// umask takes more); a file that was there keeps its mode.
std::optional<QString> writeFile(const QString &path, const QByteArray &bytes)
{
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    // QSaveFile writes aside and replaces the target only on commit, and these conditions
    // short-circuit in order: a failed open, permission change or short write skips the commit and
    // leaves the target untouched. Permissions are narrowed only for a file that did not exist
    // before.
    if (!file.open(QIODevice::WriteOnly) ||
        (!existed && !file.setPermissions(file.permissions() & PrivateFiles::filePermissions)) ||
        file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return std::nullopt;
}

// Why a transcript could not be written to `target`, asked before any work:
// a missing folder, a target that is a folder, a place nothing can be
// written to (tried with a real file, which also catches a read-only disk).
std::optional<QString> unwritable(const QString &target)
{
    const QFileInfo info(target);
    const auto problem = [&](const QString &why) {
        return QStringLiteral("Cannot write %1: %2").arg(target, why);
    };
    // A trailing slash names a folder: if none exists the reason is "no such folder", and if one
    // does, "it is a folder".
    if (target.endsWith(QLatin1Char('/')) || info.isDir())
        return info.isDir() ? problem(QStringLiteral("it is a folder"))
                            : problem(QStringLiteral("no such folder"));
    if (!QFileInfo(info.absolutePath()).isDir())
        return problem(QStringLiteral("the folder %1 does not exist").arg(info.absolutePath()));
    // The probe is a real temporary file in the target's folder, removed when it goes out of
    // scope, so a folder that exists but refuses new files is caught here.
    QTemporaryFile probe(info.absolutePath() + QStringLiteral("/.quillet-XXXXXX"));
    if (!probe.open())
        return problem(probe.errorString());
    // An existing target must also open for read-write, since the folder may accept files while
    // this file itself cannot be changed.
    if (info.exists() && !QFile(target).open(QIODevice::ReadWrite))
        return problem(QStringLiteral("the file cannot be changed"));
    return std::nullopt;
}

// A set path means a usable model; otherwise problem says why and status is the exit code to
// return.
struct ModelChoice {
    std::optional<QString> path;
    QString problem;
    ExitStatus status = success;
};

// A catalog id (its downloaded file) or a model file; never downloads.
QCoro::Task<ModelChoice> chooseModel(std::shared_ptr<ModelManager> models, std::optional<QString> asked,
                                     QString fromSettings)
{
    const QString value = asked.value_or(fromSettings);
    ModelChoice choice;
    // A value is taken as a catalog id only when the catalog knows it and it has no slash. A value
    // with a slash is always tried as a file below.
    if (models->modelInfo(value) && !value.contains(QLatin1Char('/'))) {
        QCoro::Task<bool> checking = models->isModelDownloaded(value, true);
        if (!co_await checking) {
            choice.status = failure;
            choice.problem =
                QStringLiteral("The %1 model is not downloaded: open Quillet once to download it, "
                               "or give a model file with --model")
                    .arg(value);
            co_return choice;
        }
        choice.path = models->getModelPath(value);
        co_return choice;
    }
    // Any existing file is accepted as a model and made absolute.
    if (QFileInfo(value).isFile()) {
        choice.path = QFileInfo(value).absoluteFilePath();
        co_return choice;
    }
    QStringList ids;
    for (const ModelInfo &info : models->catalog())
        ids.append(info.id);
    // An unknown name given with --model is a usage error (2); an unknown name that came from the
    // settings is a failure (1).
    choice.status = asked ? usage : failure;
    choice.problem = QStringLiteral("Unknown model \"%1\": use one of %2, or a model file")
                         .arg(value, ids.join(QStringLiteral(", ")));
    co_return choice;
}

// The files one by one; the status of the whole run.
QCoro::Task<int> transcribeFiles(const TranscribeOptions &options, FileTranscriber &transcriber,
                                 FileTranscriptionSetup setup, ProgressReporter &progress)
{
    int status = success;
    // Headers like "==> file <==" are added only when several files share standard output as plain
    // text; json output of several files goes out without them.
    const bool headed =
        options.files.size() > 1 && !options.output && options.format == TranscriptFormat::txt;
    for (const QString &file : options.files) {
        const QString name = QFileInfo(file).fileName();
        progress.step(name, QStringLiteral("transcribing"));
        std::exception_ptr error;
        FileTranscript transcript;
        try {
            QCoro::Task<FileTranscript> transcribing = transcriber.transcribe(
                QFileInfo(file).absoluteFilePath(), setup,
                [&progress, name](int chunk, int count) { progress.chunk(name, chunk, count); });
            transcript = co_await transcribing;
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            // The error names the file as it was given, while the progress lines use only its file
            // name.
            progress.error(file, userMessage(error));
            status = failure;
            continue;
        }
        // The bar goes before the text: on a terminal both share the screen.
        progress.done(name);
        const QByteArray rendered = TranscriptFormats::render(options.format, file, transcript);
        if (const std::optional<QString> target = TranscribeCommandLine::outputPathFor(options, file)) {
            if (const std::optional<QString> problem = writeFile(*target, rendered)) {
                progress.error(file, *problem);
                status = failure;
                continue;
            }
        } else {
            // Headed output ends each transcript with an extra newline, which separates it from
            // the next header.
            writeStandardOutput(headed ? QStringLiteral("==> %1 <==\n").arg(file).toUtf8() + rendered + '\n'
                                       : rendered);
        }
    }
    co_return status;
}

} // namespace

QCoro::Task<int> runTranscribeCommand(QStringList arguments)
{
    ProgressReporter progress;
    TranscribeOptions options;
    try {
        options = TranscribeCommandLine::parse(arguments);
    } catch (const UsageError &error) {
        progress.error(
            QStringLiteral("transcribe: %1\nTry 'quillet transcribe --help'.").arg(error.message()));
        co_return usage;
    }
    if (options.help) {
        writeStandardOutput(TranscribeCommandLine::helpText().toUtf8());
        co_return success;
    }

    // Hours of recognition must not end in a transcript that cannot be saved.
    for (const QString &file : options.files) {
        const std::optional<QString> target = TranscribeCommandLine::outputPathFor(options, file);
        // Only files with an output target are checked, since standard output needs no check. The
        // first unwritable target ends the run with status 1 before the settings or the model are
        // loaded.
        if (const std::optional<QString> problem = target ? unwritable(*target) : std::nullopt) {
            progress.error(*problem);
            co_return failure;
        }
    }

    const std::shared_ptr<QSettings> preferences = loadPreferences();
    SettingsService settingsService(preferences);
    QCoro::Task<SettingsState> loadingSettings = settingsService.loadSettings();
    const SettingsState settings = co_await loadingSettings;
    // The registry is given the same preferences object the settings were read from, so services
    // that read sharedPreferencesProvider get that object.
    Registry registry({overrideWithValue(sharedPreferencesProvider, preferences)});

    QCoro::Task<ModelChoice> choosing =
        chooseModel(registry.read(modelManagerProvider), options.model, settings.selectedModel);
    const ModelChoice model = co_await choosing;
    // No path means chooseModel failed, and its status says whether this was a usage error or a
    // failure.
    if (!model.path) {
        progress.error(model.problem);
        co_return model.status;
    }
    const std::shared_ptr<WhisperService> whisper = registry.read(whisperServiceProvider);
    std::exception_ptr loadError;
    // The bool that loadModel returns is ignored; only an exception counts as a failed load.
    try {
        QCoro::Task<bool> loading = whisper->loadModel(*model.path);
        co_await loading;
    } catch (...) {
        loadError = std::current_exception();
    }
    if (loadError) {
        progress.error(
            QStringLiteral("Cannot load the model %1: %2").arg(*model.path, userMessage(loadError)));
        co_return failure;
    }

    FileTranscriptionSetup setup;
    const QString language = options.language.value_or(settings.selectedLanguage);
    // "auto", whether from the options or the settings, becomes no language, which the setup
    // treats as detect.
    setup.language = language == QLatin1String("auto") ? std::nullopt : std::optional<QString>(language);
    setup.domainId = options.domain.value_or(settings.selectedDomain);
    setup.domainCorrections = settings.enableDomainCorrections;
    setup.quality = TranscriptionQualitySettings::fromSettingsState(settings);
    // Segment timestamps are decoded for every format except plain text, since the other formats
    // carry timed segments.
    setup.segmentTimes = options.format != TranscriptFormat::txt;
    const std::shared_ptr<UserDictionary> dictionary = registry.read(userDictionaryProvider);
    // The dictionary is loaded before the prompt is built, because the prompt takes its entries
    // for the chosen domain.
    QCoro::Task<> loadingDictionary = dictionary->load();
    co_await loadingDictionary;
    setup.initialPrompt = InitialPromptBuilder::build(
        setup.domainId, dictionary->buildPromptForDomain(setup.domainId), settings.customPrompt);

    FileTranscriber transcriber(registry.read(audioFileServiceProvider),
                                registry.read(unifiedTranscriptionServiceProvider),
                                registry.read(chunkedTranscriptionServiceProvider));
    QCoro::Task<int> transcribing = transcribeFiles(options, transcriber, setup, progress);
    const int status = co_await transcribing;
    // The model is disposed after all files are handled, whatever the status of the run.
    QCoro::Task<> disposing = whisper->dispose();
    co_await disposing;
    co_return status;
}
