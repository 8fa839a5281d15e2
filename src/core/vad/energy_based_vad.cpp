/*
 * Builds the energy-based detector by storing its configuration and logging every field of it.
 * reset and dispose only write a debug line, because the detector holds no state besides that
 * configuration.
 */
#include "energy_based_vad.h"

#include "features/settings/models/settings_state.h"
#include "shared/utils/app_logger.h"

EnergyBasedVAD::EnergyBasedVAD(VoiceActivityConfig config)
    : m_config(config)
{
    AppLogger::info(
        QStringLiteral("EnergyBasedVAD initialized with config: energyThreshold=%1, silenceFrames=%2, "
                       "voiceFrames=%3")
            .arg(formatReal(m_config.energyThreshold))
            .arg(m_config.silenceFrames)
            .arg(m_config.voiceFrames));
}

void EnergyBasedVAD::reset()
{
    AppLogger::debug(QStringLiteral("EnergyBasedVAD reset"));
}
void EnergyBasedVAD::dispose()
{
    AppLogger::debug(QStringLiteral("EnergyBasedVAD disposed"));
}
