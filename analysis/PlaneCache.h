// Plane memory that outlives the objects using it, so each analysis does not fault fresh pages in again.
//
// A finder is made for every analysis and a tessellation for every analysed frame; memory straight from the
// system must be faulted in page by page on first touch, which costs more than the whole detection. Released
// blocks are kept (up to a bound) and handed to the next object asking for the same size.
#pragma once

#include <cstddef>

class TCachedBlock {
public:
    // A block of `bytes` bytes, suitably aligned for any scalar; its contents are unspecified.
    explicit TCachedBlock(std::size_t bytes);
    ~TCachedBlock();
    TCachedBlock(const TCachedBlock&) = delete;
    TCachedBlock& operator=(const TCachedBlock&) = delete;

    // The block seen as an array of T (an implicit-lifetime scalar type).
    template <class T>
    T* As() const
    {
        return static_cast<T*>(FData);
    }

private:
    void* FData;
    std::size_t FBytes;
};
