#pragma once

#include "core/whisper/domain/domain_suggestion.h"

#include <QCoro/QCoroTask>

#include <optional>

// Tells which vocabulary domain suits the application in front. Keeps nothing
// between calls.
class DomainContextService {
public:
    DomainContextService() = default;
    virtual ~DomainContextService() = default;
    DomainContextService(const DomainContextService &) = delete;
    DomainContextService &operator=(const DomainContextService &) = delete;

    // None when there is nothing to suggest, or the suggestion cannot be had
    // (logged). A suggestion of the wrong shape throws AppException to the
    // caller.
    virtual QCoro::Task<std::optional<DomainSuggestion>> getCurrentDomainSuggestion() = 0;
};
