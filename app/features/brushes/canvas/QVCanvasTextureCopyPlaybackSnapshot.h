#pragma once

#include <memory>

#include "MVEngine/gpu/MVTexture.h"
#include "app/storage/playback/QVPlaybackSnapshot.h"

class QVCanvasSnapshotCopy;

// A canvas that holds anything but one plain colour, as a full copy of its texture. The playback
// storage writes the texture to its file off the painting thread (see QVPlaybackSnapshotStorage),
// so a stroke that brings a snapshot does not wait for the disk.
//
// The copy may still be under way on the GPU queue when the snapshot is made (see
// QVCanvasSnapshotCopy): `texture` returns once the texture holds its pixels.
class QVCanvasTextureCopyPlaybackSnapshot : public QVPlaybackSnapshot {
    PF_CLASS(QVCanvasTextureCopyPlaybackSnapshot, QVPlaybackSnapshot)
public:
    QVCanvasTextureCopyPlaybackSnapshot() = default;
    // Keeps the texture it is given (the caller hands a fresh copy); no texture is a parameter
    // assertion.
    static std::shared_ptr<QVCanvasTextureCopyPlaybackSnapshot> initWithTexture(std::shared_ptr<MVTexture> texture);
    // The target of a copy that may not be finished yet.
    static std::shared_ptr<QVCanvasTextureCopyPlaybackSnapshot> initWithCopy(std::shared_ptr<QVCanvasSnapshotCopy> copy);

    // The copy of the canvas, finished first when it is not yet (stored under "texture").
    const std::shared_ptr<MVTexture>& texture() const;
    void setTexture(std::shared_ptr<MVTexture> texture);
    // The copy that fills the texture, until a texture is set; nothing for a texture given whole.
    const std::shared_ptr<QVCanvasSnapshotCopy>& copy() const { return copy_; }

    // A snapshot read back without its texture is damaged.
    pf::Status didLoad() override;
    // The fence behind the copy into the texture, once the GPU queue has made it; nothing for a
    // copy made on the calling thread or a texture given whole.
    std::shared_ptr<MVGLSync> fenceBehindWritesOf(const MVTexture& texture) const override;

    static void describe(pf::ClassDescription<QVCanvasTextureCopyPlaybackSnapshot>& d);

private:
    std::shared_ptr<MVTexture> texture_;
    std::shared_ptr<QVCanvasSnapshotCopy> copy_;
};
