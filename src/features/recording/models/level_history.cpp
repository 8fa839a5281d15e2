/*
 * Appends each recording state's level, dropping the oldest past maxEntries, and clears the list
 * once a recording ends.
 */
#include "level_history.h"

bool LevelHistory::update(const RecordingState &state)
{
    const bool recording = state.status == RecordingStatus::recording;
    const bool ended = m_wasRecording && !recording;
    m_wasRecording = recording;
    if (ended) {
        const bool had = !m_entries.isEmpty();
        m_entries.clear();
        // An end with nothing stored reports no change.
        return had;
    }
    if (!recording)
        return false;
    m_entries.append(state.volumeLevel);
    if (m_entries.size() > maxEntries)
        m_entries.removeFirst();
    return true;
}
