#pragma once

#include <QCoro/QCoroTask>

// The voice-detection step of start-up: tracks whether it has run.
class SileroVadService {
public:
    bool isInitialized() const { return m_initialized; }
    QCoro::Task<> initialize();
    QCoro::Task<> dispose();

private:
    bool m_initialized = false;
};
