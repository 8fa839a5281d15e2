#pragma once

#include "features/initialization/controllers/initialization_view_model.h"
#include "features/settings/controllers/settings_page_base.h"

#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

// The AI Model page: the recognition language and the model. A chosen model
// becomes the selected one only once it is in use: in the settings window it
// is fetched and verified here, with the dialog's progress, then handed to
// the main window, which loads it into the one recogniser; in the main
// window's own panel it is all done there. A switch that fails leaves the
// previous model selected ("Active") and says why on the page.
class ModelPageViewModel : public SettingsPageBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window")
    // Each {value, label}: "Auto-detect", the system's language with " ★",
    // then the other languages.
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)
    Q_PROPERTY(QString selectedLanguage READ selectedLanguage NOTIFY changed)
    // Each {id, label, name, bestFor, accuracy, memory, icon, color}.
    Q_PROPERTY(QVariantList models READ models CONSTANT)
    Q_PROPERTY(QString selectedModel READ selectedModel NOTIFY changed)
    // What the drop-down shows: the model being switched to, else the selected one.
    Q_PROPERTY(QString shownModel READ shownModel NOTIFY switchChanged)
    Q_PROPERTY(bool switching READ switching NOTIFY switchChanged)
    // Why the last chosen model is not in use, under a title naming it;
    // empty when it is.
    Q_PROPERTY(QString switchErrorTitle READ switchErrorTitle NOTIFY switchChanged)
    Q_PROPERTY(QString switchError READ switchError NOTIFY switchChanged)
    // The fetch, verification and load of a chosen model, for the dialog.
    Q_PROPERTY(InitializationViewModel *preparation READ preparation CONSTANT)

public:
    // `systemLanguage`: the code the ★ row is for (SystemLocale's, by default).
    explicit ModelPageViewModel(Registry &registry, QObject *parent = nullptr,
                                std::optional<QString> systemLanguage = std::nullopt);

    QVariantList languages() const { return m_languages; }
    QString selectedLanguage() const { return settings().selectedLanguage; }
    QVariantList models() const;
    QString selectedModel() const { return settings().selectedModel; }
    QString shownModel() const;
    bool switching() const { return m_switching; }
    QString switchErrorTitle() const;
    QString switchError() const;
    InitializationViewModel *preparation() const { return m_preparation.get(); }

    Q_INVOKABLE void chooseLanguage(const QString &code);
    // The selected model again changes nothing, but clears a failed switch's error.
    Q_INVOKABLE void chooseModel(const QString &id);

signals:
    // In the settings window, a chosen model is on its way: the dialog opens.
    void preparationStarted();
    void switchChanged();

private:
    void _onSwitch(const InitializationState &state);

    QVariantList m_languages;
    std::unique_ptr<InitializationViewModel> m_preparation;
    ListenerHandle m_switchSubscription;
    InitializationState m_switch;
    std::optional<QString> m_target;
    bool m_switching = false;
};
