#include "platform/graphics/LargePixelAllocator.h"

#include <sys/mman.h>

#include <cstdint>
#include <opencv2/core.hpp>

namespace pf {

namespace {

constexpr std::size_t hugePageSize = std::size_t(2) << 20;

std::size_t mappedSizeOf(std::size_t bytes) {
    return (bytes + hugePageSize - 1) / hugePageSize * hugePageSize;
}

// `size` bytes (a multiple of the huge page size) mapped at a huge page boundary, or null.
void* mapAligned(std::size_t size) {
    void* mapped = ::mmap(nullptr, size + hugePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + hugePageSize - 1) / hugePageSize * hugePageSize;
    // What lies before and after the aligned range goes back at once.
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::uintptr_t end = start + size + hugePageSize;
    if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    // Where the kernel offers no huge pages the advice fails and the mapping is an ordinary one.
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

// Marks a buffer the allocator mapped itself, apart from those of OpenCV's allocator.
int mappedMarker;

}  // namespace

cv::MatAllocator* LargePixelAllocator::shared() {
    static LargePixelAllocator* allocator = new LargePixelAllocator;  // outlives every Mat
    return allocator;
}

cv::UMatData* LargePixelAllocator::allocate(int dims, const int* sizes, int type, void* data, std::size_t* step,
                                              cv::AccessFlag flags, cv::UMatUsageFlags usageFlags) const {
    std::size_t total = CV_ELEM_SIZE(type);
    for (int i = dims - 1; i >= 0; --i) {
        if (step) {
            if (data && step[i] != cv::Mat::AUTO_STEP) {
                CV_Assert(total <= step[i]);
                total = step[i];
            } else {
                step[i] = total;
            }
        }
        total *= static_cast<std::size_t>(sizes[i]);
    }
    void* mapped = !data && total >= minimalMappedSize ? mapAligned(mappedSizeOf(total)) : nullptr;
    if (!mapped) return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, flags, usageFlags);
    auto* u = new cv::UMatData(this);
    u->data = u->origdata = static_cast<uchar*>(mapped);
    u->size = total;
    u->userdata = &mappedMarker;
    return u;
}

bool LargePixelAllocator::allocate(cv::UMatData* data, cv::AccessFlag, cv::UMatUsageFlags) const {
    return data != nullptr;
}

void LargePixelAllocator::deallocate(cv::UMatData* u) const {
    if (!u) return;
    CV_Assert(u->urefcount == 0 && u->refcount == 0);
    if (u->userdata == &mappedMarker) {
        ::munmap(u->origdata, mappedSizeOf(u->size));
        u->origdata = nullptr;
    }
    delete u;
}

}  // namespace pf
