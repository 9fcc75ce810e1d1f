// The sound server's default output, through libpulse loaded at run time.
#include "platform/mixer/DefaultOutputWatch.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <dlfcn.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace mixer {
namespace {

// The client library's functions that the watch calls.
#define VIVARIDO_PULSE_FUNCTIONS(F)                                                                                 \
    F(pa_threaded_mainloop_new)                                                                                    \
    F(pa_threaded_mainloop_free)                                                                                   \
    F(pa_threaded_mainloop_start)                                                                                  \
    F(pa_threaded_mainloop_stop)                                                                                   \
    F(pa_threaded_mainloop_get_api)                                                                                \
    F(pa_context_new)                                                                                              \
    F(pa_context_unref)                                                                                            \
    F(pa_context_connect)                                                                                          \
    F(pa_context_disconnect)                                                                                       \
    F(pa_context_get_state)                                                                                        \
    F(pa_context_set_state_callback)                                                                               \
    F(pa_context_set_subscribe_callback)                                                                           \
    F(pa_context_subscribe)                                                                                        \
    F(pa_context_get_server_info)                                                                                  \
    F(pa_operation_unref)

// Pointer types come from the library's own headers through decltype, so a call through the table
// is checked like a direct one. Adding a name to the list above declares its member here and also
// loads it in pulse().
struct Pulse {
#define VIVARIDO_PULSE_MEMBER(name) decltype(&::name) name = nullptr;
    VIVARIDO_PULSE_FUNCTIONS(VIVARIDO_PULSE_MEMBER)
#undef VIVARIDO_PULSE_MEMBER
};

// Loaded when first needed rather than linked: the library and the codec libraries behind it would otherwise be
// mapped at every start, before the first window, and a machine without a sound server need not have it.
// ALSA's own sound-server plug-in has usually loaded it already by then.
const Pulse* pulse()
{
    // Runs once, even when several threads arrive together. A failed load is remembered too, so
    // later calls return null without trying again.
    static const std::optional<Pulse> loaded = []() -> std::optional<Pulse> {
        void* library = ::dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return std::nullopt;
        Pulse api;
        bool complete = true;
// One missing function rejects the whole table, so code holding a non-null pulse() need not test
// single pointers.
#define VIVARIDO_PULSE_LOAD(name)                                                                                   \
    api.name = reinterpret_cast<decltype(api.name)>(::dlsym(library, #name));                                      \
    complete = complete && api.name != nullptr;
        VIVARIDO_PULSE_FUNCTIONS(VIVARIDO_PULSE_LOAD)
#undef VIVARIDO_PULSE_LOAD
        // Never unloaded: the library keeps threads and atexit handlers of its own.
        return complete ? std::optional<Pulse>(api) : std::nullopt;
    }();
    return loaded ? &*loaded : nullptr;
}

}  // namespace

// What the server's thread has heard, shared with the threads that ask. Each access takes the
// lock.
struct DefaultOutputWatch::Heard {
    mutable std::mutex lock;
    std::condition_variable changed;
    std::optional<std::string> output;  // none until the server first answered
    // True from the start, before any connection exists, so that connect() can read false as a
    // definite failure. Nothing sets it back to true.
    bool connected = true;
};

DefaultOutputWatch::DefaultOutputWatch()
    : heard_(std::make_unique<Heard>()), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

// Also cleans up after a connect() that gave up halfway, hence the null tests. Dereferencing
// pulse() holds because start() creates a watch only once the library has loaded.
DefaultOutputWatch::~DefaultOutputWatch()
{
    const Pulse& api = *pulse();
    // Stopping joins the server's thread, so no callback runs on a watch that is going.
    if (loop_ != nullptr)
        api.pa_threaded_mainloop_stop(loop_);
    // The context works on the loop's API, so it goes before the loop is freed. Disconnecting can
    // still run the state callback, on this thread; it takes the lock in heard_, which outlives
    // this body.
    if (context_ != nullptr) {
        api.pa_context_disconnect(context_);
        api.pa_context_unref(context_);
    }
    if (loop_ != nullptr)
        api.pa_threaded_mainloop_free(loop_);
    // Closed only after the loop has stopped, or a late callback could write to a descriptor
    // number already reused elsewhere.
    if (wake_ >= 0)
        ::close(wake_);
}

std::unique_ptr<DefaultOutputWatch> DefaultOutputWatch::start(std::chrono::milliseconds bound)
{
    if (pulse() == nullptr)
        return nullptr;
    std::unique_ptr<DefaultOutputWatch> watch(new DefaultOutputWatch());
    if (watch->wake_ < 0 || !watch->connect(bound))
        return nullptr;
    return watch;
}

// Blocks until the server first names its output, the connection fails or the bound runs out. On
// false, whatever was created stays in the members for the destructor.
bool DefaultOutputWatch::connect(std::chrono::milliseconds bound)
{
    const Pulse& api = *pulse();
    loop_ = api.pa_threaded_mainloop_new();
    if (loop_ == nullptr)
        return false;
    context_ = api.pa_context_new(api.pa_threaded_mainloop_get_api(loop_), "Vivarido");
    if (context_ == nullptr)
        return false;
    // Set before connecting, so no state change is missed. The lambdas capture nothing because the
    // library takes plain C function pointers; the watch travels as the user data.
    api.pa_context_set_state_callback(
        context_,
        [](pa_context* context, void* self) {
            auto& watch = *static_cast<DefaultOutputWatch*>(self);
            const Pulse& library = *pulse();
            switch (library.pa_context_get_state(context)) {
            case PA_CONTEXT_READY:
                library.pa_context_set_subscribe_callback(
                    context,
                    [](pa_context*, pa_subscription_event_type_t event, std::uint32_t, void* watched) {
                        // A change of the server's defaults; which one is learnt from its information.
                        if ((event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER)
                            static_cast<DefaultOutputWatch*>(watched)->askServer();
                    },
                    self);
                // Dropping the reference doesn't cancel the request.
                if (pa_operation* subscribing =
                        library.pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr))
                    library.pa_operation_unref(subscribing);
                // Asked after subscribing: a change made between the two requests is then in the
                // answer, and a later one raises an event.
                watch.askServer();
                return;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED: {
                const std::lock_guard guard(watch.heard_->lock);
                watch.heard_->connected = false;
                watch.heard_->changed.notify_all();
                return;
            }
            default:
                return;
            }
        },
        this);
    // Never start a server: a desktop without one has no default output to follow.
    if (api.pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
        || api.pa_threaded_mainloop_start(loop_) < 0)
        return false;

    std::unique_lock guard(heard_->lock);
    // The condition is tested before sleeping, so an answer that came before this point isn't
    // missed. With a bound of 500 ms and an answer after 20 ms, the wait ends at about 20 ms.
    heard_->changed.wait_for(guard, bound, [this] { return heard_->output || !heard_->connected; });
    // An empty name counts as an answer; only silence is a failure.
    return heard_->output.has_value();
}

// Returns at once; the answer arrives later in the callback on the loop's thread.
void DefaultOutputWatch::askServer()
{
    const Pulse& api = *pulse();
    pa_operation* asking = api.pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* self) {
            auto& watch = *static_cast<DefaultOutputWatch*>(self);
            // Copied because the information belongs to the library and lasts only for the
            // callback. A failed request gives a null info and is recorded as an empty name.
            const std::string output = info != nullptr && info->default_sink_name != nullptr ? info->default_sink_name : "";
            const std::lock_guard guard(watch.heard_->lock);
            // Server events also come for other changes, which end here. An output not yet heard
            // differs even from an empty name, so the first answer always gets through.
            if (watch.heard_->output == output)
                return;
            const bool first = !watch.heard_->output;
            watch.heard_->output = output;
            watch.heard_->changed.notify_all();
            // The first answer only releases connect(); later ones make the descriptor readable.
            // Answers A, A, B store A, drop the repeat, then store B and signal once.
            if (!first) {
                const std::uint64_t one = 1;
                [[maybe_unused]] const auto written = ::write(watch.wake_, &one, sizeof one);
            }
        },
        this);
    if (asking != nullptr)
        api.pa_operation_unref(asking);
}

// Returns a copy, since the server's thread may replace the name as soon as the lock is released.
std::string DefaultOutputWatch::output() const
{
    const std::lock_guard guard(heard_->lock);
    return heard_->output.value_or(std::string());
}

bool DefaultOutputWatch::connected() const
{
    const std::lock_guard guard(heard_->lock);
    return heard_->connected;
}

// One read resets the counter however many changes it holds: after three, it reads 3 and leaves 0.
// With none pending, the non-blocking read fails at once and is ignored. Clear before calling
// output(), or a change between the two calls would lose its signal.
void DefaultOutputWatch::clearChange()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(wake_, &count, sizeof count);
}

}  // namespace mixer
