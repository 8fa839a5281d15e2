#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// Folders and files that hold what the user said: recordings, transcripts,
// the history, the settings with the dictionary, the models, the log. What
// Quillet creates for them is readable by the user alone, whatever the umask:
// folders 0700, files 0600. What already exists keeps its mode (the user may
// have shared a folder on purpose); a folder that others can read is named
// once per run in the log.
namespace PrivateFiles {

constexpr QFileDevice::Permissions folderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions filePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Creates `folder` and its missing parents, each 0700. False when one cannot
// be made, with `error` naming it and why.
bool makeFolder(const QString &folder, QString *error = nullptr);

// As makeFolder, but leaves the report of folders others can read to the
// caller (the log itself, before it can write): those not reported yet in
// this run are added to `exposed` and count as reported.
bool makeFolderQuietly(const QString &folder, QStringList &exposed, QString *error = nullptr);

// Writes the warning for each folder makeFolderQuietly found open to others.
void reportExposedFolders(const QStringList &exposed);

// Opens `file` in `mode`; a file this creates is 0600.
bool open(QFile &file, QIODevice::OpenMode mode);

// Creates an empty 0600 file at `path` when nothing is there, for files that
// another library writes later and whose mode it keeps (settings, SQLite).
// True when a file is there afterwards.
bool createFile(const QString &path);

// The folders whose contents are all Quillet's: `~/Quillet`, the support
// folder, the settings folder. A folder inside one of them is checked up to
// it; any other folder (a recording folder chosen in the settings) alone.
QStringList privateRoots();

} // namespace PrivateFiles
