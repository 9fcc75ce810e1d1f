// The drive list from /proc/self/mountinfo and the labels that udev publishes.
#include "platform/vcl/Drives.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace vcl {
namespace {

// File systems that hold no files of the user's: kernel interfaces, memory-backed scratch space,
// package images and the desktop's helper mounts.
constexpr std::array<std::string_view, 29> kNotStorage{
    "autofs",  "binfmt_misc", "bpf",       "cgroup",          "cgroup2",     "configfs",
    "debugfs", "devpts",      "devtmpfs",  "efivarfs",        "fusectl",     "hugetlbfs",
    "mqueue",  "nfsd",        "nsfs",      "overlay",         "proc",        "pstore",
    "ramfs",   "rpc_pipefs",  "securityfs", "selinuxfs",      "squashfs",    "sysfs",
    "tmpfs",   "tracefs",     "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs"};

bool under(std::string_view path, std::string_view folder)
{
    if (folder == "/")
        return !path.empty() && path.front() == '/';
    return path.substr(0, folder.size()) == folder && (path.size() == folder.size() || path[folder.size()] == '/');
}

// Mount table fields escape blanks, tabs, line feeds and backslashes as three octal digits.
std::string unescapeOctal(std::string_view field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::all_of(field.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                        field.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// udev escapes a label's unsafe bytes as \xHH.
std::string unescapeHex(std::string_view name)
{
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name.substr(i, 2) == "\\x" && i + 4 <= name.size() &&
            std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            text += static_cast<char>(std::stoi(std::string(name.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else {
            text += name[i];
        }
    }
    return text;
}

// A device's canonical name and its "major:minor" number, as the mount table gives them.
void addLabel(std::map<std::string, std::string>& labels, const std::filesystem::path& link, const std::string& label)
{
    std::error_code error;
    const auto device = std::filesystem::canonical(link, error);
    if (!error)
        labels[device.native()] = label;
    struct stat status {};
    if (::stat(link.c_str(), &status) == 0 && S_ISBLK(status.st_mode))
        labels[std::to_string(major(status.st_rdev)) + ":" + std::to_string(minor(status.st_rdev))] = label;
}

}  // namespace

std::vector<MountedDrive> drivesFromMountInfo(std::string_view mountInfo, const std::map<std::string, std::string>& labels)
{
    std::vector<MountedDrive> drives;
    std::istringstream lines{std::string(mountInfo)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        const std::vector<std::string> fields{std::istream_iterator<std::string>(words),
                                              std::istream_iterator<std::string>()};
        // id, parent, device, root, mount point, options, optional fields..., "-", type, source, options
        const auto separator = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || std::distance(separator, fields.end()) < 3)
            continue;
        const std::string mountPoint = unescapeOctal(fields[4]);
        const std::string_view type = *(separator + 1);
        const std::string source = unescapeOctal(*(separator + 2));

        if (mountPoint != "/") {
            if (mountPoint.empty() || mountPoint.front() != '/')
                continue;
            if (std::find(kNotStorage.begin(), kNotStorage.end(), type) != kNotStorage.end())
                continue;
            if (under(mountPoint, "/proc") || under(mountPoint, "/sys") || under(mountPoint, "/dev"))
                continue;
        }
        auto label = labels.find(source);
        if (label == labels.end())
            label = labels.find(fields[2]);
        MountedDrive drive{mountPoint, label == labels.end() ? std::string() : label->second};
        // A later mount on the same point hides the earlier one.
        const auto same = std::find_if(drives.begin(), drives.end(),
                                       [&](const MountedDrive& d) { return d.mountPoint == mountPoint; });
        if (same != drives.end())
            *same = std::move(drive);
        else
            drives.push_back(std::move(drive));
    }
    std::sort(drives.begin(), drives.end(), [](const MountedDrive& a, const MountedDrive& b) {
        return (a.mountPoint == "/") != (b.mountPoint == "/") ? a.mountPoint == "/" : a.mountPoint < b.mountPoint;
    });
    return drives;
}

std::vector<MountedDrive> mountedDrives()
{
    // Only the kernel's table and udev's links under /dev are read: no mount is touched, since one whose
    // server has gone would hold the caller for ever.
    std::map<std::string, std::string> labels;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/dev/disk/by-label", error), end; !error && entry != end;
         entry.increment(error))
        addLabel(labels, entry->path(), unescapeHex(entry->path().filename().native()));

    std::ifstream file("/proc/self/mountinfo");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    auto drives = drivesFromMountInfo(text, labels);
    if (drives.empty() || drives.front().mountPoint != "/")
        drives.insert(drives.begin(), MountedDrive{"/", {}});
    return drives;
}

int driveOf(const std::vector<MountedDrive>& drives, std::string_view path)
{
    int best = -1;
    for (std::size_t i = 0; i < drives.size(); ++i) {
        const auto& mountPoint = drives[i].mountPoint;
        if (under(path, mountPoint) && (best < 0 || mountPoint.size() > drives[best].mountPoint.size()))
            best = static_cast<int>(i);
    }
    return best;
}

}  // namespace vcl
