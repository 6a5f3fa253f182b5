#pragma once

#include <cstddef>

namespace pf {

// Offers the whole 2 MB pages inside [address, address + length) to the kernel as large pages,
// before the block is first written. Filling fresh memory in 4 KB pages costs a page fault (and a
// zeroed page) per page: some twelve thousand for a 12-megapixel photo, a few hundred
// milliseconds on a loaded virtual machine, against a few dozen faults with 2 MB pages. Where the
// system gives no large pages the advice fails and the block keeps ordinary pages.
void adviseLargePages(const void* address, std::size_t length);

}  // namespace pf
