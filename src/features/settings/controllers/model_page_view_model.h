#pragma once

#include "features/initialization/controllers/initialization_view_model.h"
#include "features/settings/controllers/settings_page_base.h"

#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

// The AI Model page: the recognition language and the model. A model chosen
// in the settings window is fetched and verified here, with the dialog's
// progress; the main window, told once the file is ready, loads it into the
// one recogniser (this window never loads a model).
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
    // The fetch and verification of a chosen model, for the dialog.
    Q_PROPERTY(InitializationViewModel *preparation READ preparation CONSTANT)

public:
    // `systemLanguage`: the code the ★ row is for (SystemLocale's, by default).
    explicit ModelPageViewModel(Registry &registry, QObject *parent = nullptr,
                                std::optional<QString> systemLanguage = std::nullopt);
    ~ModelPageViewModel() override;

    QVariantList languages() const { return m_languages; }
    QString selectedLanguage() const { return settings().selectedLanguage; }
    QVariantList models() const;
    QString selectedModel() const { return settings().selectedModel; }
    InitializationViewModel *preparation() const { return m_preparation.get(); }

    Q_INVOKABLE void chooseLanguage(const QString &code);
    // The selected model again changes nothing.
    Q_INVOKABLE void chooseModel(const QString &id);

signals:
    // The chosen model is being fetched and verified: the dialog opens.
    void preparationStarted();

private:
    QCoro::Task<> _switchModel(QString id);
    void _onPreparation(const InitializationState &state);

    QVariantList m_languages;
    std::unique_ptr<InitializationViewModel> m_preparation;
    ListenerHandle m_preparationSubscription;
    // The main window is still to be told of the chosen model.
    bool m_mainWindowToldPending = false;
};
