// The running player's end of the hand-over from a later start.
#include "desktop/InstanceChannel.h"

#include "desktop/FileList.h"

#include <QDBusMetaType>

#include <utility>

namespace desktop {

InstanceChannel::InstanceChannel()
{
    qDBusRegisterMetaType<QByteArrayList>();
}

void InstanceChannel::serve(OpenFiles open, Show show)
{
    open_ = std::move(open);
    show_ = std::move(show);
    for (auto& action : std::exchange(waiting_, {}))
        action();
}

void InstanceChannel::request(std::function<void()> action)
{
    if (open_)
        action();
    else
        waiting_.push_back(std::move(action));
}

void InstanceChannel::Open(const QByteArrayList& files)
{
    // Any program on the bus may call this, so the names are checked as the command line checks its own;
    // only absolute names mean the same here as in the start that sent them.
    std::vector<std::string> names;
    for (const QByteArray& file : files)
        names.push_back(file.toStdString());
    FileList list = listFiles(names, {});
    reportProblems(list.problems);
    if (!list.files.empty())
        request([this, files = std::move(list.files)] { open_(files); });
}

void InstanceChannel::ShowPlayer()
{
    request([this] { show_(); });
}

}  // namespace desktop
