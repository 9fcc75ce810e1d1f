// The running player's end of the hand-over from a later start.
#include "desktop/InstanceChannel.h"

#include "platform/vcl/RequestGate.h"

#include <QDBusMetaType>

#include <utility>

namespace desktop {

// Takes requests from the bus and passes them to the handlers given to serve. Open and ShowPlayer
// wrap their work as an action for request, which runs it at once or queues it until serve has set
// the handlers.
InstanceChannel::InstanceChannel(Admits admits) : admits_(std::move(admits))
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
    // Calls from inside the process skip the gate and have no caller to answer.
    if (calledFromDBus() && !admits_()) {
        sendErrorReply(QDBusError::LimitsExceeded, QString::fromLatin1(vcl::kRequestRefused));
        return;
    }
    if (open_)
        action();
    else
        waiting_.push_back(std::move(action));
}

void InstanceChannel::Open(const QByteArrayList& files)
{
    std::vector<std::string> names;
    for (const QByteArray& file : files)
        names.push_back(file.toStdString());
    request([this, names = std::move(names)] { open_(names); });
}

void InstanceChannel::ShowPlayer()
{
    request([this] { show_(); });
}

}  // namespace desktop
