#pragma once

#include <QString>

// Hands files to the desktop: the opener program ("xdg-open") starts the
// user's default application; revealing asks the file manager over the
// freedesktop FileManager1 D-Bus service and falls back to opening the folder.
// Programs get an argument list, never a shell line.
class DesktopOpener {
public:
    static constexpr auto defaultProgram = "xdg-open";

    // `program` and the D-Bus use can be replaced, so tests see the arguments
    // without a desktop application starting.
    explicit DesktopOpener(QString program = QString::fromLatin1(defaultProgram),
                           bool useFileManagerService = true);

    const QString &program() const { return m_program; }

    // Starts the opener with the absolute path as its only argument; false
    // when it could not be started.
    bool open(const QString &path) const;
    // Asks the file manager to show the file selected; without one on the
    // session bus, opens the file's folder.
    bool reveal(const QString &path) const;

private:
    bool _showInFileManager(const QString &absolutePath) const;

    QString m_program;
    bool m_useFileManagerService;
};
