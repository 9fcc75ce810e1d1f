// A music library dropped on the running player as a file manager drops it (the X drag-and-drop protocol,
// XDND), while a probe asks the player over MPRIS for a property every 5 ms, which its window's thread
// answers. Prints the time from the drop to the list shown (the first answer that the player can play
// something: its list was empty before), the longest the window's thread took to answer meanwhile, and
// the player's resident memory before and at its highest.
// Usage: vivarido_library_drop_bench FOLDER PLAYER_PID WINDOW_ID
#include "BenchClock.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using bench::Clock;

// Finds the line that starts with the field name and a colon; atol then skips the padding and
// stops before the unit, so "VmRSS:   51200 kB" gives 51200. Returns -1 when the process is gone
// or has no such field.
long statusKilobytes(long pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::atol(line.c_str() + prefix.size());
    return -1;
}

// The drag source: one unmapped window that owns the drag's selection and offers the folder as text/uri-list.
class DragSource {
public:
    // A null display name makes xcb take the one in DISPLAY. On a failed connection xcb still
    // returns an object, so the constructor leaves early with screen_ null, which is what
    // connected() tests.
    DragSource() : connection_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection_))
            return;
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen_->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
        // Each name costs a round trip to the X server, so all are resolved here, before anything
        // is timed. A name used later but absent from this list would read as atom 0 from the map.
        for (const char* name : {"XdndAware", "XdndSelection", "XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop",
                                 "XdndFinished", "XdndLeave", "XdndActionCopy", "text/uri-list", "TARGETS", "ATOM"})
            atoms_[name] = atom(name);
        xcb_flush(connection_);
    }
    ~DragSource()
    {
        if (connection_ != nullptr)
            xcb_disconnect(connection_);
    }
    bool connected() const { return screen_ != nullptr; }

    // Drags the uri list onto the window and drops it; `dropped` is set as the drop is sent. Empty on
    // success, else what went wrong.
    std::string drop(xcb_window_t target, const std::string& uriList, std::atomic<Clock::rep>& dropped)
    {
        // Kept in the object because the target asks for the data later, while waitFor() runs, and
        // answer() sends it from here.
        uriList_ = uriList;
        // The selection must be owned before the target hears of the drag: it fetches the list by
        // converting XdndSelection, and the server passes that request to the owner.
        xcb_set_selection_owner(connection_, window_, atoms_["XdndSelection"], XCB_CURRENT_TIME);
        // XDND positions are relative to the root window, so the point (150, 200) inside the
        // player's window is translated first. For a window at (300, 100) it becomes (450, 300).
        const auto translated = std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)>(
            xcb_translate_coordinates_reply(connection_,
                                            xcb_translate_coordinates(connection_, target, screen_->root, 150, 200),
                                            nullptr),
            &std::free);
        if (!translated)
            return "the player's window cannot be found";
        // x goes in the high 16 bits and y in the low ones: (450, 300) packs to 0x01C2012C. The
        // 16-bit cast keeps a negative y from spilling ones into the x half.
        const std::uint32_t at = (std::uint32_t(translated->dst_x) << 16) | std::uint16_t(translated->dst_y);
        // The top byte of the second word is the protocol version, 5. Its lowest bit stays clear,
        // which says that the types offered all fit in this message.
        send(target, "XdndEnter", {window_, 5u << 24, atoms_["text/uri-list"], 0, 0});
        send(target, "XdndPosition", {window_, 0, at, XCB_CURRENT_TIME, atoms_["XdndActionCopy"]});
        bool accepted = false;
        if (!waitFor([&](const xcb_client_message_event_t& message) {
                if (message.type != atoms_["XdndStatus"])
                    return false;
                // Bit 0 of the second word tells whether the target would take a drop at this
                // point.
                accepted = message.data.data32[1] & 1;
                return true;
            }))
            return "no answer to the drag";
        if (!accepted) {
            // Ends the drag on the target's side too, which would otherwise still expect a
            // position or a drop.
            send(target, "XdndLeave", {window_, 0, 0, 0, 0});
            return "the player refused the drag";
        }
        // Stored before the message goes out, so the probing thread cannot see the list filled by
        // this drop while the time is still 0.
        dropped = Clock::now().time_since_epoch().count();
        send(target, "XdndDrop", {window_, 0, XCB_CURRENT_TIME, 0, 0});
        // This wait also does the transfer: the target's request for the uri list arrives here and
        // waitFor() answers it before XdndFinished can come.
        if (!waitFor([&](const xcb_client_message_event_t& message) { return message.type == atoms_["XdndFinished"]; }))
            return "the drop was not finished";
        return {};
    }

private:
    xcb_atom_t atom(const char* name)
    {
        const auto reply = std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)>(
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr),
            &std::free);
        return reply ? reply->atom : XCB_ATOM_NONE;
    }

    // Event data has room for five 32-bit words, so no caller may pass more. With an empty event
    // mask the server delivers the message to the client that created the target window.
    void send(xcb_window_t target, const char* type, std::initializer_list<std::uint32_t> data)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = target;
        message.type = atoms_[type];
        std::copy(data.begin(), data.end(), message.data.data32);
        xcb_send_event(connection_, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

    // Gives the selection's contents to whoever asks for them.
    void answer(const xcb_selection_request_event_t& request)
    {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = request.property;
        // The property is written before the notification is sent, since the requestor reads it as
        // soon as it is notified. Format 8 makes the length a count of bytes.
        if (request.target == atoms_["text/uri-list"]) {
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                                request.target, 8, static_cast<std::uint32_t>(uriList_.size()), uriList_.data());
        } else if (request.target == atoms_["TARGETS"]) {
            const xcb_atom_t targets[] = {atoms_["TARGETS"], atoms_["text/uri-list"]};
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                                atoms_["ATOM"], 32, 2, targets);
        } else {
            // A notification without a property is how a selection owner refuses a conversion; the
            // requestor still gets its answer and need not wait for a timeout.
            notify.property = XCB_ATOM_NONE;
        }
        xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(connection_);
    }

    // Serves selection requests until a client message the test takes comes, within a minute.
    template <class Wanted>
    bool waitFor(Wanted wanted)
    {
        // One deadline for the whole wait; events that arrive meanwhile do not extend it.
        const auto until = Clock::now() + std::chrono::minutes(1);
        while (Clock::now() < until) {
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            // The queue is looked at before sleeping, because events that xcb has already read no
            // longer make the descriptor readable. Events that are neither selection requests nor
            // wanted messages are dropped.
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_poll_for_event(connection_), &std::free);
            if (!event) {
                ::poll(&fd, 1, 100);
                continue;
            }
            // The top bit marks events made with SendEvent, as client messages from the target
            // are, so it is masked off before comparing types.
            const int type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST)
                answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()));
            else if (type == XCB_CLIENT_MESSAGE && wanted(*reinterpret_cast<xcb_client_message_event_t*>(event.get())))
                return true;
        }
        return false;
    }

    xcb_connection_t* connection_;
    xcb_screen_t* screen_ = nullptr;
    xcb_window_t window_ = 0;
    std::map<std::string, xcb_atom_t> atoms_;
    std::string uriList_;
};

// Whether the player says it can play: its list has entries (or a medium is open).
std::optional<bool> canPlay(QDBusConnection& bus)
{
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.vivarido"),
                                                      QStringLiteral("/org/mpris/MediaPlayer2"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("CanPlay");
    // The long timeout lets a busy window thread show up as a slow answer. Only an error or an
    // empty reply gives nullopt, which callers must tell apart from a plain "no".
    const QDBusMessage reply = bus.call(get, QDBus::Block, 60000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().front().value<QDBusVariant>().variant().toBool();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FOLDER PLAYER_PID WINDOW_ID\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const long pid = std::atol(argv[2]);
    // Base 0 accepts the window id in decimal or with a 0x prefix.
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[3], nullptr, 0));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // An empty optional also differs from false, so this one test stops both for no answer and for
    // a list that already has entries.
    if (canPlay(bus) != false) {
        std::fprintf(stderr, "the player does not answer on the bus, or its list is not empty\n");
        return 1;
    }
    const long idleKb = statusKilobytes(pid, "VmRSS");

    // 0 stands for "not dropped yet". The two atomics are read while the drag runs; dropFailure is
    // a plain string and may be read only after the join.
    std::atomic<Clock::rep> dropped{0};
    std::string dropFailure;
    std::atomic<bool> dragEnded{false};
    // The drag blocks for its answers, so it has its own thread and X connection while this one
    // goes on probing.
    std::thread dragging([&] {
        DragSource source;
        dropFailure = source.connected() ? source.drop(window, "file://" + folder + "\r\n", dropped)
                                         : "no X display";
        dragEnded = true;
    });

    // Every 5 ms until the list shows, then a second more.
    double longestMs = 0;
    double shownMs = -1;
    long peakKb = idleKb;
    int probes = 0;
    std::optional<Clock::time_point> shownAt;
    const auto started = Clock::now();
    while (bench::millisecondsSince(started) < 300000) {
        const auto sent = Clock::now();
        const std::optional<bool> playable = canPlay(bus);
        const double took = bench::millisecondsSince(sent);
        peakKb = std::max(peakKb, statusKilobytes(pid, "VmRSS"));
        // Read after the answer, so a probe already under way when the drop was sent counts with
        // its full duration.
        const Clock::rep drop = dropped.load();
        if (!playable) {
            std::fprintf(stderr, "the player stopped answering\n");
            break;
        }
        if (drop != 0) {
            const Clock::time_point dropTime{Clock::duration(drop)};
            ++probes;
            longestMs = std::max(longestMs, took);
            if (*playable && !shownAt) {
                shownAt = Clock::now();
                shownMs = std::chrono::duration<double, std::milli>(*shownAt - dropTime).count();
            }
        }
        if (shownAt && bench::millisecondsSince(*shownAt) > 1000)
            break;
        // The drag ended without a drop, so there is nothing left to measure; the reason is
        // printed after the join.
        if (dragEnded && drop == 0)
            break;
        // Counted from the moment of asking: after a 2 ms answer it sleeps about 3 ms, after a 12
        // ms one not at all.
        std::this_thread::sleep_until(sent + std::chrono::milliseconds(5));
    }
    dragging.join();
    if (!dropFailure.empty()) {
        std::fprintf(stderr, "the drop failed: %s\n", dropFailure.c_str());
        return 1;
    }
    // peakKb is sampled once per probe and can miss a peak while an answer is awaited. VmHWM is
    // the kernel's own high mark, but covers the process's whole life.
    std::printf("%.0f %.1f %ld %ld %ld %d\n", shownMs, longestMs, idleKb, peakKb, statusKilobytes(pid, "VmHWM"), probes);
    return shownMs < 0 ? 1 : 0;
}
