#pragma once

#include "core/update/update_service.h"
#include "features/workflow/models/dictation_latency_store.h"
#include "shared/registry/registry.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <optional>

// The About page of the settings window (version, last update check, the
// check button) and the about dialog of the main window (version, what the
// build really runs on, the measured stop-to-text time, the documents).
class AboutPageViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the window that shows it")
    // "Loading...", the version's display text, or "Unknown".
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    // "Checking...", "Last checked <relative time>", "Never checked for updates".
    Q_PROPERTY(QString lastCheckText READ lastCheckText NOTIFY changed)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    // The settings' appVersion, for the dialog's "Version <appVersion>".
    Q_PROPERTY(QString appVersion READ appVersion NOTIFY changed)
    Q_PROPERTY(QString performanceHeadline READ performanceHeadline NOTIFY changed)
    Q_PROPERTY(QString performanceText READ performanceText NOTIFY changed)
    Q_PROPERTY(QString technologyText READ technologyText NOTIFY changed)

public:
    enum class Document { Licenses, Privacy, Readme };
    Q_ENUM(Document)

    explicit AboutPageViewModel(Registry &registry, QObject *parent = nullptr);
    ~AboutPageViewModel() override;

    QString versionText() const;
    QString lastCheckText() const;
    bool canCheck() const;
    bool checking() const { return m_checking; }
    QString appVersion() const;
    QString performanceHeadline() const;
    QString performanceText() const;
    QString technologyText() const;

    // The page's "Check": asks the host, then reads the last-check date again.
    Q_INVOKABLE void checkForUpdates();
    // The tray's "Check for Updates": when the host starts no check, says
    // how this install is updated instead (updateNotice).
    Q_INVOKABLE void checkForUpdatesFromMenu();
    // The tray's "About": the window that shows the dialog opens it.
    Q_INVOKABLE void requestDialog();
    // Reads the stop-to-text times again (the dialog does when it opens).
    Q_INVOKABLE void refresh();

    Q_INVOKABLE QString documentTitle(Document document) const;
    // The document's Markdown text, shipped with the application.
    Q_INVOKABLE QString documentText(Document document) const;

    // "just now", "<n> minute(s) ago", "<n> hour(s) ago", "<n> day(s) ago",
    // "<n> week(s) ago"; a time in the future is "just now".
    static QString relativeTime(const QDateTime &then, const QDateTime &now);
    // "640 ms", "1.3 s".
    static QString formatDuration(qint64 milliseconds);
    // The part of a Markdown text under the first heading that names
    // privacy, down to the next heading of the same or a higher level; the
    // whole text when there is no such heading.
    static QString privacySection(const QString &markdown);

signals:
    void changed();
    void dialogRequested();
    void updateNotice(const QString &title, const QString &message);

private:
    QCoro::Task<> _check();
    QCoro::Task<> _checkFromMenu();
    QCoro::Task<> _readComputeDevice();
    // The update entries are asked only once something shows them: the main
    // window's dialog never does.
    void _watchUpdates() const;

    Registry &m_registry;
    std::shared_ptr<DictationLatencyStore> m_latencies;
    QList<qint64> m_latencyValues;
    bool m_checking = false;
    // Filled once the compute device is known; an error text otherwise.
    std::optional<QString> m_device;
    std::optional<QString> m_deviceError;
    mutable ListenerHandle m_versionListener;
    mutable ListenerHandle m_lastCheckListener;
    mutable ListenerHandle m_canCheckListener;
    mutable bool m_watchingUpdates = false;
    mutable bool m_deviceAsked = false;
    ListenerHandle m_settingsListener;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
