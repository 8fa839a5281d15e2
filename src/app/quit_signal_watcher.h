#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT (logout, `systemctl --user stop`, `kill`, Ctrl+C)
// into a signal on the UI thread, so that they quit the way the tray's Quit
// does instead of ending the process mid-dictation. The handler only writes
// a byte to a pipe; everything else happens in the event loop. A second
// signal while the first is being handled ends the process at once.
class QuitSignalWatcher : public QObject {
    Q_OBJECT

public:
    explicit QuitSignalWatcher(QObject *parent = nullptr);
    ~QuitSignalWatcher() override;

signals:
    void quitRequested();

private:
    void _onSignal();

    QSocketNotifier *m_notifier = nullptr;
    bool m_requested = false;
};
