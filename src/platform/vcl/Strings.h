// A list of byte strings with the text-file reading and writing of the playlist format.
#pragma once

#include "platform/vcl/Exception.h"

#include <QAbstractListModel>

#include <string>
#include <string_view>
#include <vector>

namespace vcl {

class EStringListError : public Exception {
public:
    using Exception::Exception;
    std::string className() const override { return "EStringListError"; }
};

class EFOpenError : public Exception {
public:
    using Exception::Exception;
    std::string className() const override { return "EFOpenError"; }
};

class EFCreateError : public Exception {
public:
    using Exception::Exception;
    std::string className() const override { return "EFCreateError"; }
};

class EReadError : public Exception {
public:
    using Exception::Exception;
    std::string className() const override { return "EReadError"; }
};

class EWriteError : public Exception {
public:
    using Exception::Exception;
    std::string className() const override { return "EWriteError"; }
};

// Splits text into lines: each runs to the next CR, LF or NUL; one CR and then one LF after it are
// skipped; the first NUL at a line's start ends the text.
std::vector<std::string> splitLines(std::string_view text);

// Reads the whole file; "Cannot open file <path>" when it cannot be opened (a folder cannot).
std::vector<std::string> readLinesFromFile(const std::string& path);
// Writes a new file beside the target and puts it in the target's place only once the whole text
// is written and flushed, so a failed write leaves the earlier file as it was.
void writeLinesToFile(const std::string& path, const std::vector<std::string>& lines);

// True when a file (anything but a folder) of that name exists.
bool fileExists(const std::string& path);

// The items of a list box, and the model its view shows: entries are bytes, shown decoded with the
// locale, and written back exactly as they were read.
class TStrings final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int Count() const { return static_cast<int>(lines_.size()); }
    // "List index out of bounds (%d)" for an index outside the list.
    const std::string& operator[](int index) const;
    void Add(std::string line);
    // An index outside the list is ignored.
    void Delete(int index);
    void Clear();
    // Replaces the list with the file's lines, only once the file has been read whole.
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;

    const std::vector<std::string>& lines() const { return lines_; }
    void assign(std::vector<std::string> lines);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<std::string> lines_;
};

}  // namespace vcl
