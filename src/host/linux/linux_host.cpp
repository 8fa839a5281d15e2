#include "linux_host.h"

LinuxHost::LinuxHost(QObject *parent)
    : QObject(parent)
    , m_menuBar(new MenuBarHost(this))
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
}

void LinuxHost::uninstall()
{
    m_menuBar->uninstall();
    m_messenger = nullptr;
}
