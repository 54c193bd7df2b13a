// Working memory that outlives the objects using it.
#include "PlaneCache.h"

#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

// Enough for a finder and a few tessellations being replaced at once.
constexpr std::size_t kMaxKeptBytes = std::size_t{64} << 20;

struct TCache {
    std::mutex Lock;
    std::vector<std::pair<std::size_t, void*>> Free;
    std::size_t KeptBytes = 0;
};

TCache& Cache()
{
    static TCache* cache = new TCache; // never destroyed: blocks may be released during static destruction
    return *cache;
}

// A kept block of exactly `bytes` bytes, or a new one.
void* Take(std::size_t bytes)
{
    TCache& cache = Cache();
    {
        std::lock_guard<std::mutex> guard(cache.Lock);
        for (auto it = cache.Free.begin(); it != cache.Free.end(); ++it) {
            if (it->first == bytes) {
                void* data = it->second;
                cache.KeptBytes -= bytes;
                cache.Free.erase(it);
                return data;
            }
        }
    }
    return ::operator new(bytes);
}

// Keeps the block for the next request of its size, or frees it when the cache is full.
void Give(void* data, std::size_t bytes)
{
    TCache& cache = Cache();
    {
        std::lock_guard<std::mutex> guard(cache.Lock);
        if (cache.KeptBytes + bytes <= kMaxKeptBytes) {
            try {
                cache.Free.emplace_back(bytes, data);
                cache.KeptBytes += bytes;
                return;
            } catch (const std::bad_alloc&) {
                // No room to remember the block: give it back below.
            }
        }
    }
    ::operator delete(data);
}

class TCachedResource : public std::pmr::memory_resource {
    // Blocks come from ::operator new, aligned for any scalar; a stricter alignment is passed to the heap.
    static bool Plain(std::size_t alignment) { return alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__; }

    void* do_allocate(std::size_t bytes, std::size_t alignment) override
    {
        return Plain(alignment) ? Take(bytes) : std::pmr::new_delete_resource()->allocate(bytes, alignment);
    }

    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override
    {
        if (Plain(alignment))
            Give(p, bytes);
        else
            std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
    }

    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

} // namespace

TCachedBlock::TCachedBlock(std::size_t bytes) : FData(Take(bytes)), FBytes(bytes) {}

TCachedBlock::~TCachedBlock() { Give(FData, FBytes); }

std::pmr::memory_resource* CachedMemory()
{
    static TCachedResource* resource = new TCachedResource; // never destroyed, like the cache
    return resource;
}
