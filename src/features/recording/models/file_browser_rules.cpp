/*
 * Formats dates and sizes for the file browser, sizes its list pane and checks rename input.
 */
#include "file_browser_rules.h"

#include <QLocale>

#include <algorithm>

namespace FileBrowserRules {

QString formatCreated(const QDateTime &time)
{
    // The C locale keeps digits and separators the same whatever the user's locale.
    return QLocale::c().toString(time, QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString formatSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral("B");
    // Kilobytes have no decimals, so 3000 bytes give "3KB"; from 1048576 bytes on, megabytes with
    // one decimal, so 3565158 bytes give "3.4MB".
    if (bytes < 1024 * 1024)
        return QString::number(double(bytes) / 1024.0, 'f', 0) + QStringLiteral("KB");
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral("MB");
}

double listPaneWidth(std::optional<double> stored, double browserWidth)
{
    const double wanted = stored.value_or(browserWidth / 3.0);
    const double most = browserWidth * maximumListShare;
    // Floor first, ceiling last, so the ceiling wins: in a 300-pixel browser the floor is 250 but
    // 60 % is 180, giving 180; with nothing stored in 900 pixels, 300.
    return std::min(std::max(wanted, minimumListWidth), most);
}

double draggedListPaneWidth(double current, double delta, double browserWidth)
{
    // A dragged width is clamped like a stored one: 400 moved by -200 in 900 pixels gives 250.
    return listPaneWidth(current + delta, browserWidth);
}

std::optional<QString> renameInputError(const QString &typed)
{
    // Surrounding spaces are dropped first, so a name of only spaces counts as empty.
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Please enter a file name");
    // Any one of these characters rejects the whole name.
    static const QString refused = QStringLiteral("<>:\"/\\|?*");
    for (const QChar c : name) {
        if (refused.contains(c))
            return QStringLiteral("Invalid characters in file name");
    }
    return std::nullopt;
}

} // namespace FileBrowserRules
