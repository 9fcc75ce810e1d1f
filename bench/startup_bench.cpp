// Start-up driver: times a program from exec until X maps its window, and reads its peak memory then.
// "minimal" is the yardstick: a Qt program that maps one empty window. "minimal-text-mixer" adds the two
// costs that any window of text over the system mixer pays: a line of text, and ALSA's default mixer.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <alsa/asoundlib.h>

#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Asks the server and waits for the answer. The length limit counts 32-bit units, so at most 1024
// bytes of the title come back. A window that has gone by now gives no reply and so an empty name.
std::string windowName(xcb_connection_t* x, xcb_window_t window)
{
    const auto cookie = xcb_get_property(x, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(x, cookie, nullptr);
    if (reply == nullptr)
        return {};
    std::string name(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    // The reply belongs to the caller, and the name has been copied out of it by now.
    free(reply);
    return name;
}

// VmHWM is the highest resident size the process has reached so far, in kB. The result is -1 when
// the line is missing, as for a child that has exited but has not been waited for.
long peakKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Returns 0 when a window with the title was mapped, 1 when the connection ended first, and 2
// without a display.
int watch(const char* title, char** command)
{
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Asks for map events of the root's children. This is flushed before the fork, since a request
    // still in xcb's buffer could reach the server after a quick child has mapped its window.
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    // Taken before fork, so the time covers fork and exec as well as the program's own start.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(command[0], command);
        // Reached only when execvp fails. _exit leaves out the exit handlers and stdio buffers
        // inherited from the parent.
        _exit(127);
    }
    double mappedMs = -1;
    while (xcb_generic_event_t* event = xcb_wait_for_event(x)) {
        // The top bit marks events sent by another client; masking it off lets 0x93 count as 0x13,
        // a MapNotify, too.
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
        free(event);
        // A substring is enough, so the title "minimal" also matches a window named
        // "minimal-text-mixer". The window number was copied out above because the event is
        // already freed.
        if (mapped && windowName(x, window).find(title) != std::string::npos) {
            mappedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    // Peak memory once the window has settled.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Has to come before the kill, as the memory figures vanish with the process.
    const long peak = peakKilobytes(child);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    xcb_disconnect(x);
    std::printf("%.1f %ld\n", mappedMs, peak);
    return mappedMs < 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "minimal") == 0 || std::strcmp(argv[1], "minimal-text-mixer") == 0)) {
        const bool textAndMixer = std::strcmp(argv[1], "minimal-text-mixer") == 0;
        QApplication application(argc, argv);
        snd_mixer_t* mixer = nullptr;
        // The chain stops at the first step that fails, and each step needs the one before it.
        // Plain "minimal" skips it all and leaves the mixer null.
        if (textAndMixer && (snd_mixer_open(&mixer, 0) < 0 || snd_mixer_attach(mixer, "default") < 0
                             || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 || snd_mixer_load(mixer) < 0))
            return 1;
        QWidget window;
        // The mode's name becomes the title, which gives the watch mode something to look for.
        window.setWindowTitle(QString::fromLatin1(argv[1]));
        window.resize(422, 339);
        // No layout manages the label, so it must size itself to its text; the window owns and
        // deletes it.
        if (textAndMixer)
            (new QLabel(QStringLiteral("Press PLAY to start the music."), &window))->adjustSize();
        window.show();
        return QApplication::exec();
    }
    // Five arguments guarantee at least one command word after "--". argv ends in a null pointer,
    // so argv + 4 is already the list execvp expects.
    if (argc >= 5 && std::strcmp(argv[1], "watch") == 0 && std::strcmp(argv[3], "--") == 0)
        return watch(argv[2], argv + 4);
    std::fprintf(stderr, "usage: %s minimal | minimal-text-mixer | watch TITLE -- COMMAND...\n", argv[0]);
    return 2;
}
