#include "structure/storage.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace varnelix {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
// Address space only: far more than the tables of one run, so that a second
// set (tests, the benchmark) still fits before the first is released.
constexpr std::size_t kRegionBytes = std::size_t{256} << 20;
constexpr std::size_t kAlign = 64;

// One region, handed out from its start; the program has one thread, so
// it takes no lock. When the last block is released the region is emptied
// (its pages returned, so they read as zero again) and used from the start
// once more; a request that does not fit goes to calloc.
struct Region {
    char* base = nullptr;
    std::size_t used = 0;
    std::size_t live = 0;
    bool reserved = false;

    void reserve() {
        reserved = true;
        void* p = mmap(nullptr, kRegionBytes + kLargePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) return;
        // Aligned to a large page, so that every 2 MiB of it can be one.
        const std::uintptr_t raw = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t start = (raw + kLargePage - 1) & ~(kLargePage - 1);
        if (start > raw) munmap(p, start - raw);
        const std::uintptr_t end = raw + kRegionBytes + kLargePage;
        if (end > start + kRegionBytes) munmap(reinterpret_cast<void*>(start + kRegionBytes), end - start - kRegionBytes);
        base = reinterpret_cast<char*>(start);
        madvise(base, kRegionBytes, MADV_HUGEPAGE);  // a hint; without it the pages are small
    }

    bool owns(const void* p) const {
        const char* c = static_cast<const char*>(p);
        return base && c >= base && c < base + kRegionBytes;
    }
};

Region& region() {
    static Region r;
    return r;
}

}  // namespace

// Under AddressSanitizer every table is its own heap block, so that a read
// or write past one is caught instead of landing in its neighbour.
#if defined(__SANITIZE_ADDRESS__)
#define VARNELIX_OWN_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNELIX_OWN_BLOCKS 1
#endif
#endif
#ifdef VARNELIX_OWN_BLOCKS
constexpr bool kUseRegion = false;
#else
constexpr bool kUseRegion = true;
#endif

void* allocateZeroed(std::size_t bytes) {
    Region& r = region();
    if (kUseRegion) {
        if (!r.reserved) r.reserve();
        const std::size_t need = (bytes + kAlign - 1) & ~(kAlign - 1);
        if (r.base && bytes <= kRegionBytes && need <= kRegionBytes - r.used) {
            void* p = r.base + r.used;
            r.used += need;
            ++r.live;
            return p;
        }
    }
    void* p = std::calloc(bytes ? bytes : 1, 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void releaseZeroed(void* p) noexcept {
    if (!p) return;
    Region& r = region();
    if (!r.owns(p)) {
        std::free(p);
        return;
    }
    if (--r.live == 0) {
        const std::size_t page = 4096;
        madvise(r.base, (r.used + page - 1) & ~(page - 1), MADV_DONTNEED);
        r.used = 0;
    }
}

}  // namespace varnelix
