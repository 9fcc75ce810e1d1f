// A FUSE mount whose requests nobody reads.
#include "chooser/DeadMount.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Mounts a FUSE file system on a connection that the object keeps open and never reads, so
// requests to the folder go unanswered until the destructor closes it. A failed step leaves
// mounted_ false and its reason in failure_.
DeadMount::DeadMount(std::string folder) : folder_(std::move(folder))
{
    connection_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (connection_ < 0) {
        failure_ = std::string("cannot open /dev/fuse: ") + std::strerror(errno);
        return;
    }
    // The kernel finds the connection by its descriptor number; rootmode is octal, 40000 meaning a
    // directory.
    const std::string options = "fd=" + std::to_string(connection_) + ",rootmode=40000,user_id="
        + std::to_string(::getuid()) + ",group_id=" + std::to_string(::getgid());
    if (::mount("vivarido-dead", folder_.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        failure_ = "cannot mount at " + folder_ + ": " + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

DeadMount::~DeadMount()
{
    // A failed mount still leaves the device open, so closing depends on the descriptor and not on
    // mounted_.
    if (connection_ >= 0)
        ::close(connection_);
    if (mounted_)
        ::umount2(folder_.c_str(), MNT_DETACH);
}
