#pragma once

#include <memory>

class MVGLSync;
class MVGPUQueue;
class MVTexture;

// The copy of a canvas into the texture of its snapshot, made on the GPU queue of the canvas's
// share group rather than on the thread that takes the snapshot. A software renderer copies
// texels on the calling thread, and first finishes drawing the strokes under way: on a large
// canvas that held the stroke that brought the snapshot for a tenth of a second or more.
//
// `start` puts a fence behind the calling context's commands and queues a block that waits for it,
// copies level 0 of the canvas into the target with a framebuffer of the queue's own context and
// waits for its copy to complete. A target made without storage gets it from the block, before the
// block waits: the driver zeroes fresh storage page by page, which then happens beside the strokes
// still being drawn rather than on the calling thread. The canvas must not be written, nor the
// target read, until `finish` has returned: it returns at once when the queue's copy is done, waits
// for a copy under way, and makes a copy still queued itself, at once, with the calling thread's
// context (the queued block then does nothing). So an undo right after a stroke never waits for
// work queued before the copy. A copy the queue could not make is made there too, as a clone on the
// calling thread makes it (and fails as that does).
//
// Both textures are held, and let go, by the owner of the copy on its own thread; the queue only
// uses their GL names. The last owner to let go cancels a copy still queued and waits for one
// under way, so neither texture goes while the queue reads or writes it.
//
// `finish` and the destructor belong to the thread whose context took the snapshot (the main
// thread); the queue's block only meets them through a lock.
class QVCanvasSnapshotCopy {
public:
    // The copy of `source` (level 0 only, no fill colour) into `target` of the same size and
    // format, on the queue, whose context must share the current context's group. The target may
    // be a GL texture without storage (MVGLTexture::make without memory); it has storage of its
    // own once the copy is finished.
    static std::shared_ptr<QVCanvasSnapshotCopy> start(std::shared_ptr<MVTexture> source,
                                                       std::shared_ptr<MVTexture> target, MVGPUQueue& queue);
    ~QVCanvasSnapshotCopy();
    QVCanvasSnapshotCopy(const QVCanvasSnapshotCopy&) = delete;
    QVCanvasSnapshotCopy& operator=(const QVCanvasSnapshotCopy&) = delete;

    // Returns once the target holds the source's pixels of the time of `start`.
    void finish();
    // Whether the target holds them already (no wait, nothing copied).
    bool isFinished() const;
    // Whether the queue's block made the copy (rather than `finish` on the calling thread).
    bool copiedOnGPUQueue() const;
    // A fence of the queue's context behind its copy, signalled already, once the queue's block
    // has made the copy; nothing before, or when the calling thread made it. A context that reads
    // the target afterwards waits for that fence rather than for its own commands.
    std::shared_ptr<MVGLSync> fenceBehindCopy() const;

    const std::shared_ptr<MVTexture>& target() const { return target_; }

private:
    struct State;
    QVCanvasSnapshotCopy() = default;
    // Makes the storage the queue allocated the target's own, once the queue's copy is done.
    void adoptStorageAllocatedOnQueue();
    // Allocates the target's storage with the calling thread's context.
    void allocateStorageHere();

    std::shared_ptr<State> state_;
    // Set while the target has no storage of its own yet.
    bool allocateStorage_ = false;
    std::shared_ptr<MVTexture> source_;
    std::shared_ptr<MVTexture> target_;
};
