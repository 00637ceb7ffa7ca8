/*
 * Checks whether a PulseAudio server can take a stream by connecting a client on a private main
 * loop, without letting it start a server. Once the context is ready it sends one server-info
 * request. The readServerInfo callback writes its verdict into a ServerQuery on the stack. Each
 * pass of the loop runs one main-loop iteration until the callback has answered, the context
 * fails, or the deadline passes. Teardown then goes from the pending operation to the context to
 * the loop, and the function returns the recorded problem, which is empty on success.
 */
#include "ofSoundServer.h"

#include <pulse/pulseaudio.h>

#include <chrono>

namespace {

// Shared between the loop and the callback: answered ends the loop, and problem stays empty unless
// a check fails.
struct ServerQuery {
    bool answered = false;
    std::string problem;
};

void readServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
    auto* query = static_cast<ServerQuery*>(userdata);
    query->answered = true;
    if (info == nullptr)
        query->problem = "the sound server did not describe itself";
    else if (info->default_source_name == nullptr || *info->default_source_name == '\0')
        query->problem = "the sound server has no default source";
    else if (info->default_sink_name == nullptr || *info->default_sink_name == '\0')
        query->problem = "the sound server has no default sink";
}

std::string contextError(pa_context* context) {
    return std::string("no sound server (") + pa_strerror(pa_context_errno(context)) + ")";
}

} // namespace

std::string ofSoundServer::whyNoStream(int timeoutMillis) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMillis);

    pa_mainloop* loop = pa_mainloop_new();
    if (loop == nullptr)
        return "the sound server's client could not start";
    // Null when the client cannot map its memory pool.
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Quillmere");
    if (context == nullptr) {
        pa_mainloop_free(loop);
        return "no memory left for the sound server's client";
    }
    ServerQuery query;
    pa_operation* asking = nullptr;
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        query.problem = contextError(context);
    } else {
        // The state is checked before each iteration, so a context that fails or is terminated
        // ends the wait at once.
        while (!query.answered) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state)) {
                query.problem = contextError(context);
                break;
            }
            // The null check on asking sends the request only once, however many passes the
            // context stays ready.
            if (state == PA_CONTEXT_READY && asking == nullptr) {
                asking = pa_context_get_server_info(context, readServerInfo, &query);
                if (asking == nullptr) {
                    query.problem = "the sound server could not be asked";
                    break;
                }
            }
            // Kept in microseconds because pa_mainloop_prepare takes its timeout in them; the
            // default 2000 ms gives about 2000000 on the first pass, so one poll never outlasts
            // the deadline.
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                query.problem = "the sound server did not answer";
                break;
            }
            if (pa_mainloop_prepare(loop, static_cast<int>(left)) < 0 || pa_mainloop_poll(loop) < 0 ||
                pa_mainloop_dispatch(loop) < 0) {
                query.problem = "the sound server could not be asked";
                break;
            }
        }
    }
    if (asking != nullptr) {
        // So readServerInfo is never called once the query is gone.
        if (pa_operation_get_state(asking) == PA_OPERATION_RUNNING)
            pa_operation_cancel(asking);
        pa_operation_unref(asking);
    }
    // The context is unreferenced before the loop is freed, because the context was made on that
    // loop's API.
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return query.problem;
}
