// Temporary folder trees.
#include "chooser/FolderTree.h"

#include "platform/vcl/Folders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

// Builds a temporary tree with plain system calls, so names reach the disk as raw bytes. The
// constructor notes the process's current folder, and the destructor returns there before it
// removes the tree.
FolderTree::FolderTree() : startFolder_(vcl::currentFolder())
{
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    root_ = std::filesystem::canonical(dir_.path().toStdString()).native();
}

FolderTree::~FolderTree()
{
    EXPECT_EQ(::chdir(startFolder_.c_str()), 0);
    // By bytes: the temporary folder's own clean-up goes through decoded names and misses the others.
    std::error_code error;
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(root_, error);
}

std::string FolderTree::path(std::string_view relative) const
{
    return vcl::joinPath(root_, relative);
}

void FolderTree::file(std::string_view relative)
{
    // An existing file is opened and left as it is.
    const int fd = ::open(path(relative).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path(relative);
    ::close(fd);
}

void FolderTree::folder(std::string_view relative)
{
    ASSERT_EQ(::mkdir(path(relative).c_str(), 0755), 0) << path(relative);
}

void FolderTree::link(std::string_view target, std::string_view relative)
{
    // The target is stored as given, so "." names the folder holding the link.
    ASSERT_EQ(::symlink(std::string(target).c_str(), path(relative).c_str()), 0) << path(relative);
}
