#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>
#include <vector>

// The process started as a command instead of the application: `quillet
// <command> ...` runs with a QCoreApplication only, before any window or
// display is needed, and ends with the command's exit status.
namespace CommandLine {

struct Command {
    QString name;
    QString summary;
    // The arguments after the command's name; the exit status.
    std::function<QCoro::Task<int>(QStringList)> run;
};

// Every command, in the order `quillet --help` lists them.
const std::vector<Command> &commands();

// True when argv names a command or asks for the commands' help or the version.
bool isCommand(int argc, char **argv);

// Runs it; the process's exit status.
int run(int argc, char **argv);

// The text of `quillet --help`.
QString helpText();

// "quillet <version> (commit <commit>)", the commit left out when the build
// knew none: what `quillet --version` prints.
QString versionText();

// What standard error gets for an argument nobody understands: the argument,
// then the help.
QString usageError(const QString &argument);

} // namespace CommandLine
