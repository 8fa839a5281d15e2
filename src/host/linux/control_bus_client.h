#pragma once

#include <QString>

// A call to the running instance's control service (see ControlBusService).
namespace ControlBusClient {

struct Reply {
    enum class Outcome {
        answered,   // `value` holds a Status reply, empty for the others
        notRunning, // no session bus, or nobody owns the name
        failed,     // the instance answered with an error: `value` says which
    };
    Outcome outcome = Outcome::notRunning;
    QString value;
};

// `method`: one of the service's method names. Waits up to `timeoutMs`.
Reply call(const QString &method, int timeoutMs = 10000);

} // namespace ControlBusClient
