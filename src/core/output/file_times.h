#pragma once

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

// When a file was made, as its listing shows it. The file system's birth time
// where it keeps one; otherwise the earlier of the status change and the
// modification: a rename changes the first and not the second, so a renamed
// transcript keeps its place and its date.
inline QDateTime fileCreationTime(const QFileInfo &file)
{
    const QDateTime born = file.birthTime();
    if (born.isValid())
        return born;
    return std::min(file.metadataChangeTime(), file.lastModified());
}
