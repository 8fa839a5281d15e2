/*
 * Keeps one process-wide registry of secondary windows. createWindow hands out the next id, runs
 * the installed entry with it, and then checks that the entry called registerWindow for that id. A
 * registered window drops out of the list once it is hidden or destroyed, and every actual change
 * to the list emits windowsChanged.
 */
#include "multi_window.h"

#include "shared/utils/app_exception.h"

MultiWindow &MultiWindow::instance()
{
    static MultiWindow facility;
    return facility;
}

void MultiWindow::setEntry(Entry entry)
{
    m_entry = std::move(entry);
}

QCoro::Task<int> MultiWindow::createWindow(QString argument)
{
    if (!m_entry)
        throw AppException(QStringLiteral("No secondary-window entry"));
    // Pre-increment makes the first id 1. Ids only grow, so a closed window's id is not handed out
    // again.
    const int id = ++m_lastId;
    const QStringList arguments{QStringLiteral("multi_window"), QString::number(id), argument};
    co_await m_entry(arguments);
    // The entry must have registered the window by the time its task finishes; otherwise this
    // lookup finds nothing and creation fails.
    if (!window(id))
        throw AppException(QStringLiteral("The window \"%1\" could not be created").arg(argument));
    co_return id;
}

void MultiWindow::registerWindow(int id, const QString &argument, QQuickWindow *window)
{
    m_windows.append({id, argument, window});
    // Hiding counts as closing: the record is dropped as soon as the window becomes invisible, not
    // only when it is destroyed.
    connect(window, &QWindow::visibleChanged, this, [this, id](bool visible) {
        if (!visible)
            _remove(id);
    });
    connect(window, &QObject::destroyed, this, [this, id] { _remove(id); });
    emit windowsChanged();
}

void MultiWindow::_remove(int id)
{
    const auto removed = m_windows.removeIf([id](const Record &record) { return record.id == id; });
    if (removed > 0)
        emit windowsChanged();
}

bool MultiWindow::show(int id)
{
    QQuickWindow *target = window(id);
    if (!target)
        return false;
    target->show();
    target->raise();
    target->requestActivate();
    return true;
}

QList<MultiWindow::WindowInfo> MultiWindow::windows() const
{
    QList<WindowInfo> list;
    for (const Record &record : m_windows) {
        // A record whose QPointer has already gone null is skipped, so a destroyed window is never
        // reported even before its removal has run.
        if (record.window)
            list.append({record.id, record.argument});
    }
    return list;
}

QQuickWindow *MultiWindow::window(int id) const
{
    for (const Record &record : m_windows) {
        if (record.id == id)
            return record.window;
    }
    return nullptr;
}
