#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace pf {
class Image;
}

// What an album cell shows of a collection: its key image and its number of assets, each
// possibly absent.
class QVAssetCollectionMetadata {
public:
    QVAssetCollectionMetadata() = default;
    QVAssetCollectionMetadata(std::shared_ptr<pf::Image> thumbnail, std::optional<std::uint64_t> assetCount)
        : thumbnail_(std::move(thumbnail)), assetCount_(assetCount) {}

    const std::shared_ptr<pf::Image>& thumbnail() const { return thumbnail_; }
    const std::optional<std::uint64_t>& assetCount() const { return assetCount_; }

private:
    std::shared_ptr<pf::Image> thumbnail_;
    std::optional<std::uint64_t> assetCount_;
};
