/*
 * Starts the opener program detached with an absolute path. Reveals files through the optional
 * file-manager service and opens the containing folder when the service is absent, declines, or
 * fails.
 */
#include "desktop_opener.h"

#include <QFileInfo>
#include <QProcess>

DesktopOpener::DesktopOpener(QString program, bool useFileManagerService)
    : m_program(std::move(program))
{
    // emplace() default-constructs the service. With false, reveal() goes straight to opening the
    // folder.
    if (useFileManagerService)
        m_fileManager.emplace();
}

DesktopOpener::DesktopOpener(QString program, FileManagerReveal fileManager)
    : m_program(std::move(program))
    , m_fileManager(std::move(fileManager))
{}

bool DesktopOpener::open(const QString &path) const
{
    // Absolute, so the argument never starts with "-" and cannot pass for an option.
    return QProcess::startDetached(m_program, {QFileInfo(path).absoluteFilePath()});
}

QCoro::Task<bool> DesktopOpener::reveal(QString path) const
{
    const QFileInfo info(path);
    if (m_fileManager) {
        QCoro::Task<bool> showing = m_fileManager->showItem(info.absoluteFilePath());
        // A false answer falls through to opening the folder.
        if (co_await showing)
            co_return true;
    }
    // absolutePath() is the file's containing directory, not the file itself.
    co_return open(info.absolutePath());
}
