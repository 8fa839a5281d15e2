#include "transcription_file_display.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace TranscriptionFileDisplay {

QString displayName(const TranscriptionFile &file)
{
    static const QRegularExpression stamp(QStringLiteral("_\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}$"));
    QString name = file.name;
    if (name.endsWith(QLatin1String(".txt")))
        name.chop(4);
    name.remove(stamp);
    return name.isEmpty() ? file.name : name;
}

QString sourceType(const TranscriptionFile &file)
{
    // The listing holds only files directly inside a folder of the
    // transcripts root, so that folder alone tells the kind; a "Live" or
    // "Files" higher up in the path (the user's own folders) says nothing.
    const QString folder = QFileInfo(file.path).dir().dirName();
    if (folder == transcriptionFolderName(TranscriptionFileSource::liveRecording))
        return QStringLiteral("Live");
    if (folder == transcriptionFolderName(TranscriptionFileSource::fileUpload))
        return QStringLiteral("Upload");
    return QStringLiteral("Unknown");
}

} // namespace TranscriptionFileDisplay
