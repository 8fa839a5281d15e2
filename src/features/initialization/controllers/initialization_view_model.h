#pragma once

#include "features/initialization/models/initialization_state.h"
#include "shared/registry/registry.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

// The start-up sequence as the main window shows it, or a model switch as
// the model page's dialog shows it.
class InitializationViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application for its window")
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString step READ step NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(Screen screen READ screen NOTIFY changed)
    // While downloading: "48 MB of 148 MB · 2.1 MB/s · 50 s left", or the
    // countdown to the next attempt.
    Q_PROPERTY(QString downloadDetail READ downloadDetail NOTIFY changed)
    // What a download needs, with the model's size from the catalog.
    Q_PROPERTY(QString downloadHint READ downloadHint NOTIFY changed)

public:
    // InitializationStatus, as QML compares it.
    enum class Status { Idle, CheckingModel, DownloadingModel, VerifyingModel, LoadingModel, Ready, Error };
    Q_ENUM(Status)
    // The home screen when idle or ready.
    enum class Screen { HomeScreen, InitializingScreen, ErrorScreen };
    Q_ENUM(Screen)

    enum class Source { startUp, modelSwitch };

    // Shows the idle state until start().
    explicit InitializationViewModel(Registry &registry, QObject *parent = nullptr,
                                     Source source = Source::startUp);

    // Builds the notifier; the start-up one starts the sequence by itself in
    // the main window.
    void start();

    Status status() const;
    QString step() const { return m_state.step.value_or(QString()); }
    double progress() const { return m_state.downloadProgress; }
    QString errorMessage() const { return m_state.errorMessage.value_or(QStringLiteral("Unknown error")); }
    Screen screen() const;
    QString downloadDetail() const { return m_state.downloadDetail.value_or(QString()); }
    QString downloadHint() const { return m_downloadHint; }

    Q_INVOKABLE void retry();

signals:
    void changed();

protected:
    // Shows a state of the sequence.
    void show(const InitializationState &state);

private:
    QString _downloadHint() const;

    Registry &m_registry;
    Source m_source;
    InitializationState m_state;
    QString m_downloadHint;
    ListenerHandle m_subscription;
};
