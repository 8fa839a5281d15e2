#include "model_page_view_model.h"

#include "features/initialization/providers/initialization_providers.h"
#include "features/settings/models/language_table.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/system_locale.h"

namespace {

struct ModelRow {
    const char *id;
    const char *label;
    const char *name;
    const char *bestFor;
    const char *accuracy;
    const char *memory;
    const char *icon;
    const char *color;
};

constexpr ModelRow modelRows[] = {
    {"tiny", "Tiny (Fastest)", "Tiny (Fastest)", "Real-time, clear speech", "85-90%", "~500MB", "⚡",
     "#2e7d32"},
    {"base", "Base (Recommended)", "Base (Recommended)", "General use", "92-95%", "~1GB", "⚖", "#1565c0"},
    {"small", "Small (High Accuracy)", "Small (Accurate)", "Difficult audio", "95-97%", "~2GB", "🧠",
     "#6a1b9a"},
    {"medium", "Medium (Professional)", "Medium (Pro)", "Professional work", "97-99%", "~4GB", "🏅",
     "#ef6c00"},
};

} // namespace

ModelPageViewModel::ModelPageViewModel(Registry &registry, QObject *parent,
                                       std::optional<QString> systemLanguage)
    : SettingsPageBase(registry, parent)
    , m_preparation(std::make_unique<InitializationViewModel>(registry))
{
    for (const LanguageChoice &choice :
         languageChoices(systemLanguage.value_or(SystemLocale::getWhisperLanguageCode())))
        m_languages.append(
            QVariantMap{{QStringLiteral("value"), choice.value}, {QStringLiteral("label"), choice.label}});
    if (mainWindow()) {
        m_preparation->start();
        m_preparationSubscription = registry.listen<InitializationState>(
            initializationNotifierProvider,
            [this](const std::optional<InitializationState> &, const InitializationState &state) {
                _onPreparation(state);
            });
    }
}

ModelPageViewModel::~ModelPageViewModel()
{
    // Closed before the file was ready: the main window fetches it itself.
    if (m_mainWindowToldPending) {
        if (auto notifier = mainWindow())
            notifier->notifySettingsChanged(InterWindowNotifier::Change::model);
    }
}

QVariantList ModelPageViewModel::models() const
{
    QVariantList rows;
    for (const ModelRow &row : modelRows) {
        rows.append(QVariantMap{{QStringLiteral("id"), QString::fromLatin1(row.id)},
                                {QStringLiteral("label"), QString::fromUtf8(row.label)},
                                {QStringLiteral("name"), QString::fromUtf8(row.name)},
                                {QStringLiteral("bestFor"), QString::fromUtf8(row.bestFor)},
                                {QStringLiteral("accuracy"), QString::fromUtf8(row.accuracy)},
                                {QStringLiteral("memory"), QString::fromUtf8(row.memory)},
                                {QStringLiteral("icon"), QString::fromUtf8(row.icon)},
                                {QStringLiteral("color"), QString::fromLatin1(row.color)}});
    }
    return rows;
}

void ModelPageViewModel::chooseLanguage(const QString &code)
{
    if (code.isEmpty())
        return;
    updateAndNotify([code](SettingsNotifier &settings) { return settings.updateLanguage(code); },
                    InterWindowNotifier::Change::settings);
}

void ModelPageViewModel::chooseModel(const QString &id)
{
    if (id.isEmpty() || id == settings().selectedModel)
        return;
    _switchModel(id);
}

QCoro::Task<> ModelPageViewModel::_switchModel(QString id)
{
    const std::shared_ptr<bool> pageAlive = alive();
    const std::shared_ptr<SettingsNotifier> settings = holder();
    QCoro::Task<> storing = settings->updateModel(id);
    co_await storing;
    if (!*pageAlive || settings->state().selectedModel != id)
        co_return; // gone, or refused (logged by the holder)
    // The notifier for the new model. In the settings window it fetches and
    // verifies, loads nothing, and the dialog shows it; in the main window's
    // own panel it also loads, with the window's start-up screen.
    const std::shared_ptr<InitializationNotifier> initialization =
        registry().read(initializationNotifierProvider.notifier);
    if (mainWindow()) {
        m_mainWindowToldPending = true;
        emit preparationStarted();
    }
    initialization->initializeModel(id);
}

void ModelPageViewModel::_onPreparation(const InitializationState &state)
{
    if (!m_mainWindowToldPending || state.status != InitializationStatus::ready)
        return;
    m_mainWindowToldPending = false;
    // Once the file is in place and verified: the main window loads it once.
    mainWindow()->notifySettingsChanged(InterWindowNotifier::Change::model);
}
