#pragma once

#include "features/recording/models/recording_state.h"
#include "features/transcription/models/transcription_state.h"

#include <QString>

#include <optional>

// What the home page shows for a given state, apart from any window.
namespace HomePageRules {

// What the box above the control bar holds.
enum class WaveformContent { oscilloscope, levelHistory, transcriptArea, transcriptLine, transcribing };

// "oscilloscope", "levelHistory", "transcriptArea", "transcriptLine", "transcribing".
QString waveformContentName(WaveformContent content);

struct WaveformInputs {
    RecordingStatus recording = RecordingStatus::idle;
    TranscriptionStatus transcription = TranscriptionStatus::idle;
    bool hasTranscript = false; // non-empty transcribed text
    bool expanded = false;
};

// The first matching row of the content table.
WaveformContent waveformContent(const WaveformInputs &inputs);

inline constexpr double waveformHeight = 60.0;
inline constexpr double waveformTranscriptHeight = 200.0;
// Taller only to read a finished transcript in the expanded window.
double waveformHeightFor(const WaveformInputs &inputs);

// The expanded form needs this much height; below it the strip stays.
inline constexpr double expandedLayoutMinHeight = 350.0;
bool showsExpandedLayout(bool expanded, double availableHeight);

// The button at the left of the control bar.
enum class PrimaryAction { none, grantMicrophone, start, stop };

// "none", "grantMicrophone", "start", "stop".
QString primaryActionName(PrimaryAction action);

struct ControlBarInputs {
    RecordingStatus recording = RecordingStatus::idle;
    bool uploadBusy = false;
    std::optional<bool> microphoneGranted; // none while not yet known
    bool expanded = false;
    // There is no microphone at all: nothing to grant, Start says so.
    bool microphoneMissing = false;
    // Without a model a dictation could not be transcribed.
    bool modelLoaded = true;
};

struct ControlBar {
    bool showsUploadProgress = false;
    PrimaryAction primaryAction = PrimaryAction::none;
    // Start can be pressed; when not, the tooltip says why.
    bool startEnabled = true;
    QString startTooltip;
    bool settingsEnabled = false;
    QString settingsTooltip;
    QString expandTooltip;

    bool operator==(const ControlBar &) const = default;
};

// Neither recording, nor processing, nor a file upload running.
bool canStart(const ControlBarInputs &inputs);
ControlBar controlBar(const ControlBarInputs &inputs);

} // namespace HomePageRules
