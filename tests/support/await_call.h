#pragma once

#include "platform/channels/platform_exception.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QVariant>

#include <memory>

// How a channel call ended, for tests.
struct CallOutcome {
    bool finished = false;
    QVariant value;
    QString errorType; // typeName() of the exception; empty on success
    QString code;      // PlatformException only
    QString message;
};

// Runs the event loop until the call ends or the timeout passes; check
// `finished` for the latter.
inline CallOutcome awaitCall(QCoro::Task<QVariant> task, int timeoutMs = 5000)
{
    // Shared so that a call ending after the timeout writes to live memory.
    auto outcome = std::make_shared<CallOutcome>();
    [](QCoro::Task<QVariant> task, std::shared_ptr<CallOutcome> outcome) -> QCoro::Task<> {
        try {
            outcome->value = co_await task;
        } catch (const PlatformException &error) {
            outcome->errorType = error.typeName();
            outcome->code = error.code();
            outcome->message = error.message();
        } catch (const AppException &error) {
            outcome->errorType = error.typeName();
            outcome->message = error.message();
        }
        outcome->finished = true;
    }(std::move(task), outcome);
    static_cast<void>(QTest::qWaitFor([&] { return outcome->finished; }, timeoutMs));
    return *outcome;
}
