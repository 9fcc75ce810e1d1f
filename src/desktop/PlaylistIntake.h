// Files from outside joining the main window's playlist: read on a thread of their own, so that a big
// music library, a long playlist or a share that stops answering never holds the window, and joined on the
// window's thread through the main window's operations.
#pragma once

#include "desktop/FileList.h"

#include <QObject>
#include <QPointer>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

class TForm1;

namespace desktop {

// What a playlist file among the files does. Named on the command line (or by a later start) it is
// opened as the Open command opens one, replacing the list; a drop never throws the list away, so a
// dropped one gives its entries, appended as any dropped file is.
enum class PlaylistFiles { ReplaceTheList, AppendTheirEntries };

struct Taking {
    PlaylistFiles playlists = PlaylistFiles::ReplaceTheList;
    // Plays the first song appended after the last playlist file that replaced the list, as PLAY plays the
    // current song: one that cannot be played says so and the next entry is tried.
    bool playFirst = false;
    // Asked by another program (a remote control, a later start), which may ask faster than folders are
    // read: such a request is refused while kMostWaitingFromOthers requests wait or are read.
    bool fromAnotherProgram = false;
};

inline constexpr std::size_t kMostWaitingFromOthers = 4;

// What came of a request.
struct Taken {
    // How many files the names gave (songs and playlist files); 0 when the window quit meanwhile.
    std::size_t files = 0;
    // One line for each name that gave nothing (desktop/FileList), written to standard error already.
    std::vector<std::string> problems;
    // Another program's request that found too many waiting: nothing was read.
    bool refused = false;
};

class PlaylistIntake final : public QObject {
public:
    // Told on the window's thread once a request has been carried out.
    using Done = std::function<void(const Taken& taken)>;

    // Takes requests at once; they join the list once it serves a window. It may outlive that window.
    explicit PlaylistIntake(QObject* parent = nullptr);
    // Asks a reading under way to stop and gives it a moment to, but never waits for a thread that may not
    // come back (a share that does not answer holds it in the system).
    ~PlaylistIntake() override;

    // From now on what has been read joins this window's list: what was read already, at once, so that
    // names read while the program started are in the list as the window appears.
    void serve(TForm1& form);

    // Takes the names (desktop/FileList: relative ones from `workingFolder`) into the playlist. They are
    // listed, folders walked and playlist files read on a thread of the intake's; then, on the window's
    // thread, they join the list in one step: a playlist file (".msl") replaces the list or gives its
    // entries, as `taking` says (one that cannot be read goes to the default error report and changes
    // nothing), the songs are appended at once, the count shows the new number and the instructions panel
    // rule is applied. Requests are carried out one after another in the order they came: one made while
    // another is read waits for it. Another program's request that finds too many waiting is refused at
    // once (`done` is told so, and standard error).
    void take(std::vector<std::string> names, std::string workingFolder, Taking taking, Done done = {});

    // Whether a request is being read, waits or is being carried out.
    bool busy() const { return !requests_.empty(); }

private:
    struct Request;
    struct Reading;
    struct Read;

    static void readNames(Read& read, const std::vector<std::string>& names, const std::string& workingFolder,
                          PlaylistFiles playlists, const std::stop_token& stop);
    // Starts the next reading, and carries out the requests at the front that have been read, in order.
    void moveOn();
    void arrived(const std::shared_ptr<Read>& read);
    void join(Request& request);

    QPointer<TForm1> form_;
    std::deque<std::shared_ptr<Request>> requests_;
    std::shared_ptr<Reading> reading_;  // the one under way, if any
    bool joining_ = false;
};

}  // namespace desktop
