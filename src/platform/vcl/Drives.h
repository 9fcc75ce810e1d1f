// The machine's "drives": the mounted file systems that hold files, read from the kernel's mount table.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

struct MountedDrive {
    std::string mountPoint;  // bytes, as the system names the folder
    std::string label;       // the file system's label, empty when it has none
    bool operator==(const MountedDrive&) const = default;
};

// The storage mounts of a mountinfo text: the root first, then the others by mount point. Kernel
// bookkeeping (proc, sysfs, cgroup, tmpfs and the like) is left out, and so is a mount under /proc,
// /sys or /dev, and one whose mount point is not a folder (a single file bound into place).
// Mounting over a mount point leaves one drive for it. A drive's label is looked up by its device
// (the mount's source with its links resolved) in `labels`.
std::vector<MountedDrive> drivesFromMountInfo(std::string_view mountInfo,
                                       const std::map<std::string, std::string>& labels);

// The drives mounted now, labelled from /dev/disk/by-label.
std::vector<MountedDrive> mountedDrives();

// The drive whose mount point holds the path: the longest that is a whole-name prefix of it.
// -1 when none does (never once the root is among the drives).
int driveOf(const std::vector<MountedDrive>& drives, std::string_view path);

}  // namespace vcl
