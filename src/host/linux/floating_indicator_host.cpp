/*
 * Answers the floating-indicator channel's calls by driving the panel and the Escape grab. Showing
 * the panel starts the grab; hiding, transcribing or a message ends it. Panel clicks and Escape
 * presses are re-emitted as this object's signals. Every call is answered at once inside the
 * coroutine.
 */
#include "floating_indicator_host.h"

#include "platform/channels/contracts/floating_indicator_channel.h"

using namespace FloatingIndicatorChannel;

FloatingIndicatorHost::FloatingIndicatorHost(QObject *parent)
    : HostChannel(FloatingIndicatorChannel::name, parent)
{
    connect(&m_panel, &IndicatorPanel::clicked, this, &FloatingIndicatorHost::panelClicked);
    connect(&m_escape, &EscapeKeyGrab::pressed, this, &FloatingIndicatorHost::escapePressed);
}

FloatingIndicatorHost::~FloatingIndicatorHost()
{
    _hide();
}

// The grab is taken only after the panel has shown, so a show that fails never leaves Escape
// grabbed.
bool FloatingIndicatorHost::_show()
{
    if (!m_panel.showTopCenter())
        return false;
    // Without a grab (no X11, Escape taken) the panel still shows; only the
    // Escape events are missing.
    m_escape.grab();
    return true;
}

// Also runs from the destructor; release() with no grab only resets an empty pointer.
void FloatingIndicatorHost::_hide()
{
    m_escape.release();
    m_panel.hide();
}

QVariant FloatingIndicatorHost::_handle(const MethodCall &call)
{
    switch (ChannelContract::methodOf<Method>(call)) {
    case Method::showTopCenter:
        return _show();
    case Method::hide:
        _hide();
        return true;
    case Method::setHotkey:
        m_panel.setHotkey(SetHotkeyArgs::fromCall(call).text);
        return true;
    case Method::updateVolume: {
        const VolumeArgs arguments = VolumeArgs::fromCall(call);
        if (!m_panel.isVisible())
            throw notVisibleError();
        m_panel.addLevels(arguments.levels);
        return true;
    }
    case Method::showTranscribing:
        // Escape no longer cancels anything: the recording has ended.
        m_escape.release();
        return m_panel.showTranscribing();
    case Method::showMessage: {
        const QString message = MessageArgs::fromCall(call).text;
        m_escape.release();
        return m_panel.showMessage(message);
    }
    }
    // Reached only for a method value that no case returns from, since each case returns or
    // throws.
    throw MissingPluginException(call.method, channel());
}

QCoro::Task<QVariant> FloatingIndicatorHost::handleCall(MethodCall call)
{
    co_return _handle(call);
}
