#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The file browser's small rules, kept apart from the widgets that show them.
namespace FileBrowserRules {

inline constexpr double minimumListWidth = 250.0;
inline constexpr double maximumListShare = 0.6;

// "YYYY-MM-DD HH:MM".
QString formatCreated(const QDateTime &time);
// "512B", "12KB", "3.4MB".
QString formatSize(qint64 bytes);

// The list pane's width in a browser `browserWidth` wide: the stored width,
// else a third of the browser, kept between 250 pixels and 60 % of the
// browser. Where 60 % is less than 250 pixels, 60 % wins, so that the
// preview keeps its share.
double listPaneWidth(std::optional<double> stored, double browserWidth);
// The width after dragging the divider by `delta` pixels.
double draggedListPaneWidth(double current, double delta, double browserWidth);

// Why a name typed into the rename dialog cannot be used ("Please enter a
// file name", "Invalid characters in file name"), or none.
std::optional<QString> renameInputError(const QString &typed);

} // namespace FileBrowserRules
