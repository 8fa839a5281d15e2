#include "autostart_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace AutostartEntry {

namespace {

// The Exec key's quoting: a path with anything but plain characters goes in
// double quotes with " ` $ \ escaped; "%" starts a field code and is doubled.
// The key's value is then a string, whose own escape doubles the backslashes.
QString execArgument(const QString &program)
{
    static const QString plain =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._+-");
    QString quoted = program;
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    const bool needsQuotes =
        std::any_of(program.cbegin(), program.cend(), [](QChar c) { return !plain.contains(c); });
    if (!needsQuotes)
        return quoted;
    QString escaped;
    for (const QChar c : quoted) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped = QLatin1Char('"') + escaped + QLatin1Char('"');
    return escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

QString configHome()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and falls back to ~/.config, as XDG base directories require.
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}

} // namespace

QString path()
{
    return configHome() + QStringLiteral("/autostart/quillet.desktop");
}

bool isEnabled()
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A desktop may switch an entry off by hiding it instead of removing it.
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed == "Hidden=true" || trimmed == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

QString contents(const QString &program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quillet\n"
                          "Comment=Offline dictation\n"
                          "Exec=%1\n"
                          "Icon=quillet\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(program));
}

std::optional<QString> setEnabled(bool enabled, const QString &program)
{
    const QString file = path();
    if (!enabled) {
        if (QFile::exists(file) && !QFile::remove(file))
            return QStringLiteral("Cannot remove %1").arg(file);
        return std::nullopt;
    }
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return QStringLiteral("Cannot create the folder %1").arg(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(contents(program).toUtf8()) < 0 || !out.commit())
        return QStringLiteral("Cannot write %1: %2").arg(file, out.errorString());
    return std::nullopt;
}

} // namespace AutostartEntry
