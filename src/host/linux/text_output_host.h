#pragma once

#include "host/linux/host_channel.h"

#include <QObject>
#include <QString>

#include <functional>

// The host's side of the text-output channel (see TextOutputChannel):
//  hasPermissions  -> whether the simulated paste is possible (XTEST on X11)
//  pasteText       -> puts the text on the clipboard and sends Ctrl+V to the
//                     focused window; "PERMISSION_DENIED" without XTEST
//  copyToClipboard -> true when the clipboard holds the text
//  restartApp      -> starts the same executable with the same arguments,
//                     then quits; true when the new process started
// The application keeps owning the clipboard afterwards (never cleared): the
// target reads it asynchronously, after the keystrokes. Text placed for a paste
// carries "x-kde-passwordManagerHint: secret" so that clipboard histories skip
// it; copyToClipboard (also the paste's fallback) leaves the text unmarked,
// for the user to paste.
class TextOutputHost : public HostChannel {
    Q_OBJECT

public:
    // Starts the new process; true when it started. Replaceable for tests.
    using Launcher = std::function<bool(const QString &program, const QStringList &arguments)>;

    explicit TextOutputHost(QObject *parent = nullptr);
    ~TextOutputHost() override;

    void setLauncher(Launcher launcher) { m_launcher = std::move(launcher); }
    void setQuitOnRestart(bool quit) { m_quitOnRestart = quit; }

signals:
    // The new process has started; this one quits next.
    void restarting();

protected:
    QCoro::Task<QVariant> handleCall(MethodCall call) override;

private:
    QCoro::Task<QVariant> _paste(QString text);
    // forTheUser: the text stays on the clipboard for the user to paste
    // (a copy, or the paste's fallback); pasteOnly: there only for our paste,
    // marked so that clipboard histories do not keep it.
    enum class Keeping { forTheUser, pasteOnly };
    bool _copy(const QString &text, Keeping keeping);
    bool _restart();

    Launcher m_launcher;
    bool m_quitOnRestart = true;
};
