#include "linux_host.h"

LinuxHost::LinuxHost(QObject *parent)
    : QObject(parent)
    , m_menuBar(new MenuBarHost(this))
    , m_audio(new AudioCaptureHost(this))
    , m_audioFiles(new AudioFileHost(this))
    , m_domainContext(new DomainContextHost(this))
    , m_mainWindow(new MainWindowHost(this))
{}

LinuxHost::~LinuxHost()
{
    uninstall();
}

void LinuxHost::install(ChannelMessenger &messenger)
{
    uninstall();
    m_messenger = &messenger;
    m_menuBar->install(messenger);
    m_audio->install(messenger);
    m_audioFiles->install(messenger);
    m_domainContext->install(messenger);
    m_mainWindow->install(messenger);
}

void LinuxHost::uninstall()
{
    m_menuBar->uninstall();
    m_audio->uninstall();
    m_audioFiles->uninstall();
    m_domainContext->uninstall();
    m_mainWindow->uninstall();
    m_messenger = nullptr;
}
