#pragma once

#include "shared/utils/app_exception.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <exception>
#include <memory>
#include <optional>

// Runs the event loop until the task ends and returns its value, or rethrows
// its exception. (QCoro::waitFor never returns when the task throws after it
// has suspended.) A task still running after the timeout throws.
template <typename T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = 120000)
{
    struct Outcome {
        bool finished = false;
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    };
    // Shared so that a task ending after the timeout writes to live memory.
    auto outcome = std::make_shared<Outcome>();
    [](QCoro::Task<T> task, std::shared_ptr<Outcome> outcome) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                outcome->value = true;
            } else {
                outcome->value = co_await task;
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
        outcome->finished = true;
    }(std::move(task), outcome);
    if (!QTest::qWaitFor([&] { return outcome->finished; }, timeoutMs))
        throw AppException(QStringLiteral("The task did not finish in time"));
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

// The text form of the error the task ends with, or "no error".
template <typename T>
QString errorOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const AppException &error) {
        return error.toString();
    }
    return QStringLiteral("no error");
}
