#pragma once

#include <QString>
#include <QStringList>

// The dictations whose recording is kept but whose text has not landed yet:
// from the stop until the text is saved or pasted. What is still listed at
// the next start was cut off by a quit, a logout or a crash, and is
// transcribed then. One absolute path per line in a file of the user's own.
class PendingDictations {
public:
    explicit PendingDictations(QString listPath);

    // "<HOME>/Quillet/.pending-dictations"; empty without HOME.
    static QString defaultPath();

    const QString &listPath() const { return m_listPath; }

    // False when the list could not be written.
    bool add(const QString &recordingPath);
    bool remove(const QString &recordingPath);
    // Those listed, oldest first, whose recording is still on disk.
    QStringList recordings() const;
    // Forgets every entry whose recording is gone.
    void forgetMissing();

private:
    QStringList _read() const;
    bool _write(const QStringList &paths) const;

    QString m_listPath;
};
