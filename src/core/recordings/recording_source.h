#pragma once

#include <QString>

// The recording a transcript's "Source:" line names. That line is file
// content anyone can write, so it must stay a plain file name of a regular
// file directly inside the recordings folder: no folder part, no "." or "..",
// and no link that leads out of the folder.
namespace RecordingSource {

struct Resolution {
    enum class Outcome { found, missing, refused };
    Outcome outcome = Outcome::refused;
    // The recording's absolute path when found.
    QString path;
};

// `missing`: a plain name with nothing at it. `refused`: not a plain name, not
// a regular file, or a link leading out of the folder.
Resolution resolve(const QString &recordingsFolder, const QString &sourceName);

} // namespace RecordingSource
