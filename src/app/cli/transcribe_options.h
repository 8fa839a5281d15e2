#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

enum class TranscriptFormat { txt, json, srt, vtt };

// "txt", "json", "srt", "vtt": also the extension of a written transcript.
QString transcriptFormatName(TranscriptFormat format);

// What `quillet transcribe` was asked to do.
struct TranscribeOptions {
    std::optional<QString> model;    // a catalog id or a model file; none: the settings' model
    std::optional<QString> language; // a language code or "auto"; none: the settings' language
    std::optional<QString> domain;   // a domain id; none: the settings' domain
    TranscriptFormat format = TranscriptFormat::txt;
    std::optional<QString> output; // a file, or a folder for one transcript per input
    QStringList files;
    bool help = false;

    bool operator==(const TranscribeOptions &) const = default;
};

// A command line that cannot be run as given (exit status 2).
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

namespace TranscribeCommandLine {

// Parses the arguments after "transcribe". Checks what can be checked
// without the model or the audio: known options, one value each, the format,
// the language code, the domain id (the built-in domains must be registered),
// at least one file, and where the transcripts would go. Throws UsageError.
TranscribeOptions parse(const QStringList &arguments);

// Where the transcript of `input` goes: none for standard output. A folder
// output takes "<input's base name>.<format>"; a file output is the file.
std::optional<QString> outputPathFor(const TranscribeOptions &options, const QString &input);

// The text of `quillet transcribe --help`.
QString helpText();

} // namespace TranscribeCommandLine
