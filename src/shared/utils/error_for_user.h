#pragma once

#include <QString>

#include <exception>

// Errors as the user reads them: the message the window shows, then in a few
// words why ("Failed to start recording: could not create the recording
// folder ~/Quillet/Live"). The log keeps the full text form.
namespace ErrorForUser {

// `path` with the home folder written "~".
QString homeRelative(const QString &path);

// Why `error` happened, in a few words: a file error's operation with the
// system's reason ("Cannot write file (No space left on device)"), an
// application error's message, else its text form.
QString reason(std::exception_ptr error);

// "<message>: <reason>"; a reason that repeats the message ("Failed to start
// recording: <platform reason>") loses the repeat.
QString withReason(const QString &message, std::exception_ptr error);

} // namespace ErrorForUser
