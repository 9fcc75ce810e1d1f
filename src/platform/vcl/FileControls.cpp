// The file-system controls on Qt's list view and combo box.
#include "platform/vcl/FileControls.h"

#include "platform/vcl/Application.h"

#include <QFile>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace vcl {
namespace {

// Pixels per level. sizeHint and paint must shift by the same amount: a line at level 3 is
// measured 30 pixels wider and drawn 30 pixels further right.
constexpr int kIndentStep = 10;

// For display only. Decoding may lose bytes that are not valid in the locale, so paths are built
// from the stored bytes and not from this text.
QString decoded(const std::string& name)
{
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

// Draws each line at its list's line height, indented by its depth.
class LineDelegate final : public QStyledItemDelegate {
public:
    explicit LineDelegate(TNameListBox* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width() + indent(index), list_->ItemHeight()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem shifted(option);
        shifted.rect.setLeft(option.rect.left() + indent(index));
        QStyledItemDelegate::paint(painter, shifted, index);
    }

private:
    static int indent(const QModelIndex& index) { return index.data(NameListModel::LevelRole).toInt() * kIndentStep; }

    const TNameListBox* list_;
};

// "/a/b" gives "/", "a", "b".
std::vector<std::string> pathLevels(const std::string& path)
{
    // Expects an absolute path: the first byte is taken for the slash and skipped. For "/a/b",
    // start 1 finds end 2 and adds "a", start 3 finds no slash, so end becomes the size 4 and "b"
    // is added. "/" alone never enters the loop.
    std::vector<std::string> levels{"/"};
    std::size_t start = 1;
    while (start < path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        // A doubled slash leaves an empty run between its two slashes, which is no level.
        if (end > start)
            levels.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return levels;
}

}  // namespace

// ---- NameListModel

void NameListModel::setLines(std::vector<std::string> names, int pathRows)
{
    // The reset makes the view drop its current line and selection, so a caller that wants a line
    // marked must mark it after this call.
    beginResetModel();
    names_ = std::move(names);
    pathRows_ = pathRows;
    endResetModel();
}

// Sends no change signal: call it before setLines, whose reset redraws the lines, as the folder
// list's ReadFirst does.
void NameListModel::setFolderIcons(QIcon open, QIcon closed)
{
    openIcon_ = std::move(open);
    closedIcon_ = std::move(closed);
}

int NameListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant NameListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return decoded(names_[static_cast<std::size_t>(index.row())]);
    case Qt::DecorationRole:
        if (openIcon_.isNull())
            return {};
        return index.row() < pathRows_ ? openIcon_ : closedIcon_;
    case LevelRole:
        // With three path rows, rows 0, 1 and 2 get levels 0, 1 and 2, and each subfolder below
        // gets 3. A file list has no path rows, so its lines stay at 0.
        return std::min(index.row(), pathRows_);
    default:
        return {};
    }
}

// ---- TNameListBox

TNameListBox::TNameListBox(QWidget* parent) : QListView(parent)
{
    setModel(&model_);
    setItemDelegate(new LineDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line height for all lets the view lay out ten thousand lines without measuring each.
    setUniformItemSizes(true);
}

int TNameListBox::ItemIndex() const
{
    const QModelIndex current = currentIndex();
    // Both are checked because a line can stay current after it has been deselected, for instance
    // by a Ctrl click.
    return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

void TNameListBox::SetItemIndex(int index)
{
    if (index < 0 || index >= Count()) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex item = model_.index(index);
    selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
    scrollTo(item);
}

void TNameListBox::SetItemHeight(int height)
{
    itemHeight_ = height;
    // An invalid index stands for no single line; the view answers the signal by laying out again,
    // and LineDelegate then reads the new height.
    Q_EMIT itemDelegate()->sizeHintChanged(QModelIndex());
}

void TNameListBox::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    if (!shown_) {
        // Set before reading, so a first reading that fails is not tried again at each later
        // showing.
        shown_ = true;
        guarded([this] { ReadFirst(); });
    }
}

// ---- TFileListBox

TFileListBox::TFileListBox(QWidget* parent) : TNameListBox(parent) {}

// Callers read the folder before they get here, so a failed reading leaves folder, mask and lines
// as they were. The mask may be the member mask_ itself.
void TFileListBox::showContents(FolderContents contents, const std::string& mask)
{
    const FileMask filter(mask);
    std::erase_if(contents.files, [&](const std::string& name) { return !filter.matches(name); });
    sortNames(contents.files);
    directory_ = std::move(contents.path);
    mask_ = mask;
    lines().setLines(std::move(contents.files), 0);
}

void TFileListBox::takeContents(FolderContents contents)
{
    if (Shown())
        showContents(std::move(contents), mask_);
    else
        directory_ = std::move(contents.path);
}

void TFileListBox::SetDirectory(const std::string& folder)
{
    // Compares text, not folders. After a reading directory_ holds the system's own name, so if
    // "/l" links to "/b", asking for "/l" again reads again.
    if (folder == directory_)
        return;
    if (Shown())
        showContents(enterAndRead(folder), mask_);
    else
        directory_ = folder;
}

void TFileListBox::SetMask(const std::string& mask)
{
    if (mask == mask_)
        return;
    // The new mask is passed along rather than stored first: if reading throws, mask_ keeps its
    // old value and a second attempt is not taken for a repeat.
    if (Shown())
        showContents(enterAndRead(directory_), mask);
    else
        mask_ = mask;
}

void TFileListBox::ReadFirst()
{
    showContents(enterAndRead(directory_), mask_);
}

std::string TFileListBox::FileName() const
{
    const int index = ItemIndex();
    return index < 0 ? std::string() : joinPath(directory_, Item(index));
}

void TFileListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && OnDblClick)
        guarded(OnDblClick);
}

// ---- TDirectoryListBox

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : TNameListBox(parent) {}

FolderContents TDirectoryListBox::enter(const std::string& folder)
{
    // Comes first, so a throw changes nothing. ReadFirst passes directory_ itself as the folder,
    // so the argument must not be used once directory_ has been assigned below.
    FolderContents contents = enterAndRead(folder);
    sortNames(contents.folders);
    std::vector<std::string> names = pathLevels(contents.path);
    const int pathRows = static_cast<int>(names.size());
    // The folder names are moved out, so only the path and the files of the returned contents are
    // still of use. Path "/a/b" with subfolders "d" and "c" gives the lines "/", "a", "b", "c",
    // "d" and three path rows.
    names.insert(names.end(), std::make_move_iterator(contents.folders.begin()),
                 std::make_move_iterator(contents.folders.end()));
    directory_ = contents.path;
    lines().setLines(std::move(names), pathRows);
    // Marks the entered folder, the last path level. There is at least one path row, the root.
    SetItemIndex(pathRows - 1);
    return contents;
}

void TDirectoryListBox::SetDirectory(const std::string& folder)
{
    if (folder == directory_)
        return;
    if (Shown()) {
        // The one reading serves both lists: the file list takes the files from it.
        FolderContents contents = enter(folder);
        if (driveCombo_)
            driveCombo_->showDriveOf(directory_);
        if (fileList_)
            fileList_->takeContents(std::move(contents));
        return;
    }
    // Before the first showing the folder is only recorded, not checked. A file list that is
    // already on screen reads it on its own.
    directory_ = folder;
    if (driveCombo_)
        driveCombo_->showDriveOf(directory_);
    if (fileList_)
        fileList_->SetDirectory(directory_);
}

void TDirectoryListBox::SetFileList(TFileListBox* fileList)
{
    fileList_ = fileList;
    if (fileList_)
        fileList_->SetDirectory(directory_);
}

void TDirectoryListBox::ReadFirst()
{
    // Fetched at the first showing, not at start: the first theme icon loads the whole icon theme.
    lines().setFolderIcons(style()->standardIcon(QStyle::SP_DirOpenIcon),
                           style()->standardIcon(QStyle::SP_DirClosedIcon));
    enter(directory_);
}

std::string TDirectoryListBox::ItemPath(int index) const
{
    if (index >= lines().pathRows())
        return joinPath(directory_, Item(index));
    std::string path = "/";
    for (int level = 1; level <= index; ++level)
        path = joinPath(path, Item(level));
    return path;
}

void TDirectoryListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListView::mouseDoubleClickEvent(event);
    // The check matters because ItemPath would turn -1 into the root. A double click on the
    // current folder's own line reads nothing, as its path equals directory_.
    if (event->button() == Qt::LeftButton && ItemIndex() >= 0)
        guarded([this] { SetDirectory(ItemPath(ItemIndex())); });
}

// ---- TDriveComboBox

TDriveComboBox::TDriveComboBox(QWidget* parent, DriveLister listDrives)
    : QComboBox(parent), listDrives_(std::move(listDrives))
{
    // The drives must be listed before showDriveOf can search them. The activated signal comes
    // only from the user's choice, so the setCurrentIndex calls in this class do not lead back
    // into SetDrive.
    fill();
    showDriveOf(currentFolder());
    connect(this, &QComboBox::activated, this, [this](int index) {
        // SetDrive gets a reference into drives_, so nothing it calls may refill that list.
        guarded([this, index] { SetDrive(drives_.at(static_cast<std::size_t>(index)).mountPoint); });
    });
}

void TDriveComboBox::fill()
{
    // Row i of the box is drives_[i]; both are rebuilt together. The choice is found again by
    // mount point, since a new mount can shift the rows. If the drive is gone no row is marked,
    // but drive_ is kept.
    drives_ = listDrives_();
    clear();
    const QIcon icon = driveIcon();
    for (const auto& drive : drives_) {
        QString text = decoded(drive.mountPoint);
        if (!drive.label.empty())
            text += QStringLiteral("  [") + decoded(drive.label) + QLatin1Char(']');
        addItem(icon, text);
    }
    const auto chosen = std::find_if(drives_.begin(), drives_.end(),
                                     [this](const vcl::MountedDrive& drive) { return drive.mountPoint == drive_; });
    setCurrentIndex(chosen == drives_.end() ? -1 : static_cast<int>(chosen - drives_.begin()));
}

QIcon TDriveComboBox::driveIcon() const
{
    // None before the first showing: the first theme icon loads the whole icon theme, a cost start-up
    // need not pay for a window that is still hidden.
    return shown_ ? style()->standardIcon(QStyle::SP_DriveHDIcon) : QIcon();
}

void TDriveComboBox::showEvent(QShowEvent* event)
{
    if (!shown_) {
        // Must precede driveIcon, which gives an empty icon until this is set. Rows filled earlier
        // get their icon here.
        shown_ = true;
        const QIcon icon = driveIcon();
        for (int i = 0; i < count(); ++i)
            setItemIcon(i, icon);
    }
    QComboBox::showEvent(event);
}

void TDriveComboBox::showPopup()
{
    fill();
    QComboBox::showPopup();
}

void TDriveComboBox::SetDrive(const std::string& mountPoint)
{
    if (mountPoint == drive_)
        return;
    drive_ = mountPoint;
    const auto chosen = std::find_if(drives_.begin(), drives_.end(),
                                     [&](const vcl::MountedDrive& drive) { return drive.mountPoint == mountPoint; });
    setCurrentIndex(chosen == drives_.end() ? -1 : static_cast<int>(chosen - drives_.begin()));
    // Last, because it may throw. On success the folder list calls showDriveOf, which marks the
    // drive that holds the folder really entered.
    if (dirList_)
        dirList_->SetDirectory(mountPoint);
}

void TDriveComboBox::SetDirList(TDirectoryListBox* dirList)
{
    // The link runs both ways. The old list must forget this box, or its later moves would still
    // change the drive shown here.
    if (dirList_)
        dirList_->driveCombo_ = nullptr;
    dirList_ = dirList;
    if (dirList_) {
        dirList_->driveCombo_ = this;
        showDriveOf(dirList_->Directory());
    }
}

void TDriveComboBox::showDriveOf(const std::string& folder)
{
    // Only marks a drive, entering nothing. With drives "/" and "/mnt/usb", the folder
    // "/mnt/usb/x" marks the second and "/mnt/usb2" the first, as only whole names count.
    const int index = driveOf(drives_, folder);
    if (index >= 0) {
        drive_ = drives_[static_cast<std::size_t>(index)].mountPoint;
        setCurrentIndex(index);
    }
}

// ---- TFilterComboBox

TFilterComboBox::TFilterComboBox(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, [this](int index) { guarded([this, index] { choose(index); }); });
}

void TFilterComboBox::SetFilter(const std::string& filter)
{
    filter_ = filter;
    pairs_.clear();
    std::vector<std::string> parts;
    // The "<=" keeps an empty part after a closing bar: "A|" gives "A" and "". An empty filter is
    // excluded separately, or it would yield one empty part.
    for (std::size_t start = 0; !filter.empty() && start <= filter.size();) {
        const auto end = std::min(filter.find('|', start), filter.size());
        parts.push_back(filter.substr(start, end - start));
        start = end + 1;
    }
    // An odd count leaves the last description with empty patterns: "A|x|B" gives A with "x" and B
    // with "".
    for (std::size_t i = 0; i < parts.size(); i += 2)
        pairs_.emplace_back(parts[i], i + 1 < parts.size() ? parts[i + 1] : std::string());

    clear();
    for (const auto& pair : pairs_)
        addItem(decoded(pair.first));
    // Matches the box, which makes the first item added to an empty list its current one.
    mask_ = pairs_.empty() ? std::string() : pairs_.front().second;
}

void TFilterComboBox::choose(int index)
{
    // Rows and pairs_ share their order, so the row number picks the pair.
    mask_ = pairs_.at(static_cast<std::size_t>(index)).second;
    if (fileList_)
        fileList_->SetMask(mask_);
}

}  // namespace vcl
