/*
 * Decides whether the process's arguments name a command, and runs it without a window. The
 * command table is built once; isCommand consults it, and run uses it to dispatch the first
 * argument either to a command or to the help. run answers --version before any application object
 * exists, otherwise sets up a QCoreApplication, silenced console logging, the providers and the
 * audio-file host channel, then starts the chosen coroutine from a zero-delay timer so that its
 * QCoreApplication::exit reaches a running event loop.
 */
#include "command_line.h"

#include "app/cli/control_command.h"
#include "app/cli/progress_reporter.h"
#include "app/cli/transcribe_command.h"
#include "app/provider_initializer.h"
#include "host/linux/audio_file_host.h"
#include "host/linux/build_version.h"
#include "platform/channels/channel_messenger.h"
#include "shared/utils/app_config.h"
#include "shared/utils/app_logger.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace CommandLine {

namespace {

const QStringList helpWords{QStringLiteral("help"), QStringLiteral("--help"), QStringLiteral("-h")};
const QString versionWord = QStringLiteral("--version");

void writeOut(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// "help" alone exits with 0; "help" followed by a word that is no command prints the general help
// and exits with 2.
QCoro::Task<int> showHelp(QStringList arguments)
{
    // "quillet help transcribe" is "quillet transcribe --help".
    for (const Command &command : commands()) {
        if (!arguments.isEmpty() && arguments.constFirst() == command.name) {
            // For a command's help only the first word after "help" counts; any further words are
            // dropped.
            QCoro::Task<int> running = command.run({QStringLiteral("--help")});
            co_return co_await running;
        }
    }
    writeOut(helpText());
    co_return arguments.isEmpty() ? 0 : 2;
}

const Command *commandNamed(const QString &name)
{
    // Returns a pointer into the static table, which lives for the whole process.
    for (const Command &command : commands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

// A verb for the running instance (see runControlCommand).
Command controlCommand(const QString &verb, const QString &summary)
{
    // The verb is captured by value, so each table entry keeps its own.
    return {verb, summary,
            [verb](QStringList arguments) { return runControlCommand(verb, std::move(arguments)); }};
}

} // namespace

const std::vector<Command> &commands()
{
    // Built on the first call only; every later call returns the same table.
    static const std::vector<Command> table{
        {QStringLiteral("transcribe"), QStringLiteral("transcribe audio files to text or subtitles"),
         runTranscribeCommand},
        controlCommand(QStringLiteral("toggle"),
                       QStringLiteral("start a dictation, or stop and transcribe it")),
        controlCommand(QStringLiteral("start"), QStringLiteral("start a dictation")),
        controlCommand(QStringLiteral("stop"), QStringLiteral("stop the dictation and transcribe it")),
        controlCommand(QStringLiteral("cancel"), QStringLiteral("stop the dictation and discard it")),
        controlCommand(QStringLiteral("status"), QStringLiteral("print idle, recording or processing")),
    };
    return table;
}

bool isCommand(int argc, char **argv)
{
    // Without an argument the process is not a command and starts the window instead.
    if (argc < 2)
        return false;
    const QString first = QString::fromLocal8Bit(argv[1]);
    return helpWords.contains(first) || first == versionWord || commandNamed(first);
}

QString versionText()
{
    const QString commit = BuildVersion::commit();
    // The commit part is left off entirely when no commit was recorded.
    return QStringLiteral("quillet %1").arg(BuildVersion::version()) +
           (commit.isEmpty() ? QString() : QStringLiteral(" (commit %1)").arg(commit));
}

QString usageError(const QString &argument)
{
    return QStringLiteral("quillet: unknown command or option '%1'\n\n").arg(argument) + helpText();
}

QString helpText()
{
    QString text = QStringLiteral("Usage: quillet [COMMAND [OPTIONS]]\n"
                                  "\n"
                                  "Without a command, Quillet starts its window and tray icon.\n"
                                  "\n"
                                  "Commands:\n");
    for (const Command &command : commands())
        text += QStringLiteral("  %1  %2\n").arg(command.name, -12).arg(command.summary);
    text += QStringLiteral("\nOptions:\n"
                           "  -h, --help    show this help\n"
                           "  --version     print the version and the commit it was built from\n"
                           "\nquillet COMMAND --help shows a command's options.\n");
    return text;
}

// Expects isCommand to have held, since argv[1] is read before anything else is checked.
int run(int argc, char **argv)
{
    // The version alone: no application, no settings or folders touched.
    if (QString::fromLocal8Bit(argv[1]) == versionWord) {
        // Any argument after --version is a usage error with status 2.
        if (argc > 2) {
            std::fputs(qPrintable(usageError(QString::fromLocal8Bit(argv[2]))), stderr);
            return 2;
        }
        writeOut(versionText() + QLatin1Char('\n'));
        return 0;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillet"));
    AppConfig::instance().setEnvironment(Environment::production);
    // Standard error is the user's: progress and plain errors only. The
    // framed log comes back with QUILLET_LOG_LEVEL, for a user who needs it.
    if (qEnvironmentVariableIsEmpty("QUILLET_LOG_LEVEL"))
        AppLogger::setConsoleWriter([](LogLevel, const QString &) {});
    ProviderInitializer::initialize();

    // The one host channel a command needs: decoding MP3 and FLAC files.
    AudioFileHost audioFiles;
    audioFiles.install(ChannelMessenger::instance());

    // mid(1) drops the program name and takeFirst the command's name, so a command receives only
    // its own arguments.
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString name = arguments.takeFirst();
    const Command *command = commandNamed(name);
    // Otherwise a help word: what follows it says whose help.
    std::function<QCoro::Task<int>(QStringList)> body = command ? command->run : showHelp;

    int status = 0;
    // The zero-delay timer defers the coroutine until exec below runs the event loop.
    QTimer::singleShot(0, &app, [&] {
        // Every parameter is taken by value into the coroutine's frame, since the timer's lambda
        // ends at the first suspension; status points at run's local, which outlives exec.
        [](std::function<QCoro::Task<int>(QStringList)> body, QStringList arguments,
           int *status) -> QCoro::Task<> {
            try {
                QCoro::Task<int> running = body(std::move(arguments));
                *status = co_await running;
            } catch (...) {
                // Any exception from a command becomes one error line and status 1.
                ProgressReporter().error(describeError(std::current_exception()));
                *status = 1;
            }
            QCoreApplication::exit(*status);
        }(body, arguments, &status);
    });
    QCoreApplication::exec();
    // Holds the status the coroutine stored before it ended the event loop.
    return status;
}

} // namespace CommandLine
