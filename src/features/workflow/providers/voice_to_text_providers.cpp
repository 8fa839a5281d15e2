/*
 * Builds the dictation workflow's providers: the main window service, state providers that start
 * empty or false, the pending-dictations store and the voice-to-text controller. The controller
 * provider gathers collaborators from other providers and passes callbacks that write back into
 * those state providers, so the main window sees notices, hotkey status and delivery progress. It
 * then starts the controller's initialization without waiting, connects the floating indicator's
 * click to focusing the main window, and registers disposal of both.
 */
#include "voice_to_text_providers.h"

#include "core/hotkey/hotkey_providers.h"
#include "features/initialization/providers/initialization_providers.h"
#include "features/output/providers/transcription_file_providers.h"
#include "features/recording/providers/recording_providers.h"
#include "features/settings/providers/settings_providers.h"
#include "features/transcription/providers/transcription_providers.h"
#include "features/workflow/models/dictation_latency_store.h"
#include "features/workflow/providers/floating_indicator_provider.h"
#include "features/workflow/providers/text_output_providers.h"
#include "platform/macos/channel_messenger_provider.h"
#include "platform/macos/main_window_macos.h"
#include "shared/providers/window_providers.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/hotkey_format.h"

namespace {

// The service is taken by value, so the coroutine frame holds its own shared pointer and the
// service stays alive until the host answers.
QCoro::Task<bool> isMainWindowVisible(std::shared_ptr<MainWindowService> mainWindow)
{
    QCoro::Task<bool> asking = mainWindow->isVisibleToUser();
    co_return co_await asking;
}

// The controller's coroutines can outlive its registry entry (a hotkey
// registration that answers after the window closed): they reach the
// registry only while the entry stands.
class RegistryLink {
public:
    // Every copy of a link shares one flag, and this Ref's dispose hook clears it, so each lambda
    // holding a copy loses the registry at the same moment.
    explicit RegistryLink(Ref &ref)
        : m_registry(&ref.registry())
    {
        ref.onDispose([alive = m_alive] { *alive = false; });
    }
    // Null once the entry is disposed; each caller checks it before touching the registry.
    Registry *get() const { return *m_alive ? m_registry : nullptr; }

private:
    Registry *m_registry;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace

const Provider<std::shared_ptr<MainWindowService>> mainWindowServiceProvider{
    "mainWindowServiceProvider", [](Ref &ref) -> std::shared_ptr<MainWindowService> {
        return std::make_shared<MainWindowMacOS>(*ref.watch(channelMessengerProvider));
    }};

const StateProvider<bool> noSpeechDetectedProvider{"noSpeechDetectedProvider", [](Ref &) { return false; }};

const StateProvider<std::optional<QString>> dictationNoticeProvider{
    "dictationNoticeProvider", [](Ref &) { return std::optional<QString>(); }};

const StateProvider<bool> dictationDeliveringProvider{"dictationDeliveringProvider",
                                                      [](Ref &) { return false; }};

const StateProvider<HotkeyStatus> hotkeyStatusProvider{"hotkeyStatusProvider",
                                                       [](Ref &) { return HotkeyStatus(); }};

const StateProvider<std::optional<QString>> hotkeyNoticeProvider{
    "hotkeyNoticeProvider", [](Ref &) { return std::optional<QString>(); }};

const StateProvider<std::optional<QString>> pendingTranscriptionSelectionProvider{
    "pendingTranscriptionSelectionProvider", [](Ref &) { return std::optional<QString>(); }};

const Provider<std::shared_ptr<PendingDictations>> pendingDictationsProvider{
    "pendingDictationsProvider",
    [](Ref &) { return std::make_shared<PendingDictations>(PendingDictations::defaultPath()); }};

const Provider<std::shared_ptr<VoiceToTextController>> voiceToTextControllerProvider{
    "voiceToTextControllerProvider", [](Ref &ref) {
        // Made first so that its dispose hook exists before any lambda below copies the link.
        const RegistryLink link(ref);
        const auto indicator = ref.watch(floatingIndicatorProvider);
        // Aggregate initialization: these entries, like the callbacks below, must follow the
        // member order of their struct.
        VoiceToTextController::Collaborators parts{
            ref.watch(hotkeyManagerProvider),
            ref.watch(recordingNotifierProvider.notifier),
            ref.watch(transcriptionNotifierProvider.notifier),
            ref.watch(textOutputServiceProvider),
            indicator,
            ref.watch(transcriptionFileServiceProvider),
            [mainWindow = ref.watch(mainWindowServiceProvider)] { return isMainWindowVisible(mainWindow); },
            [link]() -> QCoro::Task<SettingsState> {
                // With the entry gone the controller gets default settings; otherwise the state is
                // read only after loadSettings has finished.
                Registry *registry = link.get();
                if (!registry)
                    co_return SettingsState();
                auto holder = registry->read(settingsNotifierProvider.notifier);
                QCoro::Task<> loading = holder->loadSettings();
                co_await loading;
                co_return holder->state();
            },
            [link](QString hotkey) -> QCoro::Task<> {
                // Without a registry the new hotkey is dropped; otherwise the call completes when
                // updateHotkey does.
                Registry *registry = link.get();
                if (!registry)
                    co_return;
                auto holder = registry->read(settingsNotifierProvider.notifier);
                QCoro::Task<> storing = holder->updateHotkey(hotkey);
                co_await storing;
            },
            [link] { return link.get() && link.get()->read(modelLoadedProvider); },
            [link] {
                // Once the entry is gone this and the model check answer false: no space is added
                // and the model counts as not loaded.
                return link.get() && link.get()->read(settingsNotifierProvider).addSpaceAfterDictation;
            },
            ref.read(pendingDictationsProvider)};
        // The controller takes the auto-save mode once, as a fixed value at construction.
        const AutoSaveMode autoSave =
            ref.select(settingsNotifierProvider, [](const SettingsState &s) { return s.autoSaveMode; });
        // Each callback does nothing once the entry is disposed, except the latency one, which
        // holds the store read at build time.
        VoiceToTextController::Callbacks callbacks{
            [link] {
                Registry *registry = link.get();
                if (!registry)
                    return;
                registry->setState(noSpeechDetectedProvider, true);
                registry->setState(dictationNoticeProvider,
                                   std::optional<QString>(VoiceToTextController::noSpeechMessage));
            },
            [link](const QString &saved, const std::optional<QString> &) {
                // Only the saved path is kept; the second argument is ignored.
                if (Registry *registry = link.get())
                    registry->setState(pendingTranscriptionSelectionProvider, std::optional<QString>(saved));
            },
            [link](const HotkeyStatus &status) {
                if (Registry *registry = link.get())
                    registry->setState(hotkeyStatusProvider, status);
            },
            [link](const QString &hotkey) {
                Registry *registry = link.get();
                if (!registry)
                    return;
                // Both hotkeys are shown in display form: the default the desktop refused and the
                // replacement the controller reports.
                registry->setState(
                    hotkeyNoticeProvider,
                    std::optional<QString>(
                        QStringLiteral("%1 is kept by the desktop, so Quillet's hotkey is %2. You can "
                                       "choose another in Settings.")
                            .arg(HotkeyFormat::formatHotkeyForDisplay(VoiceToTextController::defaultHotkey),
                                 HotkeyFormat::formatHotkeyForDisplay(hotkey))));
            },
            [latencies = ref.read(dictationLatencyStoreProvider)](std::chrono::milliseconds stopToText) {
                latencies->record(stopToText);
            },
            [link](bool delivering) {
                if (Registry *registry = link.get())
                    registry->setState(dictationDeliveringProvider, delivering);
            },
            [link](const QString &reason) {
                if (Registry *registry = link.get())
                    registry->setState(dictationNoticeProvider, std::optional<QString>(reason));
            }};
        auto controller = std::make_shared<VoiceToTextController>(parts, autoSave, callbacks);
        controller->setHoldToTalk(
            ref.select(settingsNotifierProvider, [](const SettingsState &s) { return s.isHoldToTalk(); }));

        // Started, not awaited: the window does not wait for the hotkey.
        [](std::shared_ptr<VoiceToTextController> starting) -> QCoro::Task<> {
            // The lambda captures nothing and takes the controller as a by-value parameter, which
            // the coroutine frame keeps; captures would live in a temporary that ends before the
            // coroutine.
            std::optional<QString> failure;
            try {
                QCoro::Task<> initializing = starting->initialize();
                co_await initializing;
            } catch (...) {
                // An exception from initialize becomes text and is logged, never rethrown, since
                // nothing awaits this task.
                failure = describeError(std::current_exception());
            }
            if (failure)
                AppLogger::error(QStringLiteral("Voice-to-text controller initialization failed: ") +
                                 *failure);
        }(controller);

        if (indicator) {
            auto windows = ref.read(windowManagerServiceProvider);
            const auto connection = QObject::connect(indicator.get(), &FloatingIndicator::clicked, [windows] {
                if (windows)
                    windows->focusMainWindow();
            });
            // A click after disposal cannot reach the window service through this entry.
            ref.onDispose([connection] { QObject::disconnect(connection); });
        }
        ref.onDispose([controller] { controller->dispose(); });
        return controller;
    }};
