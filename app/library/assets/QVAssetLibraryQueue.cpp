/*
 * Runs camera-roll work asynchronously on one serial queue, with a writer that the constructor
 * settles, by a synchronous block, before any work can be queued.
 */
#include "app/library/assets/QVAssetLibraryQueue.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoLibraryWriter.h"
#include "platform/runtime/Injector.h"

QVAssetLibraryQueue::QVAssetLibraryQueue() : QVAssetLibraryQueue(nullptr) {}

QVAssetLibraryQueue::QVAssetLibraryQueue(std::shared_ptr<pf::PhotoLibraryWriter> writer)
    : queue_(pf::DispatchQueue::makeSerial("com.quarvel.Quarvel.AssetLibrary")) {
    queue_->sync([&] {
        assetsLibrary_ = writer ? std::move(writer) : pf::Injector::defaultInjector()->get<pf::PhotoLibraryWriter>();
        if (!assetsLibrary_)
            assetsLibrary_ = std::make_shared<pf::PhotoLibraryWriter>(pf::PhotoLibrary::sharedPhotoLibrary());
    });
}

void QVAssetLibraryQueue::accessLibrary(std::function<void(const std::shared_ptr<pf::PhotoLibraryWriter>&)> block) {
    if (!block) return;
    // The queued block holds the writer itself and not this object, so it can still run after the
    // QVAssetLibraryQueue is gone.
    auto library = assetsLibrary_;
    queue_->async([block = std::move(block), library] { block(library); });
}
