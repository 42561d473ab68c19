#pragma once
// Storage for the large tables of a run. A table grows where its owner's
// arena has room: one mapping, advised for 2 MiB pages, that the tables
// share. On a virtual machine every 4 KiB page fault is costly, and tables
// filled page by page would take hundreds of them. Each owner has its own
// arena: nothing is shared between the pipelines of a batch. What does not
// fit comes from the heap.
#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

namespace varnelix {

class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();

    // Room for `bytes`, from the start; only when nothing is allocated.
    void reset(std::size_t bytes);
    void* allocate(std::size_t bytes) {
        const std::size_t need = (bytes + 63) & ~std::size_t{63};
        if (need <= capacity_ - used_) {
            void* p = base_ + used_;
            used_ += need;
            return p;
        }
        return ::operator new(bytes);
    }
    void release(void* p) noexcept {
        // Arena blocks go back all at once, with the next reset.
        if (!owns(p)) ::operator delete(p);
    }

private:
    bool owns(const void* p) const {
        const char* c = static_cast<const char*>(p);
        return c >= base_ && c < base_ + capacity_;
    }
    char* base_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t mapped_ = 0;
    std::size_t used_ = 0;
};

template <class T>
struct ArenaAllocator {
    using value_type = T;
    // A vector moved into another takes its storage along, whichever arena
    // (or the heap) it came from: the kept atoms of a trajectory become the
    // structure's tables without a second copy.
    using propagate_on_container_move_assignment = std::true_type;
    explicit ArenaAllocator(Arena* arena = nullptr) noexcept : arena(arena) {}
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& o) noexcept : arena(o.arena) {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(arena ? arena->allocate(n * sizeof(T)) : ::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept {
        if (arena) arena->release(p);
        else ::operator delete(p);
    }
    template <class U>
    bool operator==(const ArenaAllocator<U>& o) const noexcept { return arena == o.arena; }

    Arena* arena;
};

template <class T>
using LargeVector = std::vector<T, ArenaAllocator<T>>;

}  // namespace varnelix
