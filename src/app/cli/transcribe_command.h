#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

// `quillet transcribe [OPTIONS] FILE...`: the arguments after the command's
// name in, the exit status out (0 every file done, 1 a file failed or the
// model is missing, 2 a usage error). Needs a QCoreApplication and the
// audio-file channel's host; never throws.
QCoro::Task<int> runTranscribeCommand(QStringList arguments);
