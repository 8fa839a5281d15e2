#pragma once

// A PulseAudio server of the test's own, on a socket in a temporary folder,
// for tests that take the microphone away or stop the server: the
// harness's shared server stays untouched. Like the harness's, it has a null
// sink "quillet_sink" and, when asked, a virtual microphone "quillet_mic" on
// its monitor. Only the process started here is ever stopped.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

class PrivateSoundServer {
public:
    PrivateSoundServer() = default;
    ~PrivateSoundServer() { stop(); }
    PrivateSoundServer(const PrivateSoundServer &) = delete;
    PrivateSoundServer &operator=(const PrivateSoundServer &) = delete;

    // For PULSE_SERVER; valid before the server runs (nothing answers there then).
    QString address() const { return QStringLiteral("unix:") + m_folder.filePath(QStringLiteral("native")); }

    bool start(bool withMicrophone = true)
    {
        stop();
        QDir(m_folder.path()).mkpath(QStringLiteral("runtime"));
        QDir(m_folder.path()).mkpath(QStringLiteral("state"));
        QFile::setPermissions(m_folder.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile config(m_folder.filePath(QStringLiteral("server.pa")));
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        config.write("load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                     QFile::encodeName(m_folder.filePath(QStringLiteral("native"))) + "\n");
        config.write(
            "load-module module-null-sink sink_name=quillet_sink rate=16000 channels=1 format=s16le\n");
        config.write("set-default-sink quillet_sink\n");
        config.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_folder.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"),
                           m_folder.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("PULSE_STATE_PATH"), m_folder.filePath(QStringLiteral("state")));
        environment.remove(QStringLiteral("PULSE_SERVER"));
        m_server.setProcessEnvironment(environment);
        m_server.setProgram(QStringLiteral("pulseaudio"));
        m_server.setArguments(
            {QStringLiteral("-n"), QStringLiteral("-F"), config.fileName(), QStringLiteral("--daemonize=no"),
             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
             QStringLiteral("--log-target=file:") + m_folder.filePath(QStringLiteral("log"))});
        m_server.start();
        if (!m_server.waitForStarted(10000))
            return false;
        if (!QTest::qWaitFor([this] { return pactl({QStringLiteral("info")}); }, 10000))
            return false;
        return !withMicrophone || addMicrophone();
    }

    // The virtual microphone appears (plugged in) as the default input.
    bool addMicrophone()
    {
        return pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                      QStringLiteral("source_name=quillet_mic"),
                      QStringLiteral("master=quillet_sink.monitor")}) &&
               pactl({QStringLiteral("set-default-source"), QStringLiteral("quillet_mic")});
    }
    // ... and goes away (unplugged).
    bool removeMicrophone()
    {
        return pactl({QStringLiteral("unload-module"), QStringLiteral("module-remap-source")});
    }

    // Plays a WAV file into the sink, which the microphone hears; runs on by itself.
    void play(const QString &wav)
    {
        m_player.setProcessEnvironment(_clientEnvironment());
        m_player.start(QStringLiteral("paplay"), {QStringLiteral("--device=quillet_sink"), wav});
        m_player.waitForStarted(5000);
    }
    bool waitForPlayer(int timeoutMs) { return m_player.waitForFinished(timeoutMs); }

    void stop()
    {
        m_player.kill();
        m_player.waitForFinished(5000);
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    bool pactl(const QStringList &arguments)
    {
        QProcess control;
        control.setProcessEnvironment(_clientEnvironment());
        control.start(QStringLiteral("pactl"), arguments);
        return control.waitForFinished(10000) && control.exitStatus() == QProcess::NormalExit &&
               control.exitCode() == 0;
    }

private:
    QProcessEnvironment _clientEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), address());
        return environment;
    }

    QTemporaryDir m_folder;
    QProcess m_server;
    QProcess m_player;
};
