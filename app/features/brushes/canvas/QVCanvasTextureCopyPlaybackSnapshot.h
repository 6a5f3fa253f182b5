#pragma once

#include <memory>

#include "MVEngine/gpu/MVTexture.h"
#include "app/storage/playback/QVPlaybackSnapshot.h"

// A canvas that holds anything but one plain colour, as a full copy of its texture. The playback
// storage writes the texture to its file off the painting thread (see QVPlaybackSnapshotStorage),
// so a stroke that brings a snapshot does not wait for the disk.
class QVCanvasTextureCopyPlaybackSnapshot : public QVPlaybackSnapshot {
    PF_CLASS(QVCanvasTextureCopyPlaybackSnapshot, QVPlaybackSnapshot)
public:
    PF_PROPERTY(std::shared_ptr<MVTexture>, texture, Texture)

    QVCanvasTextureCopyPlaybackSnapshot() = default;
    // Keeps the texture it is given (the caller hands a fresh copy); no texture is a parameter
    // assertion.
    static std::shared_ptr<QVCanvasTextureCopyPlaybackSnapshot> initWithTexture(std::shared_ptr<MVTexture> texture);

    // A snapshot read back without its texture is damaged.
    pf::Status didLoad() override;
};
