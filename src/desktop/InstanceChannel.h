// How a later start of the player reaches the running one.
#pragma once

#include <QByteArrayList>
#include <QDBusContext>
#include <QObject>

#include <functional>
#include <string>
#include <vector>

namespace desktop {

inline constexpr char kInstanceObjectPath[] = "/org/example/vivarido/Instance";
inline constexpr char kInstanceInterface[] = "org.example.vivarido.Instance";

// The running player's end, exported on the session bus under the player's name. It answers at once
// and keeps what it is handed until the main window is there to take it. Any program on the bus may call
// it, so its requests pass the remote controls' gate: in a flood, they are refused as MPRIS's are.
class InstanceChannel final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.example.vivarido.Instance")
public:
    using OpenFiles = std::function<void(std::vector<std::string>)>;
    using Show = std::function<void()>;
    // Whether a request that came is let in (vcl::RequestGate::admits).
    using Admits = std::function<bool()>;

    explicit InstanceChannel(Admits admits);
    // From now on requests go to these; those that came before go first, in their order.
    void serve(OpenFiles open, Show show);

public Q_SLOTS:
    // File names, as bytes: they append to the playlist and the first plays. Any program on the bus may
    // call this, so the names are taken as the command line's are (desktop/FileList), read off the window's
    // thread; only absolute names mean the same here as in the start that sent them.
    Q_SCRIPTABLE void Open(const QByteArrayList& files);
    // The start had no files: the running player shows its window.
    Q_SCRIPTABLE void ShowPlayer();

private:
    void request(std::function<void()> action);

    Admits admits_;
    OpenFiles open_;
    Show show_;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace desktop
