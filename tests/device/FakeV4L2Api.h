// A camera behind the V4L2 calls: answers capabilities, format, controls and buffers as a driver would, and
// records every control that is set.
#pragma once

#include "V4L2Api.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <linux/videodev2.h>
#include <map>
#include <vector>

// The ioctls it answers behave as a driver's; every other request fails with ENOTTY.
class TFakeV4L2Api : public IV4L2Api {
public:
    // One control as QUERYCTRL reports it. S_CTRL refuses any value outside Min..Max with ERANGE.
    // Step is only reported, never enforced.
    struct TControl {
        int Min, Max, Step;
        int Value;
        bool Disabled = false;
    };

    // What the fake camera is.
    int OpenErrno = 0;                   // non-zero: opening fails with it
    unsigned Caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    bool RefusesRGB24 = false;
    // S_FMT overwrites the requested size with these, so a caller asking 320x240 still gets
    // 640x480 and must read the size back. Row length is Width*3 (640 gives 1920).
    unsigned Width = 640, Height = 480;  // the size it gives whatever is asked
    std::map<unsigned, TControl> Controls;
    // Only accepted sets are recorded here. An unknown id or an out-of-range value leaves both
    // this list and the control's Value unchanged.
    std::vector<std::pair<unsigned, int>> Set; // every S_CTRL that reached the camera
    std::string OpenedPath;
    unsigned char Fill = 0x40;           // the byte every frame is filled with
    bool Streaming = false;
    bool Closed = false;
    bool Unplugged = false;             // waiting for a frame fails as with a camera pulled out

    int Open(const std::string& path, int) override
    {
        OpenedPath = path;
        if (OpenErrno) {
            errno = OpenErrno;
            return -1;
        }
        // A fixed descriptor. Every other call ignores the descriptor it is given.
        return 7;
    }
    int Close(int) override
    {
        Closed = true;
        return 0;
    }
    int Ioctl(int, unsigned long request, void* argument) override
    {
        switch (request) {
        case VIDIOC_QUERYCAP: {
            auto* cap = static_cast<v4l2_capability*>(argument);
            cap->capabilities = Caps;
            return 0;
        }
        case VIDIOC_S_FMT: {
            auto* format = static_cast<v4l2_format*>(argument);
            format->fmt.pix.width = Width;
            format->fmt.pix.height = Height;
            format->fmt.pix.bytesperline = Width * 3;
            // Without RefusesRGB24 the pixel format is left as the caller wrote it, so any request
            // reads back as accepted. With it, YUYV replaces the request.
            if (RefusesRGB24)
                format->fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
            return 0;
        }
        case VIDIOC_QUERYCTRL: {
            auto* query = static_cast<v4l2_queryctrl*>(argument);
            const auto found = Controls.find(query->id);
            if (found == Controls.end())
                return Fail(EINVAL);
            query->minimum = found->second.Min;
            query->maximum = found->second.Max;
            query->step = found->second.Step;
            query->flags = found->second.Disabled ? V4L2_CTRL_FLAG_DISABLED : 0;
            return 0;
        }
        case VIDIOC_S_CTRL: {
            auto* control = static_cast<v4l2_control*>(argument);
            const auto found = Controls.find(control->id);
            if (found == Controls.end())
                return Fail(EINVAL);
            if (control->value < found->second.Min || control->value > found->second.Max)
                return Fail(ERANGE);
            found->second.Value = control->value;
            Set.emplace_back(control->id, control->value);
            return 0;
        }
        case VIDIOC_REQBUFS: {
            auto* request = static_cast<v4l2_requestbuffers*>(argument);
            // Replaces any earlier buffers with count new ones, each Width*Height*3 bytes at the
            // size current now (640x480 gives 921600). Later changes to Width or Height do not
            // resize them.
            Buffers.assign(request->count, std::vector<unsigned char>(Width * Height * 3));
            return 0;
        }
        case VIDIOC_QUERYBUF: {
            auto* buffer = static_cast<v4l2_buffer*>(argument);
            buffer->length = static_cast<unsigned>(Buffers.at(buffer->index).size());
            // The offset is the buffer's index, which is how Mmap finds the buffer again. An index
            // beyond the allocated count makes at() throw std::out_of_range.
            buffer->m.offset = buffer->index;
            return 0;
        }
        case VIDIOC_QBUF:
            // The index is queued unchecked; DQBUF hands buffers back first in, first out.
            Queued.push_back(static_cast<v4l2_buffer*>(argument)->index);
            return 0;
        case VIDIOC_DQBUF: {
            // An empty queue gives EAGAIN, as a non-blocking driver would.
            if (Queued.empty())
                return Fail(EAGAIN);
            auto* buffer = static_cast<v4l2_buffer*>(argument);
            buffer->index = Queued.front();
            Queued.pop_front();
            // The frame is filled at dequeue time, so a change to Fill shows in the very next
            // frame.
            std::memset(Buffers[buffer->index].data(), Fill, Buffers[buffer->index].size());
            buffer->bytesused = static_cast<unsigned>(Buffers[buffer->index].size());
            return 0;
        }
        case VIDIOC_STREAMON:
            Streaming = true;
            return 0;
        case VIDIOC_STREAMOFF:
            Streaming = false;
            return 0;
        default:
            return Fail(ENOTTY);
        }
    }
    void* Mmap(std::size_t, int, long offset) override { return Buffers.at(static_cast<std::size_t>(offset)).data(); }
    int Munmap(void*, std::size_t) override { return 0; }
    int Poll(int, int) override
    {
        // Unplugged outranks everything else. Otherwise the device is ready only while streaming
        // with a buffer queued, and 0 reads as a timeout.
        if (Unplugged)
            return Fail(ENODEV);
        return Streaming && !Queued.empty() ? 1 : 0;
    }

private:
    // Sets errno and returns -1, as the system calls do.
    static int Fail(int code)
    {
        errno = code;
        return -1;
    }

    std::vector<std::vector<unsigned char>> Buffers;
    std::deque<unsigned> Queued;
};
