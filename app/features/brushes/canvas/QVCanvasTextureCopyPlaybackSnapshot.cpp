/*
 * Holds a canvas's pixels as a texture whose copy may still be under way on the GPU queue. The
 * getter finishes that copy before handing the texture out, so the described field and the check
 * after a load go through the same wait.
 */
#include "app/features/brushes/canvas/QVCanvasTextureCopyPlaybackSnapshot.h"

#include "MVKit/MVAssert.h"
#include "app/features/brushes/canvas/QVCanvasSnapshotCopy.h"
#include "app/foundation/localization/QVError.h"

void QVCanvasTextureCopyPlaybackSnapshot::describe(pf::ClassDescription<QVCanvasTextureCopyPlaybackSnapshot>& d) {
    d.field("texture", &QVCanvasTextureCopyPlaybackSnapshot::texture, &QVCanvasTextureCopyPlaybackSnapshot::setTexture);
}

std::shared_ptr<QVCanvasTextureCopyPlaybackSnapshot> QVCanvasTextureCopyPlaybackSnapshot::initWithTexture(
    std::shared_ptr<MVTexture> texture) {
    MVParameterAssert(texture, "texture");
    auto snapshot = std::make_shared<QVCanvasTextureCopyPlaybackSnapshot>();
    snapshot->setTexture(std::move(texture));
    return snapshot;
}

std::shared_ptr<QVCanvasTextureCopyPlaybackSnapshot> QVCanvasTextureCopyPlaybackSnapshot::initWithCopy(
    std::shared_ptr<QVCanvasSnapshotCopy> copy) {
    MVParameterAssert(copy, "copy");
    auto snapshot = initWithTexture(copy->target());
    // Must come after initWithTexture, whose setTexture call clears any copy held; set earlier, it
    // would be lost and the getter would no longer wait.
    snapshot->copy_ = std::move(copy);
    return snapshot;
}

const std::shared_ptr<MVTexture>& QVCanvasTextureCopyPlaybackSnapshot::texture() const {
    // The copy is kept once finished, because fenceBehindWritesOf still asks it for its fence.
    if (copy_) copy_->finish();
    return texture_;
}

void QVCanvasTextureCopyPlaybackSnapshot::setTexture(std::shared_ptr<MVTexture> texture) {
    changeValue("texture", [&] {
        texture_ = std::move(texture);
        // The old copy fills the texture just replaced, so the getter must not finish it for the
        // new one.
        copy_.reset();
    });
}

// Compares against the member, since the getter would finish the copy, and one still queued would
// then be made on the calling thread without a fence.
std::shared_ptr<MVGLSync> QVCanvasTextureCopyPlaybackSnapshot::fenceBehindWritesOf(const MVTexture& texture) const {
    // The texture is only copied from once taken: the queue's copy is its last write.
    if (!copy_ || &texture != texture_.get()) return nullptr;
    return copy_->fenceBehindCopy();
}

pf::Status QVCanvasTextureCopyPlaybackSnapshot::didLoad() {
    if (!texture()) return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "A stored canvas snapshot has no texture");
    return {};
}
