// Drops on the main window, taken into the playlist.
#include "desktop/DropTarget.h"

#include "desktop/FileList.h"
#include "desktop/PlaylistIntake.h"
#include "platform/vcl/Exception.h"
#include "player/Unit1.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace desktop {
namespace {

// A copy, or failing that a link: a drop taken as a move would let the file manager delete the file.
std::optional<Qt::DropAction> keepingAction(const QDropEvent& event)
{
    // possibleActions holds what the drag's source offers. A source that offers only a move gives
    // no action here, and eventFilter then refuses the drag.
    if (event.possibleActions() & Qt::CopyAction)
        return Qt::CopyAction;
    if (event.possibleActions() & Qt::LinkAction)
        return Qt::LinkAction;
    return std::nullopt;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace

// All or nothing: one web address among ten files gives nothing for the whole drag.
std::optional<std::vector<std::string>> localFilesOf(const QMimeData& data)
{
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty())
        return std::nullopt;
    std::vector<std::string> files;
    for (const QUrl& url : urls) {
        std::optional<std::string> file = localFileOf(url);
        if (!file)
            return std::nullopt;
        files.push_back(std::move(*file));
    }
    return files;
}

// The window is the QObject parent and deletes this object with itself, so callers keep no pointer
// to it.
DropTarget::DropTarget(TForm1& form, PlaylistIntake& intake) : QObject(&form), form_(form), intake_(intake)
{
    form.setAcceptDrops(true);
    form.installEventFilter(this);
}

bool DropTarget::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    // The three types let through share QDropEvent as a base, which makes the cast below valid.
    // DragLeave does not, and takes the ordinary path.
    if (watched != &form_ || (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const auto files = localFilesOf(*drop->mimeData());
    const auto action = keepingAction(*drop);
    // Checked anew for each event, so a drag that began before the player started quitting is
    // still refused at the drop.
    if (!files || !action || form_.quitting()) {
        drop->ignore();
        return true;
    }
    // Set before accepting, since the action proposed by the source may be a move.
    drop->setDropAction(*action);
    drop->accept();
    if (type == QEvent::Drop) {
        // The names are already absolute, so the "/" folder is never joined to them. The callback
        // captures nothing and so depends on neither the event nor this object.
        intake_.take(*files, "/", {.playlists = PlaylistFiles::AppendTheirEntries}, [](const Taken& taken) {
            if (!taken.problems.empty())
                throw vcl::Exception(joined(taken.problems));
        });
    }
    return true;
}

}  // namespace desktop
