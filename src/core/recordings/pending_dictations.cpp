/*
 * Keeps the list of recordings still waiting for their text in a file, one absolute path per line.
 * Each call reads the file afresh, and a change rewrites it whole, so the object caches nothing
 * and two instances on the same path see each other's changes. _read drops blank, relative and
 * repeated lines. _write removes the file once the list is empty and otherwise replaces it
 * atomically, readable by the owner only.
 */
#include "pending_dictations.h"

#include "shared/utils/app_logger.h"
#include "shared/utils/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

PendingDictations::PendingDictations(QString listPath)
    : m_listPath(std::move(listPath))
{}

QString PendingDictations::defaultPath()
{
    const QString home = qEnvironmentVariable("HOME");
    // Without HOME the path is empty: _read then finds nothing and _write refuses, so add and
    // remove report failure.
    if (home.isEmpty())
        return QString();
    return QDir(home).filePath(QStringLiteral("Quillet/.pending-dictations"));
}

bool PendingDictations::add(const QString &recordingPath)
{
    QStringList paths = _read();
    // Made absolute so that a relative and an absolute spelling of the same recording match the
    // stored entry.
    const QString path = QFileInfo(recordingPath).absoluteFilePath();
    if (paths.contains(path))
        return true;
    paths.append(path);
    return _write(paths);
}

bool PendingDictations::remove(const QString &recordingPath)
{
    QStringList paths = _read();
    // removeAll returns how many entries it dropped; 0 means the path was not listed, which counts
    // as success with nothing written.
    if (paths.removeAll(QFileInfo(recordingPath).absoluteFilePath()) == 0)
        return true;
    return _write(paths);
}

QStringList PendingDictations::recordings() const
{
    QStringList existing;
    for (const QString &path : _read()) {
        if (QFileInfo(path).isFile())
            existing.append(path);
    }
    return existing;
}

void PendingDictations::forgetMissing()
{
    const QStringList paths = _read();
    const QStringList existing = recordings();
    // recordings() reads the file again and keeps a subset of it in the same order, so a
    // difference in size is enough to show that something went missing.
    if (existing.size() != paths.size())
        _write(existing);
}

QStringList PendingDictations::_read() const
{
    QFile file(m_listPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString path = QString::fromUtf8(line).trimmed();
        // Only absolute paths: a stray line must not name a file relative to
        // wherever the program happens to run.
        if (!path.isEmpty() && QDir::isAbsolutePath(path) && !paths.contains(path))
            paths.append(path);
    }
    return paths;
}

bool PendingDictations::_write(const QStringList &paths) const
{
    if (m_listPath.isEmpty())
        return false;
    if (paths.isEmpty()) {
        // A list file that does not exist already stands for an empty list.
        if (!QFile::exists(m_listPath) || QFile::remove(m_listPath))
            return true;
        AppLogger::warning(QStringLiteral("Could not remove the list of unfinished dictations: ") +
                           m_listPath);
        return false;
    }
    // The list's folder must exist before the save file can be opened in it.
    if (!PrivateFiles::makeFolder(QFileInfo(m_listPath).absolutePath()))
        return false;
    QSaveFile file(m_listPath);
    // Replaced whole, never half written: a cut-off list would lose entries.
    if (!file.open(QIODevice::WriteOnly)) {
        AppLogger::warning(QStringLiteral("Could not write the list of unfinished dictations: ") +
                           file.errorString());
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Ends with a line break; _read ignores the empty last piece that this leaves after the split.
    file.write(paths.join(QLatin1Char('\n')).toUtf8() + '\n');
    if (!file.commit()) {
        AppLogger::warning(QStringLiteral("Could not write the list of unfinished dictations: ") +
                           file.errorString());
        return false;
    }
    return true;
}
