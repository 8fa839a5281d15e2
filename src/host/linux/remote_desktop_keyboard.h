#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

// Typing through the RemoteDesktop portal's virtual keyboard (GNOME, KDE):
// a session asking for the keyboard only, started once (the desktop asks
// the user once per run), then one keysym press and release per character.
// Characters are sent as keysyms, so the user's keyboard layout does not
// matter.
class RemoteDesktopKeyboard : public QObject {
    Q_OBJECT

public:
    explicit RemoteDesktopKeyboard(QObject *parent = nullptr);
    ~RemoteDesktopKeyboard() override;

    // False when there is no portal, the user refused, or a key did not go
    // out; the reason is in lastProblem().
    QCoro::Task<bool> type(QString text);
    QString lastProblem() const { return m_problem; }

    // The keysyms that type `text`: Latin-1 characters are their own keysym,
    // others the Unicode keysym (0x01000000 + code point); line breaks and
    // tabs are the Return and Tab keys.
    static QList<quint32> keysymsFor(const QString &text);

private:
    QCoro::Task<bool> _ensureSession();

    QString m_session;
    QString m_restoreToken; // lets the next session start without asking again
    QString m_problem;
    bool m_refused = false; // the user said no: not asked again in this run
    QString m_missing;      // why there is no such portal in this session
};
