// A list of byte strings, saved to the playlist's text files; texts fitted to the fixed-size fields that
// system requests carry.
#pragma once

#include "platform/vcl/Exception.h"
#include "platform/vcl/TextFile.h"

#include <QAbstractListModel>
#include <QString>

#include <string>
#include <vector>

namespace vcl {

// The text as a zero-terminated field of `field` characters holds it: at most field - 1 characters,
// never ending in half of a surrogate pair.
QString fitField(const QString& text, qsizetype field);

class EStringListError : public Exception {
public:
    using Exception::Exception;
    std::string className() const override { return "EStringListError"; }
};

// The items of a list box, and the model its view shows: entries are bytes, shown decoded with the
// locale, and written back exactly as they were read.
class TStrings final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int Count() const { return static_cast<int>(lines_.size()); }
    // "List index out of bounds (%d)" for an index outside the list.
    const std::string& operator[](int index) const;
    void Add(std::string line);
    // Appends the lines in one change of the model, which a view takes in one step however many there are.
    void AddStrings(std::vector<std::string> lines);
    // An index outside the list is ignored.
    void Delete(int index);
    void Clear();
    void SaveToFile(const std::string& path) const;

    const std::vector<std::string>& lines() const { return lines_; }
    void assign(std::vector<std::string> lines);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<std::string> lines_;
};

}  // namespace vcl
