#pragma once

#include "audio_capture_host.h"
#include "audio_file_host.h"
#include "desktop_host.h"
#include "domain_context_host.h"
#include "escape_key_events_host.h"
#include "floating_indicator_host.h"
#include "hotkey_host.h"
#include "main_window_host.h"
#include "menu_bar_host.h"
#include "text_output_host.h"
#include "tray_menu.h"
#include "update_host.h"

#include "platform/channels/channel_messenger.h"

#include <QObject>
#include <QPointer>

// The native host of the Linux desktop: the code behind every channel the
// application calls, in the same process as the application. install()
// registers its handlers on a messenger; uninstall() (or destruction)
// removes them again.
class LinuxHost : public QObject {
    Q_OBJECT

public:
    explicit LinuxHost(QObject *parent = nullptr);
    ~LinuxHost() override;

    void install(ChannelMessenger &messenger);
    void uninstall();
    bool isInstalled() const { return !m_messenger.isNull(); }

    MenuBarHost &menuBar() { return *m_menuBar; }
    AudioCaptureHost &audio() { return *m_audio; }
    AudioFileHost &audioFiles() { return *m_audioFiles; }
    DomainContextHost &domainContext() { return *m_domainContext; }
    DesktopHost &desktop() { return *m_desktop; }
    MainWindowHost &mainWindow() { return *m_mainWindow; }
    FloatingIndicatorHost &indicator() { return *m_indicator; }
    EscapeKeyEventsHost &indicatorEvents() { return *m_indicatorEvents; }
    // Null without a QApplication (the tray menu needs widgets).
    TrayMenu *tray() { return m_tray; }
    HotkeyHost &hotkeys() { return *m_hotkeys; }
    TextOutputHost &textOutput() { return *m_textOutput; }
    UpdateHost &updates() { return *m_updates; }

private:
    DesktopChannel::Support _support();

    QPointer<ChannelMessenger> m_messenger;
    MenuBarHost *m_menuBar;
    AudioCaptureHost *m_audio;
    AudioFileHost *m_audioFiles;
    DomainContextHost *m_domainContext;
    MainWindowHost *m_mainWindow;
    HotkeyHost *m_hotkeys;
    TextOutputHost *m_textOutput;
    FloatingIndicatorHost *m_indicator;
    EscapeKeyEventsHost *m_indicatorEvents;
    DesktopHost *m_desktop;
    UpdateHost *m_updates;
    TrayMenu *m_tray = nullptr;
};
