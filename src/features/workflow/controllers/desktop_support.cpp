#include "desktop_support.h"

DesktopSupport::DesktopSupport(DesktopService &desktop, QObject *parent)
    : QObject(parent)
    , m_desktop(desktop)
{
    connect(&desktop, &DesktopService::supportChanged, this, &DesktopSupport::changed);
}

bool DesktopSupport::globalHotkeysAvailable() const
{
    return m_desktop.globalHotkeysAvailable();
}

bool DesktopSupport::automaticPasteAvailable() const
{
    return m_desktop.automaticPasteAvailable();
}

QString DesktopSupport::limitation() const
{
    if (!globalHotkeysAvailable())
        return QStringLiteral("This desktop session does not allow global hotkeys or automatic pasting. "
                              "Start dictation from the window; transcripts are copied to the clipboard.");
    if (!automaticPasteAvailable())
        return QStringLiteral("Automatic pasting is not available; transcripts are copied to the clipboard.");
    return {};
}
