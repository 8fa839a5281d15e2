#pragma once

#include <QIcon>
#include <QString>

// The tray icon, drawn in code: a microphone on a round badge whose colour
// tells the status ("idle", "recording", "processing", "error"; anything else
// draws as idle).
namespace TrayIconImage {

QIcon forStatus(const QString &status);

} // namespace TrayIconImage
