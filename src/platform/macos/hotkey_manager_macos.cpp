/*
 * Keeps at most one hotkey registered with the host, remembering its text and press callback, and
 * routes the host's press and release events to the callbacks. registerHotkey starts the event
 * subscription on first use. _register then unregisters any previous key, validates the new one,
 * asks the host and stores it only on a true reply. Any failure is rethrown as HotkeyException
 * with the stored key cleared. dispose stops the subscription and clears the state even when
 * unregistering throws.
 */
#include "hotkey_manager_macos.h"

#include "shared/utils/app_logger.h"
#include "shared/utils/hotkey_format.h"

HotkeyManagerMacOS::HotkeyManagerMacOS(ChannelMessenger &messenger, QObject *parent)
    : QObject(parent)
    , m_channel(QString::fromLatin1(channelName), messenger)
    , m_events(QString::fromLatin1(eventChannelName), messenger)
{}

HotkeyManagerMacOS::~HotkeyManagerMacOS() = default;

std::optional<QString> HotkeyManagerMacOS::validateFormat(const QString &hotkey)
{
    // The one grammar the settings check and the capture control use too, so
    // that nothing is registered that could not be stored, or the other way round.
    return HotkeyFormat::validationError(hotkey);
}

void HotkeyManagerMacOS::_startListening()
{
    m_subscription = m_events.receiveBroadcastStream(
        this, [this](const QVariant &event) { _onEvent(event); },
        [](const PlatformException &error) {
            AppLogger::error(QStringLiteral("Hotkey event stream error"), error);
        });
    // Only dispose resets this, so a registerHotkey after dispose subscribes again.
    m_listening = true;
}

void HotkeyManagerMacOS::_onEvent(const QVariant &event)
{
    const std::optional<HotkeyChannel::PressedEvent> press = HotkeyChannel::PressedEvent::fromEvent(event);
    if (!press)
        return;
    const QString hotkey = press->hotkey;
    // A release calls only the release callback, and only for the registered key; no "pressed"
    // line is logged for it.
    if (press->released) {
        if (m_hotkey && *m_hotkey == hotkey && m_onReleased) {
            AppLogger::info(QStringLiteral("Hotkey released: ") + hotkey);
            // Copied before the call, so a callback that replaces m_onReleased through
            // setReleaseCallback does not destroy the function while it runs.
            const ReleaseCallback callback = m_onReleased;
            callback();
        }
        return;
    }
    AppLogger::info(QStringLiteral("Hotkey pressed: ") + hotkey);
    // Presses of any other key are logged above but otherwise ignored.
    if (m_hotkey && *m_hotkey == hotkey && m_onPressed) {
        const PressCallback callback = m_onPressed; // it may re-register
        callback();
    }
}

QCoro::Task<bool> HotkeyManagerMacOS::registerHotkey(QString hotkey, PressCallback onPressed)
{
    if (!m_listening)
        _startListening();
    AppLogger::info(QStringLiteral("Registering hotkey: ") + hotkey);
    std::optional<HotkeyException> failure;
    try {
        QCoro::Task<bool> registering = _register(hotkey, std::move(onPressed));
        co_return co_await registering;
    } catch (const PlatformException &platform) {
        failure.emplace(QStringLiteral("Failed to register hotkey: ") + platform.message(),
                        platform.toString());
    } catch (...) {
        failure.emplace(QStringLiteral("Failed to register hotkey"), describeError(std::current_exception()));
    }
    // A failed registration leaves none, whatever the previous host call said.
    m_hotkey.reset();
    m_onPressed = nullptr;
    throw *failure; // outside the catch block: g++ 12 miscompiles a throw inside one in a coroutine
}

QCoro::Task<bool> HotkeyManagerMacOS::_register(QString hotkey, PressCallback onPressed)
{
    // The old key is dropped before validation, so a new text that breaks the grammar still leaves
    // no key registered. If the unregister throws, registerHotkey clears the state anyway.
    if (m_hotkey) {
        const QString previous = *m_hotkey;
        QCoro::Task<bool> unregistering = unregisterHotkey(previous);
        co_await unregistering;
        m_hotkey.reset();
        m_onPressed = nullptr;
    }
    if (const auto error = validateFormat(hotkey))
        throw HotkeyException(*error);

    const HotkeyChannel::HotkeyArgs arguments{hotkey};
    QCoro::Task<QVariant> calling = m_channel.invoke(HotkeyChannel::Method::registerHotkey, arguments);
    const QVariant reply = co_await calling;
    // A false or non-boolean reply throws before anything is stored; registerHotkey catches it,
    // clears the key and rethrows a HotkeyException.
    if (reply.metaType().id() != QMetaType::Bool || !reply.toBool())
        throw HotkeyException(QStringLiteral("Failed to register hotkey: ") + hotkey);
    m_hotkey = hotkey;
    m_onPressed = std::move(onPressed);
    AppLogger::info(QStringLiteral("Hotkey registered successfully: ") + hotkey);
    co_return true;
}

QCoro::Task<bool> HotkeyManagerMacOS::unregisterHotkey(QString hotkey)
{
    AppLogger::info(QStringLiteral("Unregistering hotkey: ") + hotkey);
    std::optional<HotkeyException> failure;
    bool unregistered = false;
    try {
        const HotkeyChannel::HotkeyArgs arguments{hotkey};
        QCoro::Task<QVariant> calling = m_channel.invoke(HotkeyChannel::Method::unregisterHotkey, arguments);
        const QVariant reply = co_await calling;
        unregistered = reply.metaType().id() == QMetaType::Bool && reply.toBool();
    } catch (const PlatformException &platform) {
        failure.emplace(QStringLiteral("Failed to unregister hotkey: ") + platform.message(),
                        platform.toString());
    }
    if (failure)
        throw *failure;
    // A text other than the stored one is still sent to the host, but the stored key is left
    // alone, as it is on a false or non-boolean reply.
    if (unregistered && m_hotkey && *m_hotkey == hotkey) {
        m_hotkey.reset();
        m_onPressed = nullptr;
        AppLogger::info(QStringLiteral("Hotkey unregistered successfully: ") + hotkey);
    }
    co_return unregistered;
}

QCoro::Task<> HotkeyManagerMacOS::unregisterAll()
{
    // With nothing stored, no host call is made.
    if (!m_hotkey)
        co_return;
    const QString hotkey = *m_hotkey;
    QCoro::Task<bool> unregistering = unregisterHotkey(hotkey);
    co_await unregistering;
}

QCoro::Task<> HotkeyManagerMacOS::dispose()
{
    std::exception_ptr failure;
    try {
        QCoro::Task<> unregistering = unregisterAll();
        co_await unregistering;
    } catch (...) {
        failure = std::current_exception();
    }
    // Presses stop reaching the callback even when the host could not let go.
    m_subscription.cancel();
    m_listening = false;
    m_hotkey.reset();
    m_onPressed = nullptr;
    // The unregister failure is rethrown only after the cleanup above, so the caller still sees
    // it.
    if (failure)
        std::rethrow_exception(failure);
}
