/*
 * Backs the AI Model page: a fixed table of four models, a language list built once in the
 * constructor, and the state of a model switch mirrored from the model-switch notifier. Choosing a
 * language is stored and announced like any other setting. Choosing a model hands the id to the
 * ModelSwitchNotifier; each state it publishes reaches _onSwitch, which copies the status, target
 * and running flag and emits switchChanged. m_preparation is an InitializationViewModel of source
 * modelSwitch, started at construction, that feeds the progress dialog.
 */
#include "model_page_view_model.h"

#include "features/initialization/providers/initialization_providers.h"
#include "features/settings/models/language_table.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/system_locale.h"

namespace {

// One row of the model table. label and name are two captions for the same model; switchErrorTitle
// uses name.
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
    , m_preparation(std::make_unique<InitializationViewModel>(registry, nullptr,
                                                              InitializationViewModel::Source::modelSwitch))
{
    // The injected code, or else the system locale's, is passed to languageChoices, which builds
    // the list shown on the page.
    for (const LanguageChoice &choice :
         languageChoices(systemLanguage.value_or(SystemLocale::getWhisperLanguageCode())))
        m_languages.append(
            QVariantMap{{QStringLiteral("value"), choice.value}, {QStringLiteral("label"), choice.label}});
    m_preparation->start();
    // Every state published for the switch goes through _onSwitch, keeping the page's copy of the
    // switch in step.
    m_switchSubscription = registry.listen<InitializationState>(
        modelSwitchNotifierProvider,
        [this](const std::optional<InitializationState> &, const InitializationState &state) {
            _onSwitch(state);
        },
        true);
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
    // code is captured by value because the update runs as a coroutine that can outlive this call.
    updateAndNotify([code](SettingsNotifier &settings) { return settings.updateLanguage(code); },
                    InterWindowNotifier::Change::settings);
}

void ModelPageViewModel::chooseModel(const QString &id)
{
    if (id.isEmpty())
        return;
    const std::shared_ptr<ModelSwitchNotifier> switcher =
        registry().read(modelSwitchNotifierProvider.notifier);
    // Choosing the model already selected starts nothing; it only dismisses a previous failure's
    // error.
    if (id == settings().selectedModel) {
        switcher->dismissError();
        return;
    }
    // While a switch runs, further choices are dropped, not queued.
    if (switcher->isRunning())
        return; // the dialog stands in front of the list meanwhile
    // mainWindow() is non-null only in the settings window, so the dialog is opened only there.
    if (mainWindow())
        emit preparationStarted();
    switcher->switchTo(id); // the outcome is published: the dialog and the page show it
}

void ModelPageViewModel::_onSwitch(const InitializationState &state)
{
    const std::shared_ptr<ModelSwitchNotifier> switcher =
        registry().read(modelSwitchNotifierProvider.notifier);
    m_switch = state;
    // The target and the running flag are read from the notifier itself at each published state.
    m_target = switcher->target();
    m_switching = switcher->isRunning();
    emit switchChanged();
}

QString ModelPageViewModel::shownModel() const
{
    // Switching from base to small shows "small" until the switch ends. After a failure it shows
    // the selected model again, which is still base.
    return m_switching && m_target ? *m_target : selectedModel();
}

QString ModelPageViewModel::switchErrorTitle() const
{
    // Empty unless the status is an error and there is a target to name.
    if (m_switch.status != InitializationStatus::error || !m_target)
        return QString();
    QString name = *m_target;
    // Maps the id to its row's name, so "small" becomes "Small (Accurate)"; an id not in the table
    // is shown as it is.
    for (const ModelRow &row : modelRows) {
        if (name == QLatin1String(row.id))
            name = QString::fromUtf8(row.name);
    }
    return QStringLiteral("Could not switch to ") + name;
}

QString ModelPageViewModel::switchError() const
{
    return m_switch.status == InitializationStatus::error ? m_switch.errorMessage.value_or(QString())
                                                          : QString();
}
