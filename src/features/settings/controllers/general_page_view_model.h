#pragma once

#include "features/settings/controllers/settings_page_base.h"

#include <QtQmlIntegration/qqmlintegration.h>

// The Overview page: the five status cards and the reset.
class GeneralPageViewModel : public SettingsPageBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window")
    Q_PROPERTY(QString domain READ domain NOTIFY changed)
    Q_PROPERTY(QString microphone READ microphone NOTIFY changed)
    Q_PROPERTY(QString model READ model NOTIFY changed)
    Q_PROPERTY(QString hotkey READ hotkey NOTIFY changed)
    Q_PROPERTY(QString theme READ theme NOTIFY changed)

public:
    explicit GeneralPageViewModel(Registry &registry, QObject *parent = nullptr);

    // "Software Engineering", "Medical", ... or "General" for any other id.
    static QString domainName(const QString &domainId);
    // "Base (auto)", "Small (English)".
    static QString modelSummary(const QString &model, const QString &language);
    // "Light", "Dark", or "System" for any other mode.
    static QString themeName(const QString &mode);

    QString domain() const { return domainName(settings().selectedDomain); }
    // The stored "default" reads as the drop-down's first entry.
    QString microphone() const;
    QString model() const { return modelSummary(settings().selectedModel, settings().selectedLanguage); }
    // In the words the desktop uses ("Ctrl+Alt+Space"), as everywhere else.
    QString hotkey() const;
    QString theme() const { return themeName(settings().themeMode); }

    // Makes the page (SettingsWindowViewModel::Page) current.
    Q_INVOKABLE void openPage(int page);
    // Resets without waiting; the page shows "Settings reset to defaults".
    Q_INVOKABLE void resetToDefaults();
};
