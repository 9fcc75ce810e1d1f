// The byte-string list, and texts fitted to fields.
#include "platform/vcl/Strings.h"

#include <iterator>

namespace vcl {

QString fitField(const QString& text, qsizetype field)
{
    if (text.size() < field)
        return text;
    QString fitted = text.left(field - 1);
    // Half a pair would show as a broken character.
    if (!fitted.isEmpty() && fitted.back().isHighSurrogate())
        fitted.chop(1);
    return fitted;
}

const std::string& TStrings::operator[](int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    return lines_[static_cast<std::size_t>(index)];
}

void TStrings::Add(std::string line)
{
    // First and last row are inclusive: adding to a list of three announces rows 3 to 3. The
    // announcement must come before the change and its end after, or attached views lose step with
    // the list.
    beginInsertRows(QModelIndex(), Count(), Count());
    lines_.push_back(std::move(line));
    endInsertRows();
}

void TStrings::AddStrings(std::vector<std::string> lines)
{
    if (lines.empty())
        return;
    if (lines_.empty())
        return assign(std::move(lines));
    beginInsertRows(QModelIndex(), Count(), Count() + static_cast<int>(lines.size()) - 1);
    lines_.insert(lines_.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    endInsertRows();
}

void TStrings::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    beginRemoveRows(QModelIndex(), index, index);
    lines_.erase(lines_.begin() + index);
    endRemoveRows();
}

void TStrings::Clear()
{
    assign({});
}

void TStrings::assign(std::vector<std::string> lines)
{
    // A reset makes views read everything again and ends the validity of model indexes they held.
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

void TStrings::SaveToFile(const std::string& path) const
{
    writeLinesToFile(path, lines_);
}

int TStrings::rowCount(const QModelIndex& parent) const
{
    // Entries have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : Count();
}

QVariant TStrings::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1 and is caught here too.
    if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= Count())
        return {};
    const std::string& line = lines_[static_cast<std::size_t>(index.row())];
    return QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
}

}  // namespace vcl
