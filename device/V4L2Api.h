// The few calls the V4L2 source makes to the device, behind an interface so tests can stand in for a camera.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class IV4L2Api {
public:
    virtual ~IV4L2Api() = default;
    // Each returns what the C call of the same name returns and sets errno on failure.
    virtual int Open(const std::string& path, int flags) = 0;
    virtual int Close(int fd) = 0;
    virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
    virtual void* Mmap(std::size_t length, int fd, long offset) = 0;
    virtual int Munmap(void* start, std::size_t length) = 0;
    // Waits at most timeoutMs for a frame to be ready: 1 ready, 0 timed out, -1 failure.
    virtual int Poll(int fd, int timeoutMs) = 0;
};

// The real calls through libv4l2, which converts whatever the camera sends into the RGB24 frames asked for.
std::unique_ptr<IV4L2Api> CreateLibV4L2Api();
