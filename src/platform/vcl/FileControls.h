// The chooser's file-system controls: drive selector, folder list, file list and file type filter.
//
// Names are bytes exactly as the folder holds them and are shown decoded with the locale, so a name
// that is not valid UTF-8 still reaches FileName() unchanged. The lists read their folder when they
// are first shown and whenever their folder or mask changes after that, never merely on showing.
// Entering a folder makes it the process's current folder; a folder that cannot be entered raises
// EInOutError and leaves the controls where they were. A writer handed the value that its property
// already has does nothing: choosing the drive or filter shown, or the folder list's own folder, reads
// nothing again and keeps the selection.
#pragma once

#include "platform/vcl/Drives.h"
#include "platform/vcl/Folders.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QIcon>
#include <QListView>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vcl {

class TDirectoryListBox;
class TFileListBox;

// The lines of a folder or file list. In a folder list the first `pathRows` lines are the levels of
// the current folder's path, the rest its subfolders.
class NameListModel final : public QAbstractListModel {
public:
    // The depth at which a line is drawn.
    static constexpr int LevelRole = Qt::UserRole;

    using QAbstractListModel::QAbstractListModel;

    void setLines(std::vector<std::string> names, int pathRows);
    const std::vector<std::string>& names() const { return names_; }
    int pathRows() const { return pathRows_; }
    // Glyphs for path levels and subfolders; a file list has none.
    void setFolderIcons(QIcon open, QIcon closed);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<std::string> names_;
    int pathRows_ = 0;
    QIcon openIcon_;
    QIcon closedIcon_;
};

// What the folder list and the file list share: the byte-name lines, one selection, a fixed line
// height, and reading the folder at the first showing.
class TNameListBox : public QListView {
public:
    int Count() const { return static_cast<int>(model_.names().size()); }
    const std::string& Item(int index) const { return model_.names().at(static_cast<std::size_t>(index)); }

    // The marked line, -1 when none.
    int ItemIndex() const;
    void SetItemIndex(int index);

    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);

protected:
    explicit TNameListBox(QWidget* parent);

    // Reads the folder recorded before the first showing.
    virtual void ReadFirst() = 0;
    bool Shown() const { return shown_; }
    NameListModel& lines() { return model_; }
    const NameListModel& lines() const { return model_; }

    void showEvent(QShowEvent* event) override;

private:
    NameListModel model_;
    int itemHeight_ = 16;
    bool shown_ = false;
};

// Sorted names of the ordinary files in a folder that match the mask; one can be selected.
class TFileListBox : public TNameListBox {
public:
    explicit TFileListBox(QWidget* parent = nullptr);

    const std::string& Directory() const { return directory_; }
    void SetDirectory(const std::string& folder);
    const std::string& Mask() const { return mask_; }
    void SetMask(const std::string& mask);

    // The folder and the selected name; empty when nothing is selected.
    std::string FileName() const;

    // Raised by any double click on the list.
    std::function<void()> OnDblClick;

protected:
    void ReadFirst() override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class TDirectoryListBox;
    // Lists the files of a folder just read; nothing changes unless the reading succeeded.
    void showContents(FolderContents contents, const std::string& mask);
    // The files of the folder that the folder list has just entered.
    void takeContents(FolderContents contents);

    std::string directory_ = currentFolder();
    std::string mask_ = "*.*";
};

// The current folder's path from the root down, one line per level, then its subfolders sorted by
// name. A double click enters the marked line's folder; a single click only marks it; Enter is left
// to the window, whose default button takes it.
class TDriveComboBox;
class TDirectoryListBox : public TNameListBox {
public:
    explicit TDirectoryListBox(QWidget* parent = nullptr);

    const std::string& Directory() const { return directory_; }
    // Enters the folder and moves the file list and the drive selector along.
    void SetDirectory(const std::string& folder);

    TFileListBox* FileList() const { return fileList_; }
    void SetFileList(TFileListBox* fileList);

    // The folder that a line stands for.
    std::string ItemPath(int index) const;

protected:
    void ReadFirst() override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class TDriveComboBox;
    // Enters and reads the folder, shows its path and subfolders, and gives back what was read.
    FolderContents enter(const std::string& folder);

    std::string directory_ = currentFolder();
    TFileListBox* fileList_ = nullptr;
    TDriveComboBox* driveCombo_ = nullptr;
};

// The machine's drives; it shows the drive of its folder list's folder. Choosing another drive moves
// the folder list to that drive's mount point; when that fails the selector keeps showing the chosen
// drive while the lists stay.
class TDriveComboBox : public QComboBox {
public:
    using DriveLister = std::function<std::vector<MountedDrive>()>;
    explicit TDriveComboBox(QWidget* parent = nullptr, DriveLister listDrives = mountedDrives);

    // The chosen drive's mount point.
    const std::string& Drive() const { return drive_; }
    void SetDrive(const std::string& mountPoint);

    TDirectoryListBox* DirList() const { return dirList_; }
    void SetDirList(TDirectoryListBox* dirList);

protected:
    // Reads the drives again, so a medium mounted meanwhile can be chosen.
    void showPopup() override;
    void showEvent(QShowEvent* event) override;

private:
    friend class TDirectoryListBox;
    void fill();
    QIcon driveIcon() const;
    void showDriveOf(const std::string& folder);

    DriveLister listDrives_;
    std::vector<vcl::MountedDrive> drives_;
    std::string drive_;
    TDirectoryListBox* dirList_ = nullptr;
    bool shown_ = false;
};

// The descriptions of a filter text "description|patterns|description|patterns...", without typing.
// It starts at the first description without touching the file list; choosing a description sets
// the file list's mask to that description's patterns.
class TFilterComboBox : public QComboBox {
public:
    explicit TFilterComboBox(QWidget* parent = nullptr);

    const std::string& Filter() const { return filter_; }
    void SetFilter(const std::string& filter);
    // The chosen description's patterns.
    const std::string& Mask() const { return mask_; }

    TFileListBox* FileList() const { return fileList_; }
    void SetFileList(TFileListBox* fileList) { fileList_ = fileList; }

private:
    void choose(int index);

    std::string filter_;
    std::vector<std::pair<std::string, std::string>> pairs_;
    std::string mask_;
    TFileListBox* fileList_ = nullptr;
};

}  // namespace vcl
