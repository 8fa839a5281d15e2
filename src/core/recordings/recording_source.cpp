/*
 * Checks the name taken from a transcript's Source line and returns the recording's path only when
 * the name is a bare file name. Its final target must also be a regular file directly in the
 * recordings folder.
 */
#include "recording_source.h"

#include <QDir>
#include <QFileInfo>

namespace RecordingSource {

namespace {

bool isPlainName(const QString &name)
{
    // Both kinds of separator and NUL are rejected, so the name can never reach outside the folder
    // or be cut short.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(u'\0'));
}

} // namespace

Resolution resolve(const QString &recordingsFolder, const QString &sourceName)
{
    using Outcome = Resolution::Outcome;
    if (!isPlainName(sourceName))
        return {Outcome::refused, {}};
    // The canonical form is empty when the folder does not exist. It also resolves links in the
    // folder's own path, so the comparison with the target's folder below still matches.
    const QString folder = QFileInfo(recordingsFolder).canonicalFilePath();
    if (folder.isEmpty())
        return {Outcome::missing, {}};
    const QFileInfo entry(QDir(recordingsFolder).filePath(sourceName));
    // A dangling link exists only as a link. It is let through here, and because its canonical
    // path is empty it then fails the test below and is refused.
    if (!entry.exists() && !entry.isSymLink())
        return {Outcome::missing, {}};
    // A link counts only when where it finally leads is itself a regular
    // file directly in the folder.
    const QFileInfo target(entry.canonicalFilePath());
    if (!entry.isFile() || target.absolutePath() != folder || !target.isFile())
        return {Outcome::refused, {}};
    // The path is returned inside the folder, not where a link leads.
    return {Outcome::found, entry.absoluteFilePath()};
}

} // namespace RecordingSource
