#pragma once

#include "host/linux/host_channel.h"
#include "host/linux/wayland_text_insertion.h"

#include <QObject>
#include <QString>

#include <functional>

// The host's side of the text-output channel (see TextOutputChannel):
//  hasPermissions  -> whether text can be inserted: XTEST on X11; always in
//                     a Wayland session (its last method is the clipboard)
//  pasteText       -> pastes through the clipboard (see ClipboardPaste): the
//                     user's clipboard comes back afterwards; terminals get
//                     Ctrl+Shift+V. "PERMISSION_DENIED" without XTEST. A paste
//                     no application read is answered true, with the text
//                     left on the clipboard and pasteUnconfirmed() signalled:
//                     sending the keys again could paste it twice.
//                     On Wayland, see WaylandTextInsertion; its clipboard
//                     method also answers true (the user was notified).
//  copyToClipboard -> true when the clipboard holds the text
//  restartApp      -> starts the same executable with the same arguments,
//                     then quits; true when the new process started
// Text placed for a paste carries "x-kde-passwordManagerHint: secret" so that
// clipboard histories skip it; copyToClipboard (also the paste's fallback)
// and an unconfirmed paste leave the text unmarked, for the user to paste.
class TextOutputHost : public HostChannel {
    Q_OBJECT

public:
    // Starts the new process; true when it started. Replaceable for tests.
    using Launcher = std::function<bool(const QString &program, const QStringList &arguments)>;

    explicit TextOutputHost(QObject *parent = nullptr);
    ~TextOutputHost() override;

    void setLauncher(Launcher launcher) { m_launcher = std::move(launcher); }
    void setQuitOnRestart(bool quit) { m_quitOnRestart = quit; }
    // How text reaches other applications in a Wayland session.
    WaylandTextInsertion &waylandInsertion() { return *m_wayland; }
    // A Wayland session (Qt's platform), where the Wayland methods apply.
    static bool isWaylandSession();

signals:
    // The new process has started; this one quits next.
    void restarting();
    // A paste went out but no application took the text; `howToPaste` tells
    // the user how to paste it by hand ("Ctrl+V").
    void pasteUnconfirmed(const QString &howToPaste);

protected:
    QCoro::Task<QVariant> handleCall(MethodCall call) override;

private:
    QCoro::Task<QVariant> _paste(QString text);
    QCoro::Task<bool> _pasteOnX11(QString text);
    QCoro::Task<bool> _insertOnWayland(QString text);
    QCoro::Task<bool> _copy(QString text);
    bool _restart();

    WaylandTextInsertion *m_wayland;
    Launcher m_launcher;
    bool m_quitOnRestart = true;
};
