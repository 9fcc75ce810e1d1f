// Files and folders dropped on the main window.
#pragma once

#include <QObject>

#include <optional>
#include <string>
#include <vector>

class QMimeData;
class TForm1;

namespace desktop {

class PlaylistIntake;

// The local file names a drag carries, as bytes exactly as the system names the files; nothing when it
// carries no address or any address that is not a local file (a web address, a file on another host).
std::optional<std::vector<std::string>> localFilesOf(const QMimeData& data);

// Makes the main window take drops of files and folders from a file manager: they join the playlist
// through the intake as the chooser's ADD adds songs (a folder gives the songs in it and in its subfolders,
// a playlist file its entries) and nothing starts playing; names that give nothing are reported on
// standard error and in a message box. The drop is answered at once; what it carries joins the list once
// it has been read, after the drops before it. A drag that carries anything but local files is refused
// before it is dropped.
class DropTarget final : public QObject {
public:
    // Owned by the window it serves, as the intake is.
    DropTarget(TForm1& form, PlaylistIntake& intake);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TForm1& form_;
    PlaylistIntake& intake_;
};

}  // namespace desktop
