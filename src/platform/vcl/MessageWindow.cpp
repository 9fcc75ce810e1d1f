// Hidden message windows as QObjects that take posted events.
#include "platform/vcl/MessageWindow.h"

#include "platform/vcl/Application.h"

#include <QCoreApplication>
#include <QEvent>

namespace vcl {
namespace {

// Registered once for the whole process, so the number differs from Qt's own event types; event()
// relies on that when it casts.
const auto kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent final : public QEvent {
public:
    explicit MessageEvent(const Message& posted) : QEvent(kMessageEvent), message(posted) {}
    Message message;
};

}  // namespace

MessageWindow::MessageWindow(Procedure procedure, QObject* parent)
    : QObject(parent), procedure_(std::move(procedure))
{
}

void MessageWindow::post(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    // The event must come from the heap: Qt owns it from here, deletes it after delivery, and
    // drops it undelivered if this window is destroyed first.
    QCoreApplication::postEvent(this, new MessageEvent({msg, wParam, lParam}));
}

std::intptr_t MessageWindow::send(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    return procedure_({msg, wParam, lParam});
}

bool MessageWindow::event(QEvent* event)
{
    if (event->type() != kMessageEvent)
        return QObject::event(event);
    const Message message = static_cast<MessageEvent*>(event)->message;
    // The procedure's answer is dropped here, as the poster has long moved on.
    guarded([&] { procedure_(message); });
    return true;
}

}  // namespace vcl
