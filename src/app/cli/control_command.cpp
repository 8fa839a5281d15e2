/*
 * Turns a verb from the command line into one call on the running instance's control bus, then
 * maps the reply to an exit status and printed text. A lone --help prints usage, and any other
 * argument is a usage error. Only the status verb prints the answer it gets back.
 */
#include "control_command.h"

#include "host/linux/control_bus_client.h"

#include <cstdio>

namespace {

void print(std::FILE *stream, const QString &line)
{
    const QByteArray text = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stream);
}

} // namespace

QCoro::Task<int> runControlCommand(QString verb, QStringList arguments)
{
    // Help is printed only when --help is the sole argument; --help mixed with other arguments
    // falls through to the usage error below and exits with 2.
    if (arguments == QStringList{QStringLiteral("--help")}) {
        print(stdout,
              QStringLiteral("Usage: quillet %1\n\nAsks the running Quillet to %2.")
                  .arg(verb, verb == QLatin1String("status")
                                 ? QStringLiteral("say what it is doing: idle, recording or processing")
                                 : verb + QStringLiteral(" a dictation")));
        co_return 0;
    }
    if (!arguments.isEmpty()) {
        print(stderr, QStringLiteral("quillet %1 takes no arguments").arg(verb));
        co_return 2;
    }
    // The method is named by the verb: toggle -> Toggle.
    const QString method = verb.left(1).toUpper() + verb.mid(1);
    const ControlBusClient::Reply reply = ControlBusClient::call(method);
    switch (reply.outcome) {
    case ControlBusClient::Reply::Outcome::notRunning:
        print(stderr, QStringLiteral("Quillet is not running"));
        co_return 1;
    case ControlBusClient::Reply::Outcome::failed:
        print(stderr, QStringLiteral("Quillet refused: ") + reply.value);
        co_return 1;
    case ControlBusClient::Reply::Outcome::answered:
        if (verb == QLatin1String("status"))
            print(stdout, reply.value);
        co_return 0;
    }
    // Reached only if the reply's outcome is none of the three handled above.
    co_return 1;
}
