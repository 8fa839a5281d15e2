#include "transcription_file_display.h"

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
    if (file.path.contains(QLatin1String("/Live/")))
        return QStringLiteral("Live");
    if (file.path.contains(QLatin1String("/Files/")))
        return QStringLiteral("Upload");
    return QStringLiteral("Unknown");
}

} // namespace TranscriptionFileDisplay
