/*
 * Makes initialisation idempotent: a repeated call returns at once, and dispose clears the flag so
 * that the next initialize runs again.
 */
#include "silero_vad_service.h"

#include "shared/utils/app_logger.h"

QCoro::Task<> SileroVadService::initialize()
{
    if (m_initialized)
        co_return;
    AppLogger::info(QStringLiteral("Voice detection initialized"));
    m_initialized = true;
}

QCoro::Task<> SileroVadService::dispose()
{
    m_initialized = false;
    co_return;
}
