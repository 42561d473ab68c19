#pragma once
// Zeroed storage for the capacity-size tables. The tables of a run are laid
// side by side in one region that the kernel may back with 2 MiB pages: on a
// virtual machine every 4 KiB page fault is costly, and a full run would
// otherwise take several hundred of them just to fill its tables.
#include <cstddef>

namespace varnelix {

// Zeroed, never null (throws std::bad_alloc). Memory a run never touches
// costs nothing but address space.
void* allocateZeroed(std::size_t bytes);
// Takes back what allocateZeroed gave; null is allowed.
void releaseZeroed(void* p) noexcept;

}  // namespace varnelix
