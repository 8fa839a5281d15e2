#pragma once

#include "shared/registry/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

// The restart-required dialog's state: shown when the paste permission was
// granted while the application runs (pasting starts working only after a
// restart). "Later" acknowledges; "Quit & Reopen" asks the host to relaunch.
class RestartPromptViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application for its window")
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(bool restarting READ restarting NOTIFY restartingChanged)

public:
    static inline const QString restartFailedNotice =
        QStringLiteral("Could not restart automatically. Please quit and reopen the app manually.");

    explicit RestartPromptViewModel(Registry &registry, QObject *parent = nullptr);

    bool visible() const { return m_visible; }
    bool restarting() const { return m_restarting; }

    // Starts the permission poll with show() as its newly-granted callback.
    void startWatching();
    void show();

    Q_INVOKABLE void later();
    Q_INVOKABLE void quitAndReopen();

signals:
    void visibleChanged();
    void restartingChanged();
    // An orange transient notice, shown for `seconds`.
    void notice(const QString &message, int seconds);

private:
    QCoro::Task<> _restart();
    void _setVisible(bool visible);

    Registry &m_registry;
    bool m_visible = false;
    bool m_restarting = false;
};
