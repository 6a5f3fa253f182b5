/*
 * Shrinks a block to its whole 2 MB pages and advises the kernel about those, ignoring the
 * outcome.
 */
#include "platform/foundation/LargePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace pf {

void adviseLargePages(const void* address, std::size_t length) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t largePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t first = (start + largePage - 1) / largePage * largePage;
    const std::uintptr_t last = (start + length) / largePage * largePage;
    // A 6 MB block starting at 3 MB gives 4 to 8 MB; one without a whole page gives nothing.
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)address;
    (void)length;
#endif
}

}  // namespace pf
