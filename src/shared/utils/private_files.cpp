/*
 * Creates folders and files with owner-only modes and reports existing folders that group or
 * others can access. makeFolderQuietly creates each missing level from the outermost down. Then,
 * under a mutex, it inspects the target and, inside one of privateRoots, its parents up to that
 * root, skipping folders it just created or already reported in this run. makeFolder pairs it with
 * reportExposedFolders. open and createFile apply the file mode only to files they create
 * themselves.
 */
#include "private_files.h"

#include "app_logger.h"
#include "app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace PrivateFiles {

namespace {

constexpr mode_t privateFolderMode = S_IRWXU;
constexpr mode_t privateFileMode = S_IRUSR | S_IWUSR;

// Guards reported(), which makeFolderQuietly reads and fills from any thread.
QMutex &reportedMutex()
{
    static QMutex mutex;
    return mutex;
}

// Folders already named in the log in this run.
QSet<QString> &reported()
{
    static QSet<QString> folders;
    return folders;
}

bool isInside(const QString &path, const QString &root)
{
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// The folder itself and, inside one of Quillet's own folders, its parents up
// to that folder.
QStringList foldersToCheck(const QString &folder)
{
    QString root;
    // The longest matching root wins. For example, ~/Quillet/models/base is checked along with
    // models and ~/Quillet.
    for (const QString &candidate : privateRoots()) {
        if (isInside(folder, candidate) && candidate.size() > root.size())
            root = candidate;
    }
    QStringList folders{folder};
    if (root.isEmpty())
        return folders;
    // Each step moves to the parent until the root itself has been added; when the folder is the
    // root, the loop never runs.
    for (QString path = folder; path != root;) {
        path = QFileInfo(path).path();
        folders.append(path);
    }
    return folders;
}

QString describeErrno(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

QStringList privateRoots()
{
    QStringList roots;
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        roots.append(QDir::cleanPath(home + QStringLiteral("/Quillet")));
    roots.append(QDir::cleanPath(AppPaths::applicationSupportDirectory()));
    roots.append(QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                 QStringLiteral("/Quillet")));
    return roots;
}

bool makeFolderQuietly(const QString &folder, QStringList &exposed, QString *error)
{
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList missing;
    // Walks up to the first existing path, prepending as it goes, so creation below runs outermost
    // first. The parent check stops the walk at the filesystem root.
    for (QString path = target; !QFileInfo::exists(path);) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    QSet<QString> created;
    for (const QString &path : std::as_const(missing)) {
        const QByteArray name = QFile::encodeName(path);
        if (::mkdir(name.constData(), privateFolderMode) != 0) {
            if (errno == EEXIST)
                continue; // made by someone else meanwhile: theirs, mode and all
            if (error)
                *error = path + QStringLiteral(": ") + describeErrno(errno);
            return false;
        }
        // The umask may have taken bits away; the owner needs all three.
        ::chmod(name.constData(), privateFolderMode);
        created.insert(path);
    }
    // A file already at the target, including one made by someone else meanwhile, fails here with
    // the ENOTDIR text.
    if (!QFileInfo(target).isDir()) {
        if (error)
            *error = target + QStringLiteral(": ") + describeErrno(ENOTDIR);
        return false;
    }

    QMutexLocker lock(&reportedMutex());
    for (const QString &path : foldersToCheck(target)) {
        struct stat status {};
        if (created.contains(path) || reported().contains(path) ||
            ::stat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        // Any group or other bit counts. The folder is marked reported before it is returned, so
        // later calls skip it.
        if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
            reported().insert(path);
            exposed.append(path);
        }
    }
    return true;
}

void reportExposedFolders(const QStringList &exposed)
{
    for (const QString &path : exposed) {
        struct stat status {};
        ::stat(QFile::encodeName(path).constData(), &status);
        // The mode is shown in octal with a leading zero, for example 0755.
        AppLogger::warning(
            QStringLiteral("Folder %1 is readable by other users (mode %2); Quillet leaves its permissions "
                           "as they are. \"chmod 700\" on it keeps it to you alone.")
                .arg(path, QStringLiteral("0") + QString::number(status.st_mode & 07777, 8)));
    }
}

bool makeFolder(const QString &folder, QString *error)
{
    QStringList exposed;
    const bool made = makeFolderQuietly(folder, exposed, error);
    reportExposedFolders(exposed);
    return made;
}

bool open(QFile &file, QIODevice::OpenMode mode)
{
    const QFileInfo before(file.fileName());
    // A dangling symlink counts as existing, so this call never changes the mode of whatever it
    // points to.
    const bool existed = before.exists() || before.isSymLink();
    if (!file.open(mode, filePermissions))
        return false;
    if (!existed && file.handle() >= 0)
        ::fchmod(file.handle(), privateFileMode);
    return true;
}

bool createFile(const QString &path)
{
    QFile file(path);
    // Anything already there, including a dangling link, is left alone; the result only says
    // whether a real file exists.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return QFileInfo::exists(path);
    // NewOnly fails if another process created the file meanwhile, and that still counts as
    // success when the file is there.
    if (!open(file, QIODevice::WriteOnly | QIODevice::NewOnly))
        return QFileInfo::exists(path);
    file.close();
    return true;
}

} // namespace PrivateFiles
