#pragma once

#include <functional>
#include <memory>

namespace pf {
class DispatchQueue;
class PhotoLibraryWriter;
}  // namespace pf

// The serial queue that owns the library writer used for camera-roll writes: every block given to
// accessLibrary() runs there, one at a time, with the writer.
class QVAssetLibraryQueue {
public:
    QVAssetLibraryQueue();
    explicit QVAssetLibraryQueue(std::shared_ptr<pf::PhotoLibraryWriter> writer);

    const std::shared_ptr<pf::DispatchQueue>& queue() const { return queue_; }
    const std::shared_ptr<pf::PhotoLibraryWriter>& assetsLibrary() const { return assetsLibrary_; }

    // An empty block is ignored.
    void accessLibrary(std::function<void(const std::shared_ptr<pf::PhotoLibraryWriter>&)> block);

private:
    std::shared_ptr<pf::DispatchQueue> queue_;
    std::shared_ptr<pf::PhotoLibraryWriter> assetsLibrary_;
};
