// The drive list's reading of the kernel's mount table: any text gives a list that keeps the list's rules,
// and every drive is found again as the drive of its own folders.
#include "platform/vcl/Drives.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what, const std::string& mountPoint)
{
    std::fprintf(stderr, "drive list rule broken: %s (%s)\n", what, mountPoint.c_str());
    std::abort();
}

// Whether the path is the folder or lies in it; every absolute path lies in the root.
bool under(std::string_view path, std::string_view folder)
{
    if (folder == "/")
        return !path.empty() && path.front() == '/';
    return path == folder || (path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
                              path[folder.size()] == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::map<std::string, std::string> labels{{"/dev/sdb1", "MUSIC"}, {"8:1", "DISK"}};
    const auto drives = vcl::drivesFromMountInfo(text, labels);

    std::set<std::string> seen;
    for (std::size_t i = 0; i < drives.size(); ++i) {
        const std::string& mountPoint = drives[i].mountPoint;
        if (mountPoint.empty() || mountPoint.front() != '/')
            fail("a mount point that is not absolute", mountPoint);
        if (!seen.insert(mountPoint).second)
            fail("a mount point listed twice", mountPoint);
        if (mountPoint != "/" && (under(mountPoint, "/proc") || under(mountPoint, "/sys") || under(mountPoint, "/dev")))
            fail("kernel bookkeeping listed", mountPoint);
        if (mountPoint == "/" && i != 0)
            fail("the root is not first", mountPoint);
        if (i > 0 && drives[i - 1].mountPoint != "/" && !(drives[i - 1].mountPoint < mountPoint))
            fail("drives out of order", mountPoint);
        if (!drives[i].label.empty() && drives[i].label != "MUSIC" && drives[i].label != "DISK")
            fail("a label that was not given", mountPoint);
        if (vcl::driveOf(drives, mountPoint) != static_cast<int>(i))
            fail("a drive is not the drive of its own mount point", mountPoint);
        const std::string inside = mountPoint == "/" ? "/song.mp3" : mountPoint + "/song.mp3";
        const int holder = vcl::driveOf(drives, inside);
        if (holder < 0 || !under(inside, drives[static_cast<std::size_t>(holder)].mountPoint))
            fail("a file inside a drive has no drive that holds it", mountPoint);
    }
    return 0;
}
