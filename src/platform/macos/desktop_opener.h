#pragma once

#include "platform/macos/file_manager_reveal.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// Hands files to the desktop: the opener program ("xdg-open") starts the
// user's default application; revealing asks the file manager (see
// FileManagerReveal) and opens the file's folder when none answers.
// Programs get an argument list, never a shell line.
class DesktopOpener {
public:
    static constexpr auto defaultProgram = "xdg-open";

    // `program` can be replaced, and the file manager left out, so that tests
    // see the arguments without a desktop application starting.
    explicit DesktopOpener(QString program = QString::fromLatin1(defaultProgram),
                           bool useFileManagerService = true);
    DesktopOpener(QString program, FileManagerReveal fileManager);

    const QString &program() const { return m_program; }

    // Starts the opener with the absolute path as its only argument; false
    // when it could not be started.
    bool open(const QString &path) const;
    // Shows the file selected in the file manager, or opens its folder.
    QCoro::Task<bool> reveal(QString path) const;

private:
    QString m_program;
    std::optional<FileManagerReveal> m_fileManager;
};
