// A hidden window that receives messages (a number and two parameters) for one object's method.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

namespace vcl {

struct Message {
    unsigned msg = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

class MessageWindow : public QObject {
public:
    // The procedure answers every message; for those it does not handle it returns defaultAnswer().
    using Procedure = std::function<std::intptr_t(const Message&)>;

    explicit MessageWindow(Procedure procedure, QObject* parent = nullptr);

    // The answer of a window to a message it does not handle.
    static std::intptr_t defaultAnswer(const Message&) { return 0; }

    // Queues the message; it reaches the procedure through the guarded entry point from the loop.
    void post(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);
    // Hands the message to the procedure at once and returns its answer; errors reach the caller.
    std::intptr_t send(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);

protected:
    bool event(QEvent* event) override;

private:
    Procedure procedure_;
};

}  // namespace vcl
