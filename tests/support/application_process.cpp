/*
 * Starts and watches the programs an end-to-end test needs, each as a child process with bounded
 * waits. runProgram runs a helper to its end. TextTarget gathers a text field's standard output
 * and reads its window id from the first "WINDOW:" line. ApplicationProcess fills a temporary home
 * with settings and, unless told otherwise, a served model and catalog, then starts the binary. It
 * reads readiness, tray statuses and windows back from the log file, the captured console and
 * xdotool, and finds the real application through /proc when a wrapper sits in between.
 */
#include "application_process.h"

#include <csignal>
#include <cstdio>
#include <sys/types.h>

#include "support/model_catalog_file.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

bool runProgram(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.start(program, arguments);
    // Up to 60 s; a process still running then counts as hanging.
    const bool finished = process.waitForFinished(60000);
    const bool ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // The error is "program: its standard error" after a failure, or "program hangs" after the
    // timeout.
    if (!ok && error)
        *error =
            program + (finished ? QStringLiteral(": ") + QString::fromUtf8(process.readAllStandardError())
                                : QStringLiteral(" hangs"));
    return ok;
}

TextTarget::TextTarget(QString program)
    : m_program(std::move(program))
{
    // Output is appended as it arrives, so has() and textChanges() see every line written so far.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                     [this] { m_output += m_process.readAllStandardOutput(); });
}

TextTarget::~TextTarget()
{
    // Closing its input lets the field end by itself before the 5 s wait gives way to a kill.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
}

QString TextTarget::start(const QProcessEnvironment &environment)
{
    m_process.setProcessEnvironment(environment);
    m_process.start(m_program, {});
    // The field prints its window id once it is shown; empty is returned when that takes more than
    // 10 s.
    if (!QTest::qWaitFor([this] { return m_output.contains("WINDOW:"); }, 10000))
        return {};
    // 7 is the length of "WINDOW:", so for "WINDOW:12345\n" the id is "12345".
    const int start = int(m_output.indexOf("WINDOW:")) + 7;
    return QString::fromLatin1(m_output.mid(start, m_output.indexOf('\n', start) - start));
}

ApplicationProcess::ApplicationProcess(QString binary, QString hotkey, QJsonObject settings)
    : m_binary(std::move(binary))
    , m_hotkey(std::move(hotkey))
    , m_settings(std::move(settings))
{
    // The hotkey argument wins over any "hotkey" already in `settings`, and waitUntilReady looks
    // for this same text.
    m_settings.insert(QStringLiteral("hotkey"), m_hotkey);
    // Standard error goes straight to this process's until start() picks separate channels. Only
    // then does this handler run, keeping the text in m_console and echoing it.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] {
        const QByteArray block = m_process.readAllStandardError();
        m_console += block;
        std::fwrite(block.constData(), 1, size_t(block.size()), stderr);
    });
}

ApplicationProcess::~ApplicationProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The application itself: a wrapper ends with it, but may leave it
    // running when it is the one told to end.
    const qint64 pid = applicationPid();
    // The signal goes to the application itself. The process or wrapper is only terminated when no
    // application pid can be found.
    if (pid > 0)
        ::kill(pid_t(pid), SIGTERM);
    else
        m_process.terminate();
    // After 10 s both the application and the direct child are killed, then given 5 s more to be
    // reaped.
    if (!m_process.waitForFinished(10000)) {
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
        m_process.kill();
    }
    m_process.waitForFinished(5000);
}

qint64 ApplicationProcess::applicationPid() const
{
    if (m_process.state() != QProcess::Running)
        return 0;
    if (m_wrapper.isEmpty())
        return m_process.processId();
    // The wrapper's one child.
    const QString pid = QString::number(m_process.processId());
    // This file lists the wrapper's children as space-separated pids; the first is taken. An empty
    // list converts to 0.
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(children.readAll()).section(QLatin1Char(' '), 0, 0).toLongLong();
}

int ApplicationProcess::signalAndWait(int signal, int timeoutMs)
{
    const qint64 pid = applicationPid();
    // -1 covers four cases: no application, a signal that cannot be sent, a process still running
    // after `timeoutMs`, and a crash.
    if (pid <= 0 || ::kill(pid_t(pid), signal) != 0)
        return -1;
    if (!m_process.waitForFinished(timeoutMs) || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

bool ApplicationProcess::start(const QString &modelFile)
{
    const QString repository = home(QStringLiteral("repository"));
    const QString catalog = home(QStringLiteral("catalog.json"));
    if (!m_builtInRepository) {
        QDir().mkpath(repository);
        // QFile::copy does not overwrite, so a second start in the same home returns false here.
        if (!QFile::copy(modelFile, repository + QStringLiteral("/ggml-base.bin")))
            return false;
        if (!writeModelCatalog(catalog, modelFile))
            return false;
    }

    // The path matches XDG_CONFIG_HOME/Quillet set below, so the application reads these settings.
    // sync() writes them before the process starts.
    QSettings settings(home(QStringLiteral(".config/Quillet/Quillet.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("app_settings"),
                      QString::fromUtf8(QJsonDocument(m_settings).toJson(QJsonDocument::Compact)));
    settings.sync();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!m_builtInRepository) {
        m_repository = std::make_unique<ModelRepositoryServer>(repository);
        if (!m_repository->listen())
            return false;
        environment.insert(QStringLiteral("QUILLET_MODEL_REPOSITORY"), m_repository->baseUrl());
        environment.insert(QStringLiteral("QUILLET_MODEL_CATALOG"), catalog);
    } else {
        // Inherited values are dropped so that the built-in repository really is the one used.
        environment.remove(QStringLiteral("QUILLET_MODEL_REPOSITORY"));
        environment.remove(QStringLiteral("QUILLET_MODEL_CATALOG"));
    }
    // Every per-user folder points into the temporary home, so log() and files() find what the
    // application writes.
    environment.insert(QStringLiteral("HOME"), home());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home(QStringLiteral(".cache")));
    if (m_logLevel.isEmpty())
        environment.remove(QStringLiteral("QUILLET_LOG_LEVEL"));
    else
        environment.insert(QStringLiteral("QUILLET_LOG_LEVEL"), m_logLevel);
    // Above the debug level the log file lacks the line that says the model
    // is loaded, but the console has it: keep the console as well as show it.
    // At debug level it is only shown, so that a busy test never leaves the
    // application waiting on a full pipe.
    if (m_logLevel != QLatin1String("debug"))
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Applied last, so these replace anything above, QT_QPA_PLATFORM included.
    for (const QString &name : m_extraEnvironment.keys())
        environment.insert(name, m_extraEnvironment.value(name));
    m_process.setProcessEnvironment(environment);
    if (m_wrapper.isEmpty())
        m_process.start(m_binary, {});
    else
        m_process.start(m_wrapper.first(), m_wrapper.mid(1) + QStringList{m_binary});
    return m_process.waitForStarted(10000);
}

bool ApplicationProcess::waitUntilReady(int timeoutMs)
{
    return QTest::qWaitFor(
        [this] {
            const QString text = log();
            // Either line counts as loaded. The console one is only seen when standard error is
            // captured, that is, above debug level.
            const bool loaded =
                text.contains(QStringLiteral("Menu bar model loaded status updated to: true")) ||
                m_console.contains("Model loaded successfully");
            return loaded && text.contains(QStringLiteral("Hotkey registered successfully: ") + m_hotkey);
        },
        timeoutMs);
}

QString ApplicationProcess::log() const
{
    // The log file under XDG_DATA_HOME set in start(); empty until the application has created it.
    QFile file(home(QStringLiteral(".local/share/Quillet/logs/quillet.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList ApplicationProcess::files(const QString &folder, const QString &pattern) const
{
    // Plain file names matching the wildcard `pattern`, sorted by name.
    return QDir(home(folder)).entryList({pattern}, QDir::Files, QDir::Name);
}

QStringList ApplicationProcess::trayStatuses() const
{
    QStringList words;
    // Each match adds the single word after the message, in file order, repeats included.
    static const QRegularExpression line(QStringLiteral("Menu bar status updated to: (\\w+)"));
    auto matches = line.globalMatch(log());
    while (matches.hasNext())
        words.append(matches.next().captured(1));
    return words;
}

QString ApplicationProcess::visibleMainWindow() const
{
    QProcess search;
    // Only visible windows of the application's pid whose name is exactly "Quillet"; the first id
    // xdotool prints is returned.
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--pid"), QString::number(applicationPid()), QStringLiteral("--name"),
                  QStringLiteral("^Quillet$")});
    if (!search.waitForFinished(10000) || search.exitCode() != 0)
        return {};
    return QString::fromLatin1(search.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}
