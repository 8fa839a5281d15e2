#include "pulse_default_source.h"

#include <pulse/pulseaudio.h>

#include <chrono>

namespace {

struct Query {
    pa_mainloop *loop = nullptr;
    std::optional<QByteArray> name;
    bool done = false;
};

void onServerInfo(pa_context *, const pa_server_info *info, void *data)
{
    auto *query = static_cast<Query *>(data);
    if (info && info->default_source_name && *info->default_source_name)
        query->name = QByteArray(info->default_source_name);
    query->done = true;
}

void onContextState(pa_context *context, void *data)
{
    auto *query = static_cast<Query *>(data);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        pa_operation_unref(pa_context_get_server_info(context, onServerInfo, query));
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        query->done = true;
        break;
    default:
        break;
    }
}

} // namespace

std::optional<QByteArray> pulseDefaultSourceName()
{
    Query query;
    query.loop = pa_mainloop_new();
    if (!query.loop)
        return std::nullopt;
    pa_context *context = pa_context_new(pa_mainloop_get_api(query.loop), "Quillet");
    if (context) {
        pa_context_set_state_callback(context, onContextState, &query);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            // Waits of at most 100 ms each, so that a silent server cannot hold us.
            while (!query.done && std::chrono::steady_clock::now() < deadline) {
                if (pa_mainloop_prepare(query.loop, 100000) < 0 || pa_mainloop_poll(query.loop) < 0 ||
                    pa_mainloop_dispatch(query.loop) < 0)
                    break;
            }
            pa_context_disconnect(context);
        }
        pa_context_unref(context);
    }
    pa_mainloop_free(query.loop);
    return query.name;
}
