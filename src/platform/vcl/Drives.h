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

// The storage mounts in the text of /proc/self/mountinfo: the root first, then the others by mount
// point. Kernel bookkeeping (proc, sysfs, cgroup, tmpfs and the like) is left out, and so is a mount
// under /proc, /sys or /dev. Mounting over a mount point leaves one drive for it. A drive's label is
// looked up in `labels` by the mount's source, then by its device number ("major:minor").
// Pure: it reads the text alone and touches no file system, so a dead network mount cannot hold it.
std::vector<MountedDrive> drivesFromMountInfo(std::string_view mountInfo,
                                              const std::map<std::string, std::string>& labels = {});

// The drives mounted now, labelled from /dev/disk/by-label; no mount point is touched.
std::vector<MountedDrive> mountedDrives();

// The drive whose mount point holds the path: the longest that is a whole-name prefix of it.
// -1 when none does (never once the root is among the drives).
int driveOf(const std::vector<MountedDrive>& drives, std::string_view path);

}  // namespace vcl
