/*
 * Creates every host channel as a child of one object, wires the signals that pass between them
 * and registers or removes them on a messenger as a group. _support works out the desktop
 * channel's support answer on request from the session type and the ways text can reach another
 * application. install clears any earlier installation first, and the destructor uninstalls before
 * it removes the tray.
 */
#include "linux_host.h"

#include "x11_paster.h"
#include "x11_session.h"

#include <QApplication>

LinuxHost::LinuxHost(QObject *parent)
    : QObject(parent)
    , m_menuBar(new MenuBarHost(this))
    , m_audio(new AudioCaptureHost(this))
    , m_audioFiles(new AudioFileHost(this))
    , m_domainContext(new DomainContextHost(this))
    , m_mainWindow(new MainWindowHost(this))
    , m_hotkeys(new HotkeyHost(this))
    , m_textOutput(new TextOutputHost(this))
    , m_indicator(new FloatingIndicatorHost(this))
    , m_indicatorEvents(new EscapeKeyEventsHost(this))
    , m_desktop(new DesktopHost(this))
    , m_updates(new UpdateHost(this))
{
    // The relaunched process must be able to take the hotkey.
    connect(m_textOutput, &TextOutputHost::restarting, m_hotkeys, &HotkeyHost::releaseAll);
    // The desktop channel calls this lambda for each answer, so the answer follows the current
    // session. The two connections below make it send a new answer when the Wayland insertion
    // method or the portal binding changes.
    m_desktop->setSupport([this] { return _support(); });
    connect(&m_textOutput->waylandInsertion(), &WaylandTextInsertion::methodChanged, m_desktop,
            &DesktopHost::sendSupport);
    connect(&m_hotkeys->portal(), &GlobalShortcutsPortal::boundChanged, m_desktop, &DesktopHost::sendSupport);
    // The text is one keypress away: the indicator says which.
    connect(m_textOutput, &TextOutputHost::pasteUnconfirmed, m_indicator,
            [indicator = m_indicator](const QString &keys) {
                // With keys "Ctrl+V" the notice reads "Not pasted — press Ctrl+V to insert it";
                // the indicator is the context object, so the connection ends with it.
                indicator->panel().showNotice(
                    QStringLiteral("Not pasted \u2014 press %1 to insert it").arg(keys));
            });
    // A press may start a dictation: the microphone opens before the application hears of it.
    connect(m_hotkeys, &HotkeyHost::pressed, m_audio, &AudioCaptureHost::arm);
    connect(m_indicator, &FloatingIndicatorHost::panelClicked, m_indicatorEvents,
            [events = m_indicatorEvents] { events->send(EscapeKeyEventsChannel::Event::panelClicked); });
    connect(m_indicator, &FloatingIndicatorHost::escapePressed, m_indicatorEvents,
            [events = m_indicatorEvents] { events->send(EscapeKeyEventsChannel::Event::escapePressed); });
    // Only a widget application gets a tray; under a plain QGuiApplication or QCoreApplication the
    // cast yields null and tray() stays null.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        m_tray = new TrayMenu(*m_menuBar, this);
}

DesktopChannel::Support LinuxHost::_support()
{
    if (X11Session::isWaylandPlatform()) {
        // Method none gets a text that lists the possible routes instead of one method's
        // description.
        const WaylandTextInsertion::Method method = m_textOutput->waylandInsertion().methodInUse();
        const QString insertion =
            method == WaylandTextInsertion::Method::none
                ? QStringLiteral(
                      "typed through the RemoteDesktop portal or wtype where the desktop allows it, "
                      "otherwise copied to the clipboard")
                : WaylandTextInsertion::describe(method);
        // The hotkey counts as available only once the portal has bound it, and the middle value
        // is false only when the clipboard is the method in use.
        return {m_hotkeys->portal().isBound(), method != WaylandTextInsertion::Method::clipboard, insertion};
    }
    // On X11 the middle value says whether a paster is available; without one the text only lands
    // on the clipboard.
    if (X11Paster::isAvailable())
        return {X11Session::isAvailable(), true,
                QStringLiteral("pasted into the focused application (Ctrl+Shift+V in terminals)")};
    return {X11Session::isAvailable(), false, QStringLiteral("copied to the clipboard")};
}

// The tray is deleted by hand because QObject deletes children in creation order, which would put
// the menu-bar channel before the tray.
LinuxHost::~LinuxHost()
{
    uninstall();
    // The menu refers to the menu-bar channel: it goes first.
    delete m_tray;
    // Cleared so that tray() returns null rather than a dangling pointer while the remaining
    // children are destroyed.
    m_tray = nullptr;
}

void LinuxHost::install(ChannelMessenger &messenger)
{
    // Calling install again, on the same or another messenger, first removes every handler from
    // the previous one.
    uninstall();
    m_messenger = &messenger;
    m_menuBar->install(messenger);
    m_audio->install(messenger);
    m_audioFiles->install(messenger);
    m_domainContext->install(messenger);
    m_mainWindow->install(messenger);
    m_indicator->install(messenger);
    m_indicatorEvents->install(messenger);
    m_hotkeys->install(messenger);
    m_textOutput->install(messenger);
    m_desktop->install(messenger);
    m_updates->install(messenger);
    // Runs only after every channel's handlers are registered.
    X11Session::checkAndReport();
}

// Also run by install and the destructor, so it is reached when nothing is installed. m_messenger
// is a QPointer, so isInstalled() also turns false if the messenger is destroyed.
void LinuxHost::uninstall()
{
    m_menuBar->uninstall();
    m_audio->uninstall();
    m_audioFiles->uninstall();
    m_domainContext->uninstall();
    m_mainWindow->uninstall();
    m_indicator->uninstall();
    m_indicatorEvents->uninstall();
    m_hotkeys->uninstall();
    m_textOutput->uninstall();
    m_desktop->uninstall();
    m_updates->uninstall();
    m_messenger = nullptr;
}
