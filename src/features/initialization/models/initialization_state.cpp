/*
 * Names the statuses and derives new states. copyWith copies this state and overwrites only the
 * fields given, except the step, which it always replaces. toString renders the status name, the
 * progress as a percentage and the step, for logs.
 */
#include "initialization_state.h"

QString initializationStatusName(InitializationStatus status)
{
    static const char *const names[] = {
        "idle", "checkingModel", "downloadingModel", "verifyingModel", "loadingModel", "ready", "error"};
    // Indexes by the enumerator's value, so the names must stay in the enumeration's order.
    return QString::fromLatin1(names[static_cast<int>(status)]);
}

InitializationState InitializationState::copyWith(std::optional<QString> newStep,
                                                  std::optional<InitializationStatus> newStatus,
                                                  std::optional<QString> newErrorMessage,
                                                  std::optional<double> newProgress) const
{
    InitializationState next = *this;
    // Unconditional: passing no value clears the step.
    next.step = std::move(newStep);
    if (newStatus)
        next.status = *newStatus;
    if (newErrorMessage)
        next.errorMessage = std::move(newErrorMessage);
    if (newProgress)
        next.downloadProgress = *newProgress;
    return next;
}

QString InitializationState::toString() const
{
    return QStringLiteral("InitializationState(status: InitializationStatus.%1, progress: %2%, step: %3)")
        .arg(initializationStatusName(status), QString::number(downloadProgress * 100.0, 'f', 1),
             step.value_or(QStringLiteral("null")));
}
