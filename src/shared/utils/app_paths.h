#pragma once

#include <QString>

// Folders derived from the environment. Read on every call, so tests (and a
// user who moves XDG_DATA_HOME) get what the environment says now.
namespace AppPaths {

// The per-application support folder: "$XDG_DATA_HOME/Quillet", by default
// "~/.local/share/Quillet". Not created here.
QString applicationSupportDirectory();

} // namespace AppPaths
