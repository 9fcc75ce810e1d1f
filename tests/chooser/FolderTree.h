// A temporary folder tree for the chooser's tests, made with byte-exact names.
#pragma once

#include <QTemporaryDir>

#include <string>
#include <string_view>

class FolderTree {
public:
    FolderTree();
    ~FolderTree();
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;

    // Absolute, with links resolved, as the system names the folder once entered.
    const std::string& root() const { return root_; }
    std::string path(std::string_view relative) const;

    void file(std::string_view relative);
    void folder(std::string_view relative);
    void link(std::string_view target, std::string_view relative);

private:
    QTemporaryDir dir_;
    std::string root_;
    // The process's current folder at the start, given back at the end: the chooser changes it.
    std::string startFolder_;
};
