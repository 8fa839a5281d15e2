/*
 * Holds the file browser's selected path, and the list pane's width, which is read from QSettings
 * when built and written back on each change.
 */
#include "file_browser_notifier.h"

#include "shared/utils/app_logger.h"

#include <cmath>

void FileBrowserNotifier::selectFile(std::optional<QString> path)
{
    // The same path, or none while nothing is selected, returns before logging or publishing.
    if (path == state().selectedFilePath)
        return;
    AppLogger::info(QStringLiteral("Selected file: ") + path.value_or(QStringLiteral("none")));
    setState(FileBrowserState{std::move(path)});
}

namespace {

std::optional<double> storedWidth(const QSettings &preferences)
{
    bool ok = false;
    const double width = preferences.value(QLatin1String(ColumnWidthsNotifier::preferencesKey)).toDouble(&ok);
    // A missing, non-numeric, infinite, NaN, zero or negative value all read as no stored width.
    if (!ok || !std::isfinite(width) || width <= 0)
        return std::nullopt;
    return width;
}

} // namespace

ColumnWidthsNotifier::ColumnWidthsNotifier(std::shared_ptr<QSettings> preferences)
    : StateNotifier<ColumnWidths>(ColumnWidths{storedWidth(*preferences)})
    , m_preferences(std::move(preferences))
{}

void ColumnWidthsNotifier::setListWidth(double width)
{
    setState(ColumnWidths{width});
    m_preferences->setValue(QLatin1String(preferencesKey), width);
}
