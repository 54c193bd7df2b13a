// IV4L2Api over libv4l2.
#include "V4L2Api.h"

#include <libv4l2.h>
#include <poll.h>
#include <sys/mman.h>

namespace {

class TLibV4L2Api : public IV4L2Api {
public:
    int Open(const std::string& path, int flags) override { return v4l2_open(path.c_str(), flags); }
    int Close(int fd) override { return v4l2_close(fd); }
    int Ioctl(int fd, unsigned long request, void* argument) override { return v4l2_ioctl(fd, request, argument); }
    void* Mmap(std::size_t length, int fd, long offset) override
    {
        // A null address lets the kernel place the mapping. MAP_SHARED with read and write access
        // makes the driver's frame data visible through it.
        return v4l2_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
    }
    int Munmap(void* start, std::size_t length) override { return v4l2_munmap(start, length); }
    int Poll(int fd, int timeoutMs) override
    {
        pollfd entry{fd, POLLIN, 0};
        const int result = poll(&entry, 1, timeoutMs);
        // An error, hang-up or invalid descriptor with nothing to read counts as failure. When
        // POLLIN is also set, the ready count is returned, so a frame already waiting is still
        // read.
        if (result > 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(entry.revents & POLLIN))
            return -1;
        return result;
    }
};

} // namespace

std::unique_ptr<IV4L2Api> CreateLibV4L2Api() { return std::make_unique<TLibV4L2Api>(); }
