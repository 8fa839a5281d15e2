#pragma once

// The X11 clipboard as other applications see it: read with xclip, and held
// by another process (tests/host/linux/clipboard_owner.cpp) offering an image
// and rich text.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QTest>

// What another client reads from the clipboard as `target`; the caller's
// event loop runs meanwhile, as the caller may own the clipboard.
inline QByteArray readX11Clipboard(const QString &target)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                          QStringLiteral("clipboard"), QStringLiteral("-t"), target});
    if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 10000)) {
        xclip.kill();
        xclip.waitForFinished();
        return {};
    }
    return xclip.readAllStandardOutput();
}

inline QList<QByteArray> x11ClipboardTargets()
{
    return readX11Clipboard(QStringLiteral("TARGETS")).split('\n');
}

// Another application holding the clipboard with an image and rich text.
class ClipboardOwner {
public:
    explicit ClipboardOwner(const QString &program)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this] { m_output += m_process.readAllStandardOutput(); });
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {});
    }
    ~ClipboardOwner()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    bool waitUntilOwned()
    {
        return QTest::qWaitFor([this] { return m_output.contains("OWNED\n"); }, 10000);
    }
    bool lost() const { return m_output.contains("LOST"); }

private:
    QProcess m_process;
    QByteArray m_output;
};
