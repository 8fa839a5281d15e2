#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <functional>

// The application's second top-level windows. Creating one runs the
// secondary-window entry in this process with the arguments "multi_window",
// the new window's id and its argument string; the entry registers the
// window it made.
class MultiWindow : public QObject {
    Q_OBJECT

public:
    struct WindowInfo {
        int id;
        QString argument;
    };
    using Entry = std::function<QCoro::Task<>(QStringList arguments)>;

    static MultiWindow &instance();

    void setEntry(Entry entry);

    // Runs the entry for a new window and returns its id. Throws when there is
    // no entry or the entry made no window.
    QCoro::Task<int> createWindow(QString argument);

    // Called by the entry once its window exists; the window leaves the list
    // when it is closed or destroyed.
    void registerWindow(int id, const QString &argument, QQuickWindow *window);

    // Brings the window to the front; false when it is gone.
    bool show(int id);
    QList<WindowInfo> windows() const;
    QQuickWindow *window(int id) const;

signals:
    void windowsChanged();

private:
    struct Record {
        int id;
        QString argument;
        QPointer<QQuickWindow> window;
    };
    void _remove(int id);

    Entry m_entry;
    QList<Record> m_windows;
    int m_lastId = 0;
};
