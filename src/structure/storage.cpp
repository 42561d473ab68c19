#include "structure/storage.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace varnelix {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Under AddressSanitizer every block comes from the heap, where an overrun is
// caught rather than landing in its neighbour. In WebAssembly (the browser
// app) there are no pages to fault in: an anonymous mapping is a heap block
// zeroed whole at once, and a part of one cannot be unmapped.
#if defined(__SANITIZE_ADDRESS__) || defined(__EMSCRIPTEN__)
constexpr bool kUseMapping = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUseMapping = false;
#else
constexpr bool kUseMapping = true;
#endif
#else
constexpr bool kUseMapping = true;
#endif

}  // namespace

Arena::~Arena() {
    if (base_) munmap(base_, mapped_);
}

void Arena::reset(std::size_t bytes) {
    used_ = 0;
    if (!kUseMapping || bytes <= capacity_) return;
    if (base_) munmap(base_, mapped_);
    base_ = nullptr;
    capacity_ = mapped_ = 0;
    const std::size_t size = (bytes + kLargePage - 1) & ~(kLargePage - 1);
    // One large page more, so that the arena can start on a 2 MiB boundary.
    void* p = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
    if (p == MAP_FAILED) return;  // the heap serves alone
    const std::uintptr_t raw = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t start = (raw + kLargePage - 1) & ~(kLargePage - 1);
    if (start > raw) munmap(p, start - raw);
    const std::uintptr_t end = raw + size + kLargePage;
    if (end > start + size) munmap(reinterpret_cast<void*>(start + size), end - start - size);
    base_ = reinterpret_cast<char*>(start);
    capacity_ = mapped_ = size;
#ifdef MADV_HUGEPAGE  // Linux only
    madvise(base_, size, MADV_HUGEPAGE);  // a hint; without it the pages are small
#endif
}

}  // namespace varnelix
