/*
 * Maps transcript source kinds to their folder names and header labels through one table, formats
 * a listed file, and reads a transcript's header for its "Source: " line.
 */
#include "transcription_file.h"

#include <QStringList>

namespace {

struct SourceKind {
    TranscriptionFileSource source;
    const char *folder;
    const char *typeLabel;
};

constexpr SourceKind sourceKinds[] = {
    {TranscriptionFileSource::liveRecording, "Live", "Live Recording"},
    {TranscriptionFileSource::fileUpload, "Files", "File Upload"},
};

// A value missing from the table falls back to the first entry, the live kind.
const SourceKind &kindOf(TranscriptionFileSource source)
{
    for (const SourceKind &kind : sourceKinds) {
        if (kind.source == source)
            return kind;
    }
    return sourceKinds[0];
}

} // namespace

QString transcriptionFolderName(TranscriptionFileSource source)
{
    return QString::fromLatin1(kindOf(source).folder);
}

QString transcriptionTypeLabel(TranscriptionFileSource source)
{
    return QString::fromLatin1(kindOf(source).typeLabel);
}

QString TranscriptionFile::toString() const
{
    return QStringLiteral("TranscriptionFile(%1, %2)").arg(name, created.toString(Qt::ISODateWithMs));
}

TranscriptionMetadata TranscriptionMetadata::fromContent(const QString &content)
{
    static const QString sourcePrefix = QStringLiteral("Source: ");
    TranscriptionMetadata metadata;
    const QStringList lines = content.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // The header ends at the first line starting with "---"; a "Source: " line after it is
        // body text and is ignored.
        if (line.startsWith(QLatin1String("---")))
            break;
        // The prefix match is case-sensitive and needs the space; a later "Source: " line in the
        // header replaces an earlier one, and trimmed drops a trailing "\r" left by the split on
        // "\n".
        if (line.startsWith(sourcePrefix))
            metadata.sourceName = line.mid(sourcePrefix.size()).trimmed();
    }
    return metadata;
}
