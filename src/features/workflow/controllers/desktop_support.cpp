/*
 * Hands the desktop service's answers to the interface as properties and turns them into a
 * sentence for the user. Every getter asks the service anew rather than caching. The service's
 * supportChanged signal is forwarded as changed, which is the notify signal of all four
 * properties, so each one is re-read when the host answers.
 */
#include "desktop_support.h"

DesktopSupport::DesktopSupport(DesktopService &desktop, QObject *parent)
    : QObject(parent)
    , m_desktop(desktop)
{
    // This single connection is what refreshes all four properties in the interface.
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

QString DesktopSupport::insertionMethod() const
{
    return m_desktop.insertionMethod();
}

// Example: hotkeys missing, paste available, method starting with "pasted": the first branch is
// skipped, and both the hotkey sentence and the "Dictated text is …" sentence are added, joined by
// a space. With everything available and a "pasted…" method, the result is empty.
QString DesktopSupport::limitation() const
{
    const QString method = insertionMethod();
    // Without a named method: a session with neither X11 nor a Wayland way.
    if (method.isEmpty() || (!globalHotkeysAvailable() && !automaticPasteAvailable() &&
                             method == QLatin1String("copied to the clipboard"))) {
        // Chosen by what is missing. An empty method with both hotkeys and paste available gives
        // the empty string.
        if (!globalHotkeysAvailable())
            return QStringLiteral(
                "This desktop session does not allow global hotkeys or automatic pasting. "
                "Start dictation from the window; transcripts are copied to the clipboard.");
        if (!automaticPasteAvailable())
            return QStringLiteral(
                "Automatic pasting is not available; transcripts are copied to the clipboard.");
        return {};
    }
    QStringList sentences;
    if (!globalHotkeysAvailable())
        sentences.append(
            QStringLiteral("This desktop gives applications no global hotkey: bind \"quillet toggle\" to "
                           "a key in its keyboard settings, or start dictation from the window."));
    // The method is named whenever something is missing or the text is not pasted. For example,
    // hotkeys and paste available with method "copied to the clipboard" yields only "Dictated text
    // is copied to the clipboard."
    if (!globalHotkeysAvailable() || !automaticPasteAvailable() ||
        !method.startsWith(QLatin1String("pasted")))
        sentences.append(QStringLiteral("Dictated text is %1.").arg(method));
    return sentences.join(QLatin1Char(' '));
}
