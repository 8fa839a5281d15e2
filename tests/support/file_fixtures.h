#pragma once

// Real files for tests: a HOME of their own, files with chosen bytes and
// times, WAV recordings complete or cut off, transcripts with their header,
// and an opener program that records its arguments.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString &path, const QByteArray &bytes, const QDateTime &modified = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.flush(); // a later write would stamp the time again
    if (modified.isValid())
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// A 16 kHz mono 16-bit WAV with `dataBytes` of audio. Cut off: both sizes
// still 0, as the writer leaves them until it first patches the header.
inline QByteArray wavBytes(qint64 dataBytes, bool cutOff = false)
{
    QByteArray bytes(44 + dataBytes, '\0');
    char *p = bytes.data();
    memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(cutOff ? 0 : quint32(36 + dataBytes), p + 4);
    memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(1, p + 22);
    qToLittleEndian<quint32>(16000, p + 24);
    qToLittleEndian<quint32>(32000, p + 28);
    qToLittleEndian<quint16>(2, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(cutOff ? 0 : quint32(dataBytes), p + 40);
    for (qint64 i = 44; i < bytes.size(); ++i)
        bytes[i] = char((i * 37) & 0x7f);
    return bytes;
}

// A 16 kHz mono WAV file of a 1 kHz tone at half scale.
inline QByteArray toneWavBytes(int milliseconds)
{
    const int samples = 16 * milliseconds;
    QByteArray bytes = wavBytes(2 * samples);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(16000 * std::sin(2 * M_PI * 1000 * i / 16000.0)),
                                bytes.data() + 44 + 2 * i);
    return bytes;
}

// A transcript as the application writes it.
inline QByteArray transcriptBytes(const QString &source, const QString &type, const QString &text,
                                  const QString &date = QStringLiteral("2025-03-07 09:05:04"))
{
    return QStringLiteral("# Transcription\nDate: %1\nType: %2\nSource: %3\n\n---\n\n%4\n")
        .arg(date, type, source, text)
        .toUtf8();
}

// A HOME of its own, restored afterwards.
class TemporaryHome {
public:
    TemporaryHome()
        : m_previous(qgetenv("HOME"))
    {
        qputenv("HOME", m_dir.path().toUtf8());
    }
    ~TemporaryHome() { qputenv("HOME", m_previous); }

    QString path() const { return m_dir.path(); }
    QString root() const { return m_dir.path() + QStringLiteral("/Quillet/Transcriptions"); }
    QString recordings() const { return m_dir.path() + QStringLiteral("/Quillet/Live"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// Stands in for xdg-open: writes each argument it gets on its own line.
class RecordingOpener {
public:
    RecordingOpener()
    {
        const QString script = m_dir.filePath(QStringLiteral("opener"));
        writeFile(script,
                  QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n")
                      .arg(recordPath())
                      .toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_program = script;
    }

    QString program() const { return m_program; }
    QString recordPath() const { return m_dir.filePath(QStringLiteral("arguments")); }
    bool ran() const { return QFileInfo::exists(recordPath()); }
    // The arguments of the one run, once it has written them.
    QStringList arguments() const
    {
        if (!QTest::qWaitFor([this] { return QFileInfo(recordPath()).size() > 0; }, 10000))
            return {QStringLiteral("<opener did not run>")};
        return QString::fromUtf8(readBytes(recordPath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    QString m_program;
};
