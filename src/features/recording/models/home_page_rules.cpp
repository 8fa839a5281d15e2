/*
 * Decides, from plain inputs, what the home page's waveform box shows, how tall it is, whether the
 * expanded layout fits and what the control bar offers. The waveform choice walks a table of
 * predicates in order; the control bar is built from canStart plus the microphone and model flags.
 * The name functions turn the waveform and action enums into lower-camel strings.
 */
#include "home_page_rules.h"

#include <array>

namespace HomePageRules {

namespace {

// A predicate and what to show when it holds; the lambdas capture nothing, so they convert to
// plain function pointers and the table can be constexpr.
struct ContentRow {
    bool (*matches)(const WaveformInputs &);
    WaveformContent content;
};

bool finished(const WaveformInputs &in)
{
    // Completed with no transcript is not finished, and falls through to the level history.
    return in.transcription == TranscriptionStatus::completed && in.hasTranscript;
}

// First match wins; the last row always matches.
constexpr std::array<ContentRow, 6> contentTable{{
    {[](const WaveformInputs &in) { return in.recording == RecordingStatus::recording; },
     WaveformContent::oscilloscope},
    {[](const WaveformInputs &in) { return in.recording == RecordingStatus::processing; },
     WaveformContent::levelHistory},
    {[](const WaveformInputs &in) { return finished(in) && in.expanded; }, WaveformContent::transcriptArea},
    {[](const WaveformInputs &in) { return finished(in) && !in.expanded; }, WaveformContent::transcriptLine},
    {[](const WaveformInputs &in) { return in.transcription == TranscriptionStatus::transcribing; },
     WaveformContent::transcribing},
    {[](const WaveformInputs &) { return true; }, WaveformContent::levelHistory},
}};

} // namespace

QString waveformContentName(WaveformContent content)
{
    switch (content) {
    case WaveformContent::oscilloscope:
        return QStringLiteral("oscilloscope");
    case WaveformContent::levelHistory:
        return QStringLiteral("levelHistory");
    case WaveformContent::transcriptArea:
        return QStringLiteral("transcriptArea");
    case WaveformContent::transcriptLine:
        return QStringLiteral("transcriptLine");
    case WaveformContent::transcribing:
        return QStringLiteral("transcribing");
    }
    return {};
}

WaveformContent waveformContent(const WaveformInputs &inputs)
{
    // Recording outranks everything, then processing, so a finished transcript from an earlier run
    // is hidden while a new one records.
    for (const ContentRow &row : contentTable) {
        if (row.matches(inputs))
            return row.content;
    }
    // Not reached while the last row matches everything; it gives the same answer as that row.
    return WaveformContent::levelHistory;
}

double waveformHeightFor(const WaveformInputs &inputs)
{
    // Only an expanded, finished transcript gets the taller box; a collapsed one shows a single
    // line at normal height.
    return inputs.expanded && finished(inputs) ? waveformTranscriptHeight : waveformHeight;
}

bool showsExpandedLayout(bool expanded, double availableHeight)
{
    // Expanded but shorter than the minimum falls back to the compact layout.
    return expanded && availableHeight >= expandedLayoutMinHeight;
}

QString primaryActionName(PrimaryAction action)
{
    switch (action) {
    case PrimaryAction::none:
        return QStringLiteral("none");
    case PrimaryAction::grantMicrophone:
        return QStringLiteral("grantMicrophone");
    case PrimaryAction::start:
        return QStringLiteral("start");
    case PrimaryAction::stop:
        return QStringLiteral("stop");
    }
    return {};
}

bool canStart(const ControlBarInputs &inputs)
{
    // Start, the grant button and settings all need no recording, no processing and no running
    // upload.
    return inputs.recording != RecordingStatus::recording &&
           inputs.recording != RecordingStatus::processing && !inputs.uploadBusy;
}

ControlBar controlBar(const ControlBarInputs &inputs)
{
    ControlBar bar;
    const bool startable = canStart(inputs);
    bar.showsUploadProgress = inputs.uploadBusy;
    if (startable)
        bar.primaryAction = inputs.microphoneGranted.value_or(false) || inputs.microphoneMissing
                                ? PrimaryAction::start
                                : PrimaryAction::grantMicrophone;
    else if (inputs.recording == RecordingStatus::recording)
        bar.primaryAction = PrimaryAction::stop;
    // Start stays visible but disabled without a model, with a tooltip saying why; Grant is not
    // affected.
    if (bar.primaryAction == PrimaryAction::start && !inputs.modelLoaded) {
        bar.startEnabled = false;
        bar.startTooltip = QStringLiteral("No model loaded");
    }
    // Settings follow startable, so a running upload disables them too.
    bar.settingsEnabled = startable;
    bar.settingsTooltip =
        startable ? QStringLiteral("Settings") : QStringLiteral("Settings disabled during recording");
    bar.expandTooltip = inputs.expanded ? QStringLiteral("Collapse window") : QStringLiteral("Expand window");
    return bar;
}

} // namespace HomePageRules
