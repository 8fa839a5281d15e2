/*
 * Parses and validates the transcribe command's arguments into TranscribeOptions, and maps each
 * input file to where its transcript goes. Parsing rejects repeated options, an empty model,
 * unknown languages, domains and formats, and a missing file list. checkOutputs then enforces the
 * output rules: subtitles of several files need an output folder, several files need an existing
 * folder, and no output may hit an input or be shared by two inputs. outputPathFor serves both
 * these checks and the later writes, so the checked paths are the written ones.
 */
#include "transcribe_options.h"

#include "core/whisper/domain/domain_registry.h"
#include "core/whisper/model_catalog.h"
#include "shared/utils/whisper_languages.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// The one table used in both directions: a name to its format and a format back to its name.
const QList<std::pair<TranscriptFormat, QString>> formatNames{
    {TranscriptFormat::txt, QStringLiteral("txt")},
    {TranscriptFormat::json, QStringLiteral("json")},
    {TranscriptFormat::srt, QStringLiteral("srt")},
    {TranscriptFormat::vtt, QStringLiteral("vtt")}};

std::optional<TranscriptFormat> formatNamed(const QString &name)
{
    for (const auto &[format, formatName] : formatNames) {
        if (formatName == name)
            return format;
    }
    return std::nullopt;
}

// A path as the file system will resolve it, for telling two names of one
// file apart from two files.
QString resolved(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // The canonical path resolves symlinks but is empty for a file that does not exist yet, such
    // as a new output; in that case the cleaned absolute path is used instead.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool isFolder(const std::optional<QString> &path)
{
    // False when no path is given or when it does not name an existing directory.
    return path && QFileInfo(*path).isDir();
}

void checkOutputs(const TranscribeOptions &options)
{
    const bool subtitles = options.format == TranscriptFormat::srt || options.format == TranscriptFormat::vtt;
    if (!options.output) {
        // Without --output, srt and vtt are allowed for one file only; txt and json of several
        // files go to standard output.
        if (subtitles && options.files.size() > 1)
            throw UsageError(QStringLiteral("%1 of several files needs --output with a folder")
                                 .arg(transcriptFormatName(options.format)));
        return;
    }
    if (options.output->isEmpty())
        throw UsageError(QStringLiteral("--output needs a path"));
    // A single file may be written to a new file path, but with several files the output must
    // already be a folder, so that outputPathFor derives one name per input.
    if (options.files.size() > 1 && !isFolder(options.output))
        throw UsageError(QStringLiteral("--output must be an existing folder when several files are given"));

    QSet<QString> inputs;
    for (const QString &file : options.files)
        inputs.insert(resolved(file));
    QHash<QString, QString> writers; // output → the input written there
    for (const QString &file : options.files) {
        // The optional is always set here, because --output was given.
        const QString target = resolved(*TranscribeCommandLine::outputPathFor(options, file));
        // Never write a transcript over audio the command was given.
        if (inputs.contains(target))
            throw UsageError(QStringLiteral("--output would overwrite the input file %1").arg(target));
        // The same input listed twice maps to the same target and is allowed; two different inputs
        // with one target are rejected, such as talk.mp3 and talk.wav into one folder as txt,
        // which both become talk.txt.
        if (writers.contains(target) && writers.value(target) != resolved(file))
            throw UsageError(QStringLiteral("%1 and %2 would both be written to %3")
                                 .arg(writers.value(target), file, target));
        writers.insert(target, resolved(file));
    }
}

} // namespace

QString transcriptFormatName(TranscriptFormat format)
{
    for (const auto &[known, name] : formatNames) {
        if (known == format)
            return name;
    }
    // A format missing from the table is named txt.
    return QStringLiteral("txt");
}

namespace TranscribeCommandLine {

TranscribeOptions parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Long options may be written with one dash, such as -model, and options may also follow the
    // file names.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // Only -h and --help are flags; each of the other options takes one value.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption model(QStringLiteral("model"), QString(), QStringLiteral("ID|PATH"));
    const QCommandLineOption language(QStringLiteral("language"), QString(), QStringLiteral("CODE"));
    const QCommandLineOption domain(QStringLiteral("domain"), QString(), QStringLiteral("ID"));
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption output(QStringLiteral("output"), QString(), QStringLiteral("PATH"));
    parser.addOptions({help, model, language, domain, format, output});
    // The parser expects the program's name first.
    if (!parser.parse(QStringList{QStringLiteral("transcribe")} + arguments))
        throw UsageError(parser.errorText());

    TranscribeOptions options;
    if (parser.isSet(help)) {
        // --help wins over everything else, so no other option or file is checked.
        options.help = true;
        return options;
    }
    for (const QCommandLineOption &single : {model, language, domain, format, output}) {
        // The parser keeps every occurrence of an option, so repeats are counted here; value()
        // alone would return only the last one.
        if (parser.values(single).size() > 1)
            throw UsageError(QStringLiteral("--%1 is given more than once").arg(single.names().constFirst()));
    }
    if (parser.isSet(model)) {
        options.model = parser.value(model);
        // An empty value is refused here; whether the id or file is usable is decided later, when
        // the model is chosen.
        if (options.model->isEmpty())
            throw UsageError(QStringLiteral("--model needs a model id or a model file"));
    }
    if (parser.isSet(language)) {
        options.language = parser.value(language);
        if (!isValidLanguageSetting(*options.language))
            throw UsageError(QStringLiteral("Unknown language \"%1\": use auto or a code such as en, de, fr")
                                 .arg(*options.language));
    }
    if (parser.isSet(domain)) {
        options.domain = parser.value(domain);
        // The error lists every registered domain id.
        if (!DomainRegistry::getProvider(*options.domain)) {
            QStringList ids;
            for (const auto &provider : DomainRegistry::providers())
                ids.append(provider->domainId());
            throw UsageError(QStringLiteral("Unknown domain \"%1\": use one of %2")
                                 .arg(*options.domain, ids.join(QStringLiteral(", "))));
        }
    }
    if (parser.isSet(format)) {
        const std::optional<TranscriptFormat> named = formatNamed(parser.value(format));
        if (!named)
            throw UsageError(
                QStringLiteral("Unknown format \"%1\": use txt, json, srt or vtt").arg(parser.value(format)));
        options.format = *named;
    }
    // --output is only stored here; whether it is empty and what it must point to are checked in
    // checkOutputs.
    if (parser.isSet(output))
        options.output = parser.value(output);
    options.files = parser.positionalArguments();
    if (options.files.isEmpty())
        throw UsageError(QStringLiteral("No audio file given"));
    // This runs last because the output rules depend on both the files and the format.
    checkOutputs(options);
    return options;
}

std::optional<QString> outputPathFor(const TranscribeOptions &options, const QString &input)
{
    if (!options.output)
        return std::nullopt;
    // A path that is not an existing folder is used as the output file itself.
    if (!isFolder(options.output))
        return options.output;
    // Inside a folder, the name is the input's name without its last extension, plus the format:
    // /tmp/talk.final.mp3 as srt becomes <folder>/talk.final.srt.
    return QDir(*options.output)
        .filePath(QFileInfo(input).completeBaseName() + QLatin1Char('.') +
                  transcriptFormatName(options.format));
}

QString helpText()
{
    QStringList models;
    // The model and domain lists in the help are built at call time from the built-in catalog and
    // the domain registry.
    for (const ModelInfo &info : ModelCatalog::builtIn())
        models.append(info.id);
    QStringList domains;
    for (const auto &provider : DomainRegistry::providers())
        domains.append(provider->domainId());
    return QStringLiteral(
               "Usage: quillet transcribe [OPTIONS] FILE...\n"
               "\n"
               "Transcribes WAV, MP3 and FLAC files on this computer, the way the Quillet window does,\n"
               "without opening a window. Nothing is downloaded and nothing is added to the history.\n"
               "\n"
               "Options:\n"
               "  --model ID|PATH       the model to use: %1, or a model file\n"
               "                        (default: the model chosen in Quillet's settings; it must be\n"
               "                        downloaded already)\n"
               "  --language CODE|auto  the spoken language, such as en or de, or auto to detect it\n"
               "                        (default: the language of the settings)\n"
               "  --domain ID           the vocabulary domain: %2\n"
               "                        (default: the domain of the settings)\n"
               "  --format FORMAT       txt (plain text, the default), json (text, language, duration,\n"
               "                        chunk count and timed segments), srt or vtt (subtitles)\n"
               "  --output PATH         write the transcript to PATH instead of standard output; with\n"
               "                        several files, PATH is a folder that gets one <name>.<format>\n"
               "                        per file\n"
               "  -h, --help            show this help\n"
               "\n"
               "Progress and errors go to standard error.\n"
               "Exit status: 0 when every file was transcribed, 1 when a file failed, 2 for a usage error.\n")
        .arg(models.join(QStringLiteral(", ")), domains.join(QStringLiteral(", ")));
}

} // namespace TranscribeCommandLine
