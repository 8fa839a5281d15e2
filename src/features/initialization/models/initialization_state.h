#pragma once

#include <QString>

#include <optional>

enum class InitializationStatus {
    idle,
    checkingModel,
    downloadingModel,
    verifyingModel,
    loadingModel,
    ready,
    error
};

// "checkingModel" and so on; the text form adds "InitializationStatus.".
QString initializationStatusName(InitializationStatus status);

// Where the start-up sequence stands.
struct InitializationState {
    InitializationStatus status = InitializationStatus::idle;
    std::optional<QString> errorMessage;
    double downloadProgress = 0.0; // of the current phase, 0 to 1
    std::optional<QString> step;   // a line describing the current step
    // While downloading: its figures, or the wait before the next attempt.
    std::optional<QString> downloadDetail;

    bool operator==(const InitializationState &) const = default;

    // The step is always replaced (it may become none); the rest only when given.
    InitializationState copyWith(std::optional<QString> newStep,
                                 std::optional<InitializationStatus> newStatus = {},
                                 std::optional<QString> newErrorMessage = {},
                                 std::optional<double> newProgress = {}) const;

    // "InitializationState(status: InitializationStatus.ready, progress: 100.0%, step: Ready)".
    QString toString() const;
};
