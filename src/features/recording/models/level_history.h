#pragma once

#include "features/recording/models/recording_state.h"

#include <QList>

// The recent microphone levels of the running recording: one entry per
// published recording state while recording, the newest last, at most 125;
// emptied when the recording ends.
class LevelHistory {
public:
    static constexpr qsizetype maxEntries = 125;

    // Takes the next published state; true when the entries changed.
    bool update(const RecordingState &state);

    const QList<double> &entries() const { return m_entries; }

private:
    QList<double> m_entries;
    bool m_wasRecording = false;
};
