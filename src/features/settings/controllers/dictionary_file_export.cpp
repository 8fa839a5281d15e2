/*
 * Drives a save-as dialog for the dictionary export. start resets the folder and name, and
 * chooseFolder and setFileName change the target. save then writes, records an error, or parks the
 * path in m_replacing until replace or keepExisting answers. Each change to the target clears the
 * error and any pending question, so a question never outlives the target it asked about. A
 * successful write remembers its folder for the next start.
 */
#include "dictionary_file_export.h"

#include "shared/utils/app_exception.h"
#include "shared/utils/app_logger.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

DictionaryFileExport::DictionaryFileExport(Content content, QObject *parent)
    : QObject(parent)
    , m_content(std::move(content))
    , m_fileName(QLatin1String(defaultFileName))
{}

QString DictionaryFileExport::defaultFolder()
{
    // An empty or non-folder Documents location falls back to the home folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return QDir::cleanPath(documents);
    return QDir::homePath();
}

QString DictionaryFileExport::targetPath(const QString &folder, const QString &fileName)
{
    QString name = fileName.trimmed();
    if (name.isEmpty())
        throw AppException(QStringLiteral("Please enter a file name"));
    // The folder is chosen on its own; a name that walks elsewhere would
    // write where the dialog does not say.
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(u'\0')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        throw AppException(QStringLiteral("\"%1\" is not a file name").arg(name));
    // Only a missing suffix adds ".json": "terms" becomes "terms.json", while "terms.txt" stays as
    // typed.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".json");
    return QDir(folder).filePath(name);
}

QString DictionaryFileExport::folderText() const
{
    const QString home = QDir::homePath();
    // The home folder itself shows as "~" and a folder under it as "~/…": home /home/u with folder
    // /home/u/Docs gives "~/Docs". The added slash keeps /home/uv from matching, and a root home
    // is skipped because every path would match it.
    if (m_folder == home)
        return QStringLiteral("~");
    if (home != QLatin1String("/") && m_folder.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + m_folder.mid(home.size());
    return m_folder;
}

void DictionaryFileExport::setFileName(const QString &name)
{
    // Setting the same name changes nothing and keeps any pending question.
    if (name == m_fileName)
        return;
    m_fileName = name;
    _setError(QString());
    _setReplacing(std::nullopt);
    emit targetChanged();
}

QString DictionaryFileExport::replaceQuestion() const
{
    if (!m_replacing)
        return QString();
    const QFileInfo file(*m_replacing);
    return QStringLiteral("\"%1\" already exists in %2. Replace it?").arg(file.fileName(), folderText());
}

void DictionaryFileExport::start()
{
    // The folder of the last successful save, else the default folder.
    m_folder = m_lastFolder.value_or(defaultFolder());
    m_fileName = QLatin1String(defaultFileName);
    _setError(QString());
    _setReplacing(std::nullopt);
    emit targetChanged();
}

void DictionaryFileExport::chooseFolder(const QUrl &folder)
{
    const QString path = folder.toLocalFile();
    if (path.isEmpty())
        return; // nothing chosen
    m_folder = QDir::cleanPath(path);
    _setError(QString());
    _setReplacing(std::nullopt);
    emit targetChanged();
}

void DictionaryFileExport::save()
{
    QString path;
    try {
        // The name rules throw with the message the dialog shows, so a refused name becomes the
        // error and nothing is written.
        path = targetPath(m_folder, m_fileName);
    } catch (const AppException &refused) {
        _setError(refused.message());
        return;
    }
    const QFileInfo existing(path);
    if (existing.isDir()) {
        _setError(QStringLiteral("\"%1\" is a folder").arg(existing.fileName()));
        return;
    }
    // A dangling symlink reports that it does not exist, so isSymLink is checked too; either case
    // waits for replace or keepExisting.
    if (existing.exists() || existing.isSymLink()) {
        _setReplacing(path);
        return;
    }
    _write(path);
}

void DictionaryFileExport::replace()
{
    if (!m_replacing)
        return;
    // The path is copied out first, because clearing the question resets m_replacing.
    const QString path = *m_replacing;
    _setReplacing(std::nullopt);
    _write(path);
}

void DictionaryFileExport::keepExisting()
{
    _setReplacing(std::nullopt);
}

void DictionaryFileExport::_write(const QString &path)
{
    // Written beside the target and renamed over it: a failure leaves any
    // file that was there as it was.
    QSaveFile output(path);
    // The content is produced only here, at write time, so the file holds the dictionary as it is
    // at the moment of saving.
    const QByteArray bytes = m_content();
    // A short write also counts as failure; an uncommitted QSaveFile discards its temporary file,
    // so the target is untouched.
    if (!output.open(QIODevice::WriteOnly) || output.write(bytes) != bytes.size() || !output.commit()) {
        const QString reason = output.errorString();
        AppLogger::warning(QStringLiteral("Dictionary export failed: ") + path, reason);
        _setError(QStringLiteral("Could not save \"%1\": %2").arg(QFileInfo(path).fileName(), reason));
        return;
    }
    AppLogger::info(QStringLiteral("Dictionary exported to: ") + path);
    // Only a successful save moves m_lastFolder, so the next start reopens in this folder.
    m_lastFolder = m_folder;
    _setError(QString());
    emit saved(path);
}

void DictionaryFileExport::_setError(const QString &error)
{
    // Signals fire only on a real change, here and in _setReplacing.
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void DictionaryFileExport::_setReplacing(const std::optional<QString> &path)
{
    if (path == m_replacing)
        return;
    m_replacing = path;
    emit confirmingReplaceChanged();
}
