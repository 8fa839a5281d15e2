#include "application_process.h"

#include <csignal>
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
    const bool finished = process.waitForFinished(60000);
    const bool ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok && error)
        *error =
            program + (finished ? QStringLiteral(": ") + QString::fromUtf8(process.readAllStandardError())
                                : QStringLiteral(" hangs"));
    return ok;
}

TextTarget::TextTarget(QString program)
    : m_program(std::move(program))
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                     [this] { m_output += m_process.readAllStandardOutput(); });
}

TextTarget::~TextTarget()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
}

QString TextTarget::start()
{
    m_process.start(m_program, {});
    if (!QTest::qWaitFor([this] { return m_output.contains("WINDOW:"); }, 10000))
        return {};
    const int start = int(m_output.indexOf("WINDOW:")) + 7;
    return QString::fromLatin1(m_output.mid(start, m_output.indexOf('\n', start) - start));
}

ApplicationProcess::ApplicationProcess(QString binary, QString hotkey, QJsonObject settings)
    : m_binary(std::move(binary))
    , m_hotkey(std::move(hotkey))
    , m_settings(std::move(settings))
{
    m_settings.insert(QStringLiteral("hotkey"), m_hotkey);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
}

ApplicationProcess::~ApplicationProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

int ApplicationProcess::signalAndWait(int signal, int timeoutMs)
{
    if (m_process.state() != QProcess::Running || ::kill(pid_t(m_process.processId()), signal) != 0)
        return -1;
    if (!m_process.waitForFinished(timeoutMs) || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

bool ApplicationProcess::start(const QString &modelFile)
{
    const QString repository = home(QStringLiteral("repository"));
    QDir().mkpath(repository);
    if (!QFile::copy(modelFile, repository + QStringLiteral("/ggml-base.bin")))
        return false;
    const QString catalog = home(QStringLiteral("catalog.json"));
    if (!writeModelCatalog(catalog, modelFile))
        return false;

    QSettings settings(home(QStringLiteral(".config/Quillet/Quillet.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("app_settings"),
                      QString::fromUtf8(QJsonDocument(m_settings).toJson(QJsonDocument::Compact)));
    settings.sync();

    m_repository = std::make_unique<ModelRepositoryServer>(repository);
    if (!m_repository->listen())
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home(QStringLiteral(".cache")));
    environment.insert(QStringLiteral("QUILLET_MODEL_REPOSITORY"), m_repository->baseUrl());
    environment.insert(QStringLiteral("QUILLET_MODEL_CATALOG"), catalog);
    environment.insert(QStringLiteral("QUILLET_LOG_LEVEL"), QStringLiteral("debug"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_process.setProcessEnvironment(environment);
    m_process.start(m_binary, {});
    return m_process.waitForStarted(10000);
}

bool ApplicationProcess::waitUntilReady(int timeoutMs)
{
    return QTest::qWaitFor(
        [this] {
            const QString text = log();
            return text.contains(QStringLiteral("Menu bar model loaded status updated to: true")) &&
                   text.contains(QStringLiteral("Hotkey registered successfully: ") + m_hotkey);
        },
        timeoutMs);
}

QString ApplicationProcess::log() const
{
    QFile file(home(QStringLiteral(".local/share/Quillet/logs/quillet.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList ApplicationProcess::files(const QString &folder, const QString &pattern) const
{
    return QDir(home(folder)).entryList({pattern}, QDir::Files, QDir::Name);
}

QStringList ApplicationProcess::trayStatuses() const
{
    QStringList words;
    static const QRegularExpression line(QStringLiteral("Menu bar status updated to: (\\w+)"));
    auto matches = line.globalMatch(log());
    while (matches.hasNext())
        words.append(matches.next().captured(1));
    return words;
}
