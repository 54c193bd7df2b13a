// Plane memory that outlives the objects using it.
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

} // namespace

TCachedBlock::TCachedBlock(std::size_t bytes) : FData(nullptr), FBytes(bytes)
{
    TCache& cache = Cache();
    {
        std::lock_guard<std::mutex> guard(cache.Lock);
        for (auto it = cache.Free.begin(); it != cache.Free.end(); ++it) {
            if (it->first == bytes) {
                FData = it->second;
                cache.KeptBytes -= bytes;
                cache.Free.erase(it);
                return;
            }
        }
    }
    FData = ::operator new(bytes);
}

TCachedBlock::~TCachedBlock()
{
    TCache& cache = Cache();
    {
        std::lock_guard<std::mutex> guard(cache.Lock);
        if (cache.KeptBytes + FBytes <= kMaxKeptBytes) {
            try {
                cache.Free.emplace_back(FBytes, FData);
                cache.KeptBytes += FBytes;
                return;
            } catch (const std::bad_alloc&) {
                // No room to remember the block: give it back below.
            }
        }
    }
    ::operator delete(FData);
}
