#include "command_line.h"

#include "app/cli/control_command.h"
#include "app/cli/progress_reporter.h"
#include "app/cli/transcribe_command.h"
#include "app/provider_initializer.h"
#include "host/linux/audio_file_host.h"
#include "platform/channels/channel_messenger.h"
#include "shared/utils/app_config.h"
#include "shared/utils/app_logger.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace CommandLine {

namespace {

const QStringList helpWords{QStringLiteral("help"), QStringLiteral("--help"), QStringLiteral("-h")};

QCoro::Task<int> showHelp(QStringList arguments)
{
    // "quillet help transcribe" is "quillet transcribe --help".
    for (const Command &command : commands()) {
        if (!arguments.isEmpty() && arguments.constFirst() == command.name) {
            QCoro::Task<int> running = command.run({QStringLiteral("--help")});
            co_return co_await running;
        }
    }
    const QByteArray text = helpText().toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    co_return arguments.isEmpty() ? 0 : 2;
}

const Command *commandNamed(const QString &name)
{
    for (const Command &command : commands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

// A verb for the running instance (see runControlCommand).
Command controlCommand(const QString &verb, const QString &summary)
{
    return {verb, summary,
            [verb](QStringList arguments) { return runControlCommand(verb, std::move(arguments)); }};
}

} // namespace

const std::vector<Command> &commands()
{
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
    if (argc < 2)
        return false;
    const QString first = QString::fromLocal8Bit(argv[1]);
    return helpWords.contains(first) || commandNamed(first);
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
    text += QStringLiteral("\nquillet COMMAND --help shows a command's options.\n");
    return text;
}

int run(int argc, char **argv)
{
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

    QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString name = arguments.takeFirst();
    const Command *command = commandNamed(name);
    // Otherwise a help word: what follows it says whose help.
    std::function<QCoro::Task<int>(QStringList)> body = command ? command->run : showHelp;

    int status = 0;
    QTimer::singleShot(0, &app, [&] {
        [](std::function<QCoro::Task<int>(QStringList)> body, QStringList arguments,
           int *status) -> QCoro::Task<> {
            try {
                QCoro::Task<int> running = body(std::move(arguments));
                *status = co_await running;
            } catch (...) {
                ProgressReporter().error(describeError(std::current_exception()));
                *status = 1;
            }
            QCoreApplication::exit(*status);
        }(body, arguments, &status);
    });
    QCoreApplication::exec();
    return status;
}

} // namespace CommandLine
