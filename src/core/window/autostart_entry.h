#pragma once

#include <QString>

#include <optional>

// "Start at login" on Linux desktops: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/quillet.desktop (~/.config when unset), that
// starts this program when the user logs in. The entry is the truth: it is
// on exactly when the file is there and not hidden.
namespace AutostartEntry {

QString path();
bool isEnabled();
// Writes the entry for `program` (an absolute path) or removes it; the reason
// when that failed.
std::optional<QString> setEnabled(bool enabled, const QString &program);
// The entry's text for `program`, its path quoted as desktop entries require.
QString contents(const QString &program);

} // namespace AutostartEntry
