#include "desktop_support.h"

#include "host/linux/x11_paster.h"
#include "host/linux/x11_session.h"

DesktopSupport::DesktopSupport(QObject *parent)
    : QObject(parent)
{}

bool DesktopSupport::globalHotkeysAvailable() const
{
    return X11Session::isAvailable();
}

bool DesktopSupport::automaticPasteAvailable() const
{
    return X11Paster::isAvailable();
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
