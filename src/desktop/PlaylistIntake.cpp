// Files from outside read on a thread of their own and joining the playlist through the main window's
// operations, one request after another.
#include "desktop/PlaylistIntake.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/TextFile.h"
#include "player/PlaylistFile.h"
#include "player/Unit1.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

namespace desktop {
namespace {

// How long a reading is given to stop when the intake goes: a walk stops between two entries, well within it.
constexpr std::chrono::milliseconds kStopWait{500};

// A playlist file of ours that could not be read goes to the default error report, as the Open command's
// does; that report names no reason, so the reason, with the file's name, goes to standard error too.
void reportUnread(const std::string& file, const std::exception_ptr& failure)
{
    vcl::guarded([&] {
        try {
            std::rethrow_exception(failure);
        } catch (const vcl::EFileError& error) {
            player::tellWhyUnread(file, error);
            throw;
        }
    });
}

}  // namespace

struct PlaylistIntake::Request {
    std::vector<std::string> names;
    std::string workingFolder;
    Taking taking;
    Done done;
    bool started = false;
    std::shared_ptr<Read> read;  // once it has been read
};

// What a request's reading found, ready to join the list.
struct PlaylistIntake::Read {
    Taken taken;
    // The entries of the last playlist file that replaces the list, when one could be read.
    std::optional<std::vector<std::string>> replacement;
    // The songs to append (after the replacement), playlist files' entries among them where they are appended.
    std::vector<std::string> songs;
    // Playlist files that could not be read, for the default error report.
    std::vector<std::pair<std::string, std::exception_ptr>> failures;
};

// The reading thread's link to the intake, which may go before the thread ends.
struct PlaylistIntake::Reading {
    std::mutex lock;
    std::condition_variable ended;
    PlaylistIntake* owner = nullptr;  // null once the intake has gone
    bool finished = false;
    std::stop_source stop;
};

// On the reading thread: touches the file system and nothing of the window's.
void PlaylistIntake::readNames(Read& read, const std::vector<std::string>& names, const std::string& workingFolder,
                               PlaylistFiles playlists, const std::stop_token& stop)
{
    FileList list = listFiles(names, workingFolder, stop);
    read.taken.files = list.files.size();
    read.taken.problems = std::move(list.problems);
    for (auto& file : list.files) {
        if (stop.stop_requested())
            return;
        if (!player::isPlaylistFile(file)) {
            read.songs.push_back(std::move(file));
            continue;
        }
        try {
            // Read whole first, so one that cannot be read changes nothing.
            std::vector<std::string> entries = player::readPlaylistFile(file);
            if (playlists == PlaylistFiles::ReplaceTheList) {
                read.replacement = std::move(entries);
                read.songs.clear();
            } else {
                read.songs.insert(read.songs.end(), std::make_move_iterator(entries.begin()),
                                  std::make_move_iterator(entries.end()));
            }
        } catch (const std::exception&) {
            read.failures.emplace_back(file, std::current_exception());
        }
    }
}

PlaylistIntake::PlaylistIntake(QObject* parent) : QObject(parent) {}

PlaylistIntake::~PlaylistIntake()
{
    if (!reading_)
        return;
    std::unique_lock guard(reading_->lock);
    reading_->owner = nullptr;
    reading_->stop.request_stop();
    // One that stops in time leaves nothing running as the program ends; one held by the system is left to it,
    // and ends with the process.
    reading_->ended.wait_for(guard, kStopWait, [this] { return reading_->finished; });
}

void PlaylistIntake::serve(TForm1& form)
{
    form_ = &form;
    moveOn();
}

void PlaylistIntake::take(std::vector<std::string> names, std::string workingFolder, Taking taking, Done done)
{
    if (taking.fromAnotherProgram && requests_.size() >= kMostWaitingFromOthers) {
        Taken refused;
        refused.refused = true;
        refused.problems.push_back("too many files from other programs are waiting to be read; these are refused");
        reportProblems(refused.problems);
        if (done)
            vcl::guarded([&] { done(refused); });
        return;
    }
    auto request = std::make_shared<Request>();
    request->names = std::move(names);
    request->workingFolder = std::move(workingFolder);
    request->taking = taking;
    request->done = std::move(done);
    requests_.push_back(std::move(request));
    moveOn();
}

void PlaylistIntake::moveOn()
{
    if (joining_)
        return;
    while (form_ && !requests_.empty() && requests_.front()->read) {
        const std::shared_ptr<Request> request = requests_.front();
        requests_.pop_front();
        // A join may show a message box, whose loop would carry out the next request before this one ends.
        joining_ = true;
        const QPointer<PlaylistIntake> alive(this);
        join(*request);
        if (!alive)
            return;
        joining_ = false;
    }
    if (reading_)
        return;
    const auto next = std::find_if(requests_.begin(), requests_.end(), [](const auto& r) { return !r->started; });
    if (next == requests_.end())
        return;
    Request& request = **next;
    request.started = true;
    auto reading = std::make_shared<Reading>();
    reading->owner = this;
    try {
        std::thread([reading, names = request.names, folder = request.workingFolder,
                     playlists = request.taking.playlists, stop = reading->stop.get_token()] {
            auto read = std::make_shared<Read>();
            readNames(*read, names, folder, playlists, stop);
            const std::lock_guard guard(reading->lock);
            if (PlaylistIntake* owner = reading->owner)
                QMetaObject::invokeMethod(owner, [owner, read] { owner->arrived(read); }, Qt::QueuedConnection);
            reading->finished = true;
            reading->ended.notify_all();
        }).detach();
        reading_ = std::move(reading);
    } catch (const std::system_error& error) {
        auto read = std::make_shared<Read>();
        read->taken.problems.push_back(std::string("the files could not be read: ") + error.what());
        request.read = std::move(read);
        QMetaObject::invokeMethod(this, &PlaylistIntake::moveOn, Qt::QueuedConnection);
    }
}

void PlaylistIntake::arrived(const std::shared_ptr<Read>& read)
{
    reading_.reset();
    for (const auto& request : requests_) {
        if (request->started && !request->read) {
            request->read = read;
            break;
        }
    }
    moveOn();
}

void PlaylistIntake::join(Request& request)
{
    Read& read = *request.read;
    TForm1& form = *form_;
    reportProblems(read.taken.problems);
    if (form.quitting()) {
        read.taken.files = 0;
    } else if (read.taken.files > 0) {
        int first = -1;
        if (read.replacement)
            vcl::guarded([&] { form.replacePlaylist(std::move(*read.replacement), TForm1::From::Outside); });
        vcl::guarded([&] { first = form.appendSongs(std::move(read.songs), TForm1::From::Outside); });
        for (const auto& [file, failure] : read.failures)
            reportUnread(file, failure);
        if (request.taking.playFirst && first >= 0)
            vcl::guarded([&] { form.playEntry(first); });
    }
    if (request.done)
        vcl::guarded([&] { request.done(read.taken); });
}

}  // namespace desktop
