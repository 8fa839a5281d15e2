#pragma once

#include "features/settings/models/settings_menu_item.h"
#include "features/settings/models/settings_state.h"
#include "shared/registry/registry.h"

#include <QObject>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

// The settings window's frame: which page is current (the sidebar and the
// page area follow it), the validation banners and the version line.
class SettingsWindowViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window")
    Q_PROPERTY(Page currentPage READ currentPage WRITE selectPage NOTIFY pageChanged)
    Q_PROPERTY(QString pageKey READ pageKey NOTIFY pageChanged)
    Q_PROPERTY(QStringList errors READ errors NOTIFY validationChanged)
    Q_PROPERTY(QStringList warnings READ warnings NOTIFY validationChanged)
    Q_PROPERTY(QString appVersion READ appVersion NOTIFY validationChanged)

public:
    // SettingsMenuItem, as QML names it.
    enum class Page { Overview, Audio, Model, Transcription, Additional, About };
    Q_ENUM(Page)

    explicit SettingsWindowViewModel(Registry &registry, QObject *parent = nullptr);

    Page currentPage() const { return static_cast<Page>(m_page); }
    QString pageKey() const { return settingsPageKey(m_page); }
    // An unchanged page changes nothing.
    Q_INVOKABLE void selectPage(Page page);
    // The page an initial page name names, when it names one; logged.
    Q_INVOKABLE void showInitialPage(const QString &name);

    // Empty when the settings are valid.
    QStringList errors() const { return m_validation.errors; }
    // The validation's warnings, then those of the pages (a chosen
    // microphone that is not connected).
    QStringList warnings() const { return m_validation.warnings + m_extraWarnings; }
    void setExtraWarnings(const QStringList &warnings);
    QString appVersion() const { return m_appVersion; }

signals:
    void pageChanged();
    void validationChanged();

private:
    Registry &m_registry;
    SettingsMenuItem m_page = SettingsMenuItem::overview;
    SettingsValidation m_validation;
    QStringList m_extraWarnings;
    QString m_appVersion;
    ListenerHandle m_pageSubscription;
    ListenerHandle m_validationSubscription;
    ListenerHandle m_settingsSubscription;
};
