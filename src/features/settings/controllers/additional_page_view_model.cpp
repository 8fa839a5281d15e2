#include "additional_page_view_model.h"

#include "shared/utils/app_logger.h"

#include <cmath>

AdditionalPageViewModel::AdditionalPageViewModel(Registry &registry, QObject *parent)
    : SettingsPageBase(registry, parent)
    , m_hotkeyCapture(std::make_unique<HotkeyCaptureController>())
{
    m_hotkeyCapture->setHotkey(settings().hotkey);
    connect(this, &SettingsPageBase::changed, this,
            [this] { m_hotkeyCapture->setHotkey(settings().hotkey); });
    connect(m_hotkeyCapture.get(), &HotkeyCaptureController::hotkeyCaptured, this,
            [this](const QString &hotkey) { _saveHotkey(hotkey); });
}

QString AdditionalPageViewModel::percentText(double value)
{
    return QStringLiteral("%1%").arg(std::lround(value * 100));
}

void AdditionalPageViewModel::setSensitivity(double value)
{
    // The slider's steps are tenths; a value already stored is no change.
    const double step = std::round(value * 10) / 10;
    if (std::isnan(step) || step == settings().voiceDetectionSensitivity)
        return;
    updateAndNotify(
        [step](SettingsNotifier &settings) { return settings.updateVoiceDetectionSensitivity(step); },
        InterWindowNotifier::Change::settings);
}

void AdditionalPageViewModel::chooseTheme(const QString &mode)
{
    // This window follows at once; told, the main window follows too rather
    // than at its next start.
    updateAndNotify([mode](SettingsNotifier &settings) { return settings.updateThemeMode(mode); },
                    InterWindowNotifier::Change::settings);
}

QCoro::Task<> AdditionalPageViewModel::_saveHotkey(QString hotkey)
{
    const std::shared_ptr<SettingsNotifier> settings = holder();
    const std::shared_ptr<InterWindowNotifier> mainWindow = this->mainWindow();
    QCoro::Task<> storing = settings->updateHotkey(hotkey);
    co_await storing;
    if (!mainWindow)
        co_return;
    QCoro::Task<bool> telling = mainWindow->notifyHotkeyChanged(hotkey);
    if (co_await telling)
        AppLogger::info(QStringLiteral("Notified main window of hotkey change: ") + hotkey);
}
