/*
 * Lists the server's microphones, meaning sources that do not monitor an output, using a
 * short-lived single-threaded main loop that is stepped by hand. Once the context is READY, its
 * state callback issues a server-info query and a source-list query. Their callbacks fill a stack
 * Query and count down pending. The loop runs until both answers are in, the connection fails, or
 * one second passes. pulseMicrophoneName picks the source to record from that list.
 */
#include "pulse_default_source.h"

#include <pulse/pulseaudio.h>

#include <QList>

#include <chrono>

namespace {

struct Query {
    std::optional<QByteArray> defaultSource;
    QList<PulseInput> microphones;
    // Starts at 1 for the connection and becomes 2 when READY issues both queries; each query's
    // end subtracts 1, so 0 means both have answered.
    int pending = 0; // answers still to come
    bool failed = false;
};

void onServerInfo(pa_context *, const pa_server_info *info, void *data)
{
    auto *query = static_cast<Query *>(data);
    // An absent or empty default name leaves defaultSource unset.
    if (info && info->default_source_name && *info->default_source_name)
        query->defaultSource = QByteArray(info->default_source_name);
    --query->pending;
}

void onSourceInfo(pa_context *, const pa_source_info *info, int eol, void *data)
{
    auto *query = static_cast<Query *>(data);
    // The list's end is counted once, however many sources came before it.
    if (eol) {
        --query->pending;
        return;
    }
    // Monitors of sinks carry a sink index and are skipped; a source without a description is
    // shown by its name.
    if (info && info->monitor_of_sink == PA_INVALID_INDEX && info->name) {
        const QByteArray name(info->name);
        query->microphones.append(
            {name, info->description ? QString::fromUtf8(info->description) : QString::fromUtf8(name)});
    }
}

void onContextState(pa_context *context, void *data)
{
    auto *query = static_cast<Query *>(data);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        query->pending = 2;
        // The operations are released at once; completion is tracked through pending, not through
        // them.
        pa_operation_unref(pa_context_get_server_info(context, onServerInfo, query));
        pa_operation_unref(pa_context_get_source_info_list(context, onSourceInfo, query));
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        query->failed = true;
        break;
    default:
        break;
    }
}

} // namespace

std::optional<QList<PulseInput>> pulseMicrophones()
{
    Query query;
    query.pending = 1; // the connection
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop)
        return std::nullopt;
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "Quillet");
    if (context) {
        pa_context_set_state_callback(context, onContextState, &query);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            // Waits of at most 100 ms each, so that a silent server cannot hold us.
            while (query.pending > 0 && !query.failed && std::chrono::steady_clock::now() < deadline) {
                // 100000 µs caps each wait at 100 ms, so the one-second deadline is checked at
                // least ten times.
                if (pa_mainloop_prepare(loop, 100000) < 0 || pa_mainloop_poll(loop) < 0 ||
                    pa_mainloop_dispatch(loop) < 0)
                    break;
            }
            // Cleared first, so the TERMINATED state caused by this disconnect does not set failed
            // in a Query that is about to go out of scope.
            pa_context_set_state_callback(context, nullptr, nullptr); // the end is ours, not a failure
            pa_context_disconnect(context);
        }
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    // An unanswered query or a failed connection gives no list at all rather than a partial one.
    if (query.pending > 0 || query.failed)
        return std::nullopt;
    QList<PulseInput> microphones = query.microphones;
    for (qsizetype index = 0; index < microphones.size(); ++index) {
        // The default is moved to the front only when it is in the list; a default that is a
        // monitor leaves the server's order unchanged.
        if (query.defaultSource && microphones[index].name == *query.defaultSource) {
            microphones.move(index, 0);
            break;
        }
    }
    return microphones;
}

std::optional<QByteArray> pulseMicrophoneName(const QByteArray &preferred)
{
    const std::optional<QList<PulseInput>> microphones = pulseMicrophones();
    if (!microphones || microphones->isEmpty())
        return std::nullopt;
    for (const PulseInput &microphone : *microphones) {
        // An empty `preferred` never matches, so the first entry is used; that entry is the
        // default whenever the default is a microphone.
        if (!preferred.isEmpty() && microphone.name == preferred)
            return microphone.name;
    }
    return microphones->first().name;
}
