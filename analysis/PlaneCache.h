// Working memory that outlives the objects using it, so each analysis does not fault fresh pages in again.
//
// A finder is made for every analysis and a tessellation for every analysed frame; memory straight from the
// system must be faulted in page by page on first touch, which costs more than the whole detection. Released
// blocks are kept (up to a bound) and handed to the next request for the same size.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <new>
#include <type_traits>
#include <utility>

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

// One object of type T built in a cached block; T must need no destructor (plain tables of numbers).
template <class T>
class TCachedObject {
    static_assert(std::is_trivially_destructible_v<T>);

public:
    template <class... Args>
    explicit TCachedObject(Args&&... args)
        : FBlock(sizeof(T)), FObject(::new (FBlock.As<void>()) T(std::forward<Args>(args)...))
    {
    }

    T& operator*() const { return *FObject; }
    T* operator->() const { return FObject; }

private:
    TCachedBlock FBlock;
    T* FObject;
};

// The same cache as a memory resource, for working lists that grow (std::pmr containers): their sizes repeat
// from one frame to the next, so their blocks are reused too.
std::pmr::memory_resource* CachedMemory();
