/*
 * Backs the Additional settings page. Most setters skip a value already stored, then save through
 * updateAndNotify, which tells the main window of a settings change. The hotkey capture controller
 * follows the stored hotkey on every changed signal. A captured hotkey is stored and then sent to
 * the main window directly. Start at login changes the system autostart entry first and saves the
 * setting only if that worked.
 */
#include "additional_page_view_model.h"

#include "shared/utils/app_logger.h"

#include <QCoreApplication>

#include <cmath>

AdditionalPageViewModel::AdditionalPageViewModel(Registry &registry, QObject *parent)
    : SettingsPageBase(registry, parent)
    , m_hotkeyCapture(std::make_unique<HotkeyCaptureController>())
{
    // Seeded now and again on every changed signal, so the capture always shows the stored hotkey.
    m_hotkeyCapture->setHotkey(settings().hotkey);
    connect(this, &SettingsPageBase::changed, this,
            [this] { m_hotkeyCapture->setHotkey(settings().hotkey); });
    connect(m_hotkeyCapture.get(), &HotkeyCaptureController::hotkeyCaptured, this,
            [this](const QString &hotkey) { _saveHotkey(hotkey); });
}

QString AdditionalPageViewModel::percentText(double value)
{
    // lround rounds halves away from zero: 0.456 gives "46%", 0.5 gives "50%".
    return QStringLiteral("%1%").arg(std::lround(value * 100));
}

void AdditionalPageViewModel::setSensitivity(double value)
{
    // The slider's steps are tenths; a value already stored is no change.
    const double step = std::round(value * 10) / 10;
    // NaN never compares equal, so it is dropped here; 0.46, for example, rounds to 0.5 before the
    // comparison.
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

void AdditionalPageViewModel::setFitEncoderToAudio(bool fit)
{
    if (fit == settings().fitEncoderToAudio)
        return;
    // The main window recognises the dictations: it must hear of the change.
    updateAndNotify([fit](SettingsNotifier &settings) { return settings.updateFitEncoderToAudio(fit); },
                    InterWindowNotifier::Change::settings);
}

void AdditionalPageViewModel::setAddSpaceAfterDictation(bool enabled)
{
    if (enabled == settings().addSpaceAfterDictation)
        return;
    // The main window pastes: told, it takes the change for the next dictation.
    updateAndNotify(
        [enabled](SettingsNotifier &settings) { return settings.updateAddSpaceAfterDictation(enabled); },
        InterWindowNotifier::Change::settings);
}

void AdditionalPageViewModel::setHoldToTalk(bool hold)
{
    // The checkbox maps to the hold or toggle mode string, and only a change of that string is
    // saved.
    const QString mode =
        QString::fromLatin1(hold ? SettingsState::hotkeyModeHold : SettingsState::hotkeyModeToggle);
    if (mode == settings().hotkeyMode)
        return;
    // Told, the main window takes the hotkey in the new way at once.
    updateAndNotify([mode](SettingsNotifier &settings) { return settings.updateHotkeyMode(mode); },
                    InterWindowNotifier::Change::settings);
}

void AdditionalPageViewModel::setPlayDictationSounds(bool play)
{
    if (play == settings().playDictationSounds)
        return;
    updateAndNotify([play](SettingsNotifier &settings) { return settings.updatePlayDictationSounds(play); },
                    InterWindowNotifier::Change::settings);
}

void AdditionalPageViewModel::setStartAtLogin(bool start)
{
    // The system entry is changed first; on failure the setting stays as it was and the problem
    // text is kept for the page.
    const std::optional<QString> problem =
        AutostartEntry::setEnabled(start, QCoreApplication::applicationFilePath());
    // An empty text on success clears any earlier problem.
    m_startAtLoginProblem = problem.value_or(QString());
    if (problem)
        AppLogger::warning(QStringLiteral("Start at login not changed: ") + *problem);
    else
        updateAndNotify(
            [start](SettingsNotifier &settings) { return settings.updateAutoStartOnLogin(start); },
            InterWindowNotifier::Change::settings);
    // Emitted in both cases, so the page shows or hides the problem text.
    emit startAtLoginChanged();
}

QCoro::Task<> AdditionalPageViewModel::_saveHotkey(QString hotkey)
{
    // Both shared pointers are taken before the await, keeping the holder and notifier alive until
    // the save and the message are done.
    const std::shared_ptr<SettingsNotifier> settings = holder();
    const std::shared_ptr<InterWindowNotifier> mainWindow = this->mainWindow();
    QCoro::Task<> storing = settings->updateHotkey(hotkey);
    co_await storing;
    // Without a main window notifier, the hotkey is only stored.
    if (!mainWindow)
        co_return;
    QCoro::Task<bool> telling = mainWindow->notifyHotkeyChanged(hotkey);
    // Only a delivery the main window confirms is logged.
    if (co_await telling)
        AppLogger::info(QStringLiteral("Notified main window of hotkey change: ") + hotkey);
}
