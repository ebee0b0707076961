#include "Core/ImgAlloc.h"

#include <sys/mman.h>

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

// Under AddressSanitizer every buffer comes from the ordinary allocator, so that reads and
// writes past a buffer's end are still caught; the pool would hide them.
#if defined(__SANITIZE_ADDRESS__)
#define IMGALLOC_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IMGALLOC_POOL 0
#endif
#endif
#ifndef IMGALLOC_POOL
#define IMGALLOC_POOL 1
#endif

namespace Kdi::Ipvex::ImgAlloc {

namespace {
// Only tests set these; the pipeline runs one page at a time on one thread.
int g_skip = 0;
int g_fail = 0;

bool injectedFailure() {
    if (g_fail <= 0) return false;
    if (g_skip > 0) {
        --g_skip;
        return false;
    }
    --g_fail;
    return true;
}

// A page at 600 dpi in colour is about 120 MB a side and the joined raw sheet twice that; the
// pool keeps what one duplex sheet needs (its bands, sides and steps' work images) and lets
// the rest go, oldest first.
constexpr std::size_t kPoolMaxBuffers = 32;
constexpr std::size_t kPoolMaxBytes = std::size_t(768) << 20;

struct Pooled {
    unsigned char* p;
    std::size_t capacity;
};

// Large buffers are mapped straight from the system: fresh mappings are already zero, so a
// zeroed one needs no fill, and they may use large pages, which cuts the page faults of a
// page's first touch some hundredfold. Their capacities are kept here while they are out.
struct Pool {
    Pool() { free.reserve(kPoolMaxBuffers + 1); }
    std::mutex lock;
    std::unordered_map<unsigned char*, std::size_t> live;
    std::vector<Pooled> free;  // oldest first
    std::size_t freeBytes = 0;
    std::size_t fresh = 0;  // large buffers taken from the system so far
};

Pool& pool() {
    static Pool* p = new Pool;  // never destroyed: buffers may be released during exit
    return *p;
}

// Room for a slightly larger page next time (automatic size varies page by page); memory
// beyond what a page touches costs nothing until it is touched. Rounded to small pages, not
// large ones: a buffer just over a large page would otherwise have its last few bytes
// fault in a whole second large page, and a page's bands would cost twice their size.
std::size_t capacityFor(std::size_t n) {
    const std::size_t grain = std::size_t(4) << 10;
    const std::size_t want = n + n / 16;
    return (want + grain - 1) / grain * grain;
}

// The smallest pooled buffer that holds n, taken out of the free list; null if none. A page
// uses buffers of many sizes, so a somewhat larger one is better than fresh memory; but not
// one of more than twice the size: a band would keep a whole page's memory busy while the
// page that needs it takes fresh memory.
unsigned char* takePooled(Pool& pl, std::size_t n) {
    const std::size_t most = 2 * capacityFor(n);
    std::size_t best = pl.free.size();
    for (std::size_t i = 0; i < pl.free.size(); ++i) {
        const std::size_t c = pl.free[i].capacity;
        if (c < n || c > most) continue;
        if (best == pl.free.size() || c < pl.free[best].capacity) best = i;
    }
    if (best == pl.free.size()) return nullptr;
    const Pooled got = pl.free[best];
    pl.free.erase(pl.free.begin() + std::ptrdiff_t(best));
    pl.freeBytes -= got.capacity;
    pl.live.emplace(got.p, got.capacity);
    return got.p;
}

void unmap(const Pooled& b) { munmap(b.p, b.capacity); }

[[maybe_unused]] unsigned char* allocLarge(std::size_t n, bool zeroed) {
    Pool& pl = pool();
    {
        std::lock_guard<std::mutex> g(pl.lock);
        if (unsigned char* p = takePooled(pl, n)) {
            if (zeroed) std::memset(p, 0, n);
            return p;
        }
    }
    const std::size_t capacity = capacityFor(n);
    void* raw = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(raw, capacity, MADV_HUGEPAGE);  // a hint; without it the buffer works the same
#endif
    auto* p = static_cast<unsigned char*>(raw);
    std::lock_guard<std::mutex> g(pl.lock);
    ++pl.fresh;
    try {
        pl.live.emplace(p, capacity);
    } catch (...) {
        unmap({p, capacity});
        return nullptr;
    }
    return p;
}
}  // namespace

unsigned char* allocRaw(std::size_t n) {
    if (n == 0 || injectedFailure()) return nullptr;
    if (IMGALLOC_POOL && n >= kPooledMin) return allocLarge(n, false);
    return new (std::nothrow) unsigned char[n];
}

unsigned char* allocZeroed(std::size_t n) {
    if (n == 0 || injectedFailure()) return nullptr;
    if (IMGALLOC_POOL && n >= kPooledMin) return allocLarge(n, true);
    return new (std::nothrow) unsigned char[n]();
}

void release(unsigned char* p) {
    if (!p) return;
    Pool& pl = pool();
    std::vector<Pooled> drop;
    {
        std::lock_guard<std::mutex> g(pl.lock);
        auto it = pl.live.find(p);
        if (it == pl.live.end()) {
            delete[] p;
            return;
        }
        const std::size_t capacity = it->second;
        pl.live.erase(it);
        if (capacity > kPoolMaxBytes) {
            drop.push_back({p, capacity});
        } else {
            while (!pl.free.empty() &&
                   (pl.free.size() >= kPoolMaxBuffers || pl.freeBytes + capacity > kPoolMaxBytes)) {
                drop.push_back(pl.free.front());
                pl.freeBytes -= pl.free.front().capacity;
                pl.free.erase(pl.free.begin());
            }
            pl.free.push_back({p, capacity});
            pl.freeBytes += capacity;
        }
    }
    for (const Pooled& d : drop) unmap(d);
}

bool pooling() { return IMGALLOC_POOL != 0; }

void releasePooled() {
    Pool& pl = pool();
    std::vector<Pooled> drop;
    {
        std::lock_guard<std::mutex> g(pl.lock);
        drop.swap(pl.free);
        pl.freeBytes = 0;
    }
    for (const Pooled& d : drop) unmap(d);
}

std::size_t pooledBytes() {
    Pool& pl = pool();
    std::lock_guard<std::mutex> g(pl.lock);
    return pl.freeBytes;
}

std::size_t freshBuffers() {
    Pool& pl = pool();
    std::lock_guard<std::mutex> g(pl.lock);
    return pl.fresh;
}

void fillPooled(unsigned char value) {
    Pool& pl = pool();
    std::lock_guard<std::mutex> g(pl.lock);
    for (const Pooled& f : pl.free) std::memset(f.p, value, f.capacity);
}

void failAllocations(int skip, int count) {
    g_skip = skip < 0 ? 0 : skip;
    g_fail = count < 0 ? 0 : count;
}

void resetFailures() {
    g_skip = 0;
    g_fail = 0;
}

}  // namespace Kdi::Ipvex::ImgAlloc
