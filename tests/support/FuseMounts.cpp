// Mounts in user space, and the kernel's side of their protocol, as little of it as a file that is looked up,
// opened and read needs: every other request is answered "not implemented", which the kernel takes in its
// stride.
#include "support/FuseMounts.h"

#include <linux/fuse.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Serves a tiny file system from this process: the kernel turns each touch of the mount into a
// request on the /dev/fuse connection, and the touching thread waits for the reply. The base class
// opens that connection and mounts it; the failing mount adds a thread that waits for requests,
// answers them one at a time and stops when an event descriptor is written. That thread uses the
// base's connection, so it must end before the base closes it.
constexpr std::uint64_t kFolderNode = FUSE_ROOT_ID;
constexpr std::uint64_t kFileNode = 2;
constexpr std::uint32_t kLargestWrite = 1 << 16;

}  // namespace

FuseMount::FuseMount(std::string folder, const char* source) : folder_(std::move(folder))
{
    connection_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (connection_ < 0) {
        failure_ = std::string("cannot open /dev/fuse: ") + std::strerror(errno);
        return;
    }
    // The kernel reads rootmode as octal: 40000 is the type bits of a directory.
    const std::string options = "fd=" + std::to_string(connection_) + ",rootmode=40000,user_id="
        + std::to_string(::getuid()) + ",group_id=" + std::to_string(::getgid());
    if (::mount(source, folder_.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        failure_ = "cannot mount at " + folder_ + ": " + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

FuseMount::~FuseMount()
{
    if (connection_ >= 0)
        ::close(connection_);
    // Detaching works even while something still holds the mount busy, where a plain unmount would
    // fail with EBUSY.
    if (mounted_)
        ::umount2(folder_.c_str(), MNT_DETACH);
}

FailingMount::FailingMount(std::string folder, std::string name, std::string text, std::size_t readableBytes)
    : FuseMount(std::move(folder), "vivarido-failing"), name_(std::move(name)), text_(std::move(text)),
      readableBytes_(readableBytes), stop_(::eventfd(0, EFD_CLOEXEC))
{
    // The thread starts in the body, once the connection and all the members it reads are set.
    if (mounted() && stop_ >= 0)
        server_ = std::thread([this] { serve(); });
}

FailingMount::~FailingMount()
{
    if (server_.joinable()) {
        // An event descriptor takes exactly eight bytes, and a count above zero makes it readable,
        // which wakes the poll.
        const std::uint64_t one = 1;
        (void)!::write(stop_, &one, sizeof one);
        server_.join();
    }
    if (stop_ >= 0)
        ::close(stop_);
}

void FailingMount::serve()
{
    for (;;) {
        pollfd waits[] = {{connection(), POLLIN, 0}, {stop_, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Stopping goes first, even with a request pending. Poll has no timeout, so if the stop
        // descriptor is silent the connection woke it, and the read below will not block for long.
        if (waits[1].revents != 0 || !answerNext())
            return;
    }
}

bool FailingMount::answerNext()
{
    // The kernel refuses a read whose buffer could not hold the largest write plus its headers, so
    // this must stay above the max_write promised in FUSE_INIT.
    std::vector<char> request(kLargestWrite + 4096);
    const ssize_t size = ::read(connection(), request.data(), request.size());
    if (size < 0)
        return errno == EINTR || errno == ENOENT || errno == EAGAIN;  // ENOENT: a request taken back
    if (static_cast<std::size_t>(size) < sizeof(fuse_in_header))
        return false;
    fuse_in_header in;
    std::memcpy(&in, request.data(), sizeof in);
    const char* body = request.data() + sizeof in;

    // Room for the header comes first; it is filled in last, when the length is known.
    std::vector<char> reply(sizeof(fuse_out_header));
    int error = 0;
    const auto answer = [&](const auto& out) {
        const char* bytes = reinterpret_cast<const char*>(&out);
        reply.insert(reply.end(), bytes, bytes + sizeof out);
    };
    const auto attributes = [&](std::uint64_t node) {
        fuse_attr attr{};
        attr.ino = node;
        attr.mode = node == kFileNode ? S_IFREG | 0644 : S_IFDIR | 0755;
        attr.nlink = node == kFileNode ? 1 : 2;
        attr.size = node == kFileNode ? text_.size() : 0;
        // Counted in units of 512 bytes, rounded up: 1000 bytes make 2 blocks.
        attr.blocks = (attr.size + 511) / 512;
        attr.blksize = 4096;
        attr.uid = ::getuid();
        attr.gid = ::getgid();
        return attr;
    };
    switch (in.opcode) {
    case FUSE_INIT: {
        fuse_init_in init;
        std::memcpy(&init, body, sizeof init);
        fuse_init_out out{};
        out.major = FUSE_KERNEL_VERSION;
        // Both sides then speak the older of the two minor versions.
        out.minor = std::min<std::uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
        out.max_readahead = init.max_readahead;
        out.max_write = kLargestWrite;
        out.time_gran = 1;
        answer(out);
        break;
    }
    case FUSE_LOOKUP:
        // The body of a lookup is the name, ended by a zero byte, so it compares as a C string.
        if (in.nodeid == kFolderNode && body == name_) {
            fuse_entry_out out{};
            out.nodeid = kFileNode;
            out.generation = 1;
            out.attr = attributes(kFileNode);
            answer(out);
        } else {
            error = -ENOENT;
        }
        break;
    case FUSE_GETATTR: {
        fuse_attr_out out{};
        out.attr = attributes(in.nodeid);
        answer(out);
        break;
    }
    case FUSE_OPEN: {
        // Past the page cache: each read of the program is a read here, and a failure reaches it as it happens.
        fuse_open_out out{};
        out.open_flags = FOPEN_DIRECT_IO;
        answer(out);
        break;
    }
    case FUSE_READ: {
        fuse_read_in read;
        std::memcpy(&read, body, sizeof read);
        // With 10 bytes of text and 4 readable, a read at 0 gets 4 bytes, the next at 4 fails with
        // EIO, and one at 10 gets an empty reply, which is end of file.
        if (read.offset >= readableBytes_ && read.offset < text_.size()) {
            error = -EIO;
        } else if (read.offset < text_.size()) {
            const std::size_t end = std::min<std::uint64_t>({read.offset + read.size, readableBytes_, text_.size()});
            reply.insert(reply.end(), text_.begin() + static_cast<std::ptrdiff_t>(read.offset),
                         text_.begin() + static_cast<std::ptrdiff_t>(end));
        }
        break;
    }
    case FUSE_RELEASE:
    case FUSE_FLUSH:
        break;
    case FUSE_FORGET:
    case FUSE_BATCH_FORGET:
    case FUSE_INTERRUPT:
        return true;  // answered by nothing
    case FUSE_DESTROY:
        return false;
    default:
        error = -ENOSYS;
    }
    // The kernel rejects an error reply that carries anything after its header.
    if (error != 0)
        reply.resize(sizeof(fuse_out_header));
    // The kernel matches a reply to its waiting request by this id, and takes header and body in a
    // single write.
    const fuse_out_header out{static_cast<std::uint32_t>(reply.size()), error, in.unique};
    std::memcpy(reply.data(), &out, sizeof out);
    // ENOENT means the request was given up before its answer came, so serving goes on.
    return ::write(connection(), reply.data(), reply.size()) >= 0 || errno == ENOENT;
}
