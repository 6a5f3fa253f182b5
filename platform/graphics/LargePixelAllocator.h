// Storage for large pixel buffers (a decoded photo, a read-back texture) that is cheap to touch
// for the first time.
//
// A fresh 12-megapixel RGBA buffer is about 12 000 pages of 4 KB, and the first write to each
// page costs the kernel a fault: on a virtual machine those faults alone take several times as
// long as decoding the photo into the buffer. Buffers of several megabytes are mapped aligned to
// 2 MB and offered to the kernel as transparent huge pages, which it fills in 2 MB at a time;
// smaller buffers come from OpenCV's usual allocator.
#pragma once

#include <cstddef>
#include <opencv2/core/mat.hpp>

namespace pf {

class LargePixelAllocator final : public cv::MatAllocator {
public:
    // The allocator for cv::Mat::allocator; it lives as long as the process, as every Mat it
    // allocated may.
    static cv::MatAllocator* shared();

    // Below this many bytes a buffer comes from OpenCV's usual allocator.
    static constexpr std::size_t minimalMappedSize = std::size_t(4) << 20;

    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, std::size_t* step,
                           cv::AccessFlag flags, cv::UMatUsageFlags usageFlags) const override;
    bool allocate(cv::UMatData* data, cv::AccessFlag accessFlags, cv::UMatUsageFlags usageFlags) const override;
    void deallocate(cv::UMatData* data) const override;
};

// An empty Mat whose storage, once created, comes from the large pixel allocator.
inline cv::Mat largePixelMat(int rows, int cols, int type) {
    cv::Mat mat;
    mat.allocator = LargePixelAllocator::shared();
    mat.create(rows, cols, type);
    return mat;
}

}  // namespace pf
