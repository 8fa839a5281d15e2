#pragma once

#include "features/initialization/models/initialization_state.h"
#include "shared/registry/registry.h"

#include <QObject>

// The start-up sequence as the main window shows it.
class InitializationViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString step READ step NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    // "home" (idle or ready), "error", or "initializing".
    Q_PROPERTY(QString screen READ screen NOTIFY changed)

public:
    // Builds the notifier, which starts the sequence by itself in the main window.
    explicit InitializationViewModel(Registry &registry, QObject *parent = nullptr);

    QString status() const { return initializationStatusName(m_state.status); }
    QString step() const { return m_state.step.value_or(QString()); }
    double progress() const { return m_state.downloadProgress; }
    QString errorMessage() const { return m_state.errorMessage.value_or(QStringLiteral("Unknown error")); }
    QString screen() const;

    Q_INVOKABLE void retry();

signals:
    void changed();

private:
    Registry &m_registry;
    InitializationState m_state;
    ListenerHandle m_subscription;
};
