#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLPixelFormat.h"
#include "app/storage/playback/QVPlaybackSnapshotFile.h"
#include "platform/foundation/Result.h"

class MVGLSync;
class MVGPUQueue;
class MVPixelReadBack;
class MVTexture;
namespace pf {
class DispatchQueue;
}

// Writes the textures of stored snapshots off the engine's thread, without making that thread wait
// for the GPU. Where the injector's GPU queue shares the current context's group (and is not
// paused), the queue reads the texture behind a fence of the calling context and hands the pixels
// to the serial queue that writes the file; a caller that needs them before (a read of the texture,
// a write over the bound) waits for that read. Otherwise a texture is read into a GL pixel buffer
// behind a fence; the read is finished (the
// buffer mapped) once the fence has signalled, which the writer checks at each of its calls, at
// `poll`, and from the main loop while reads are outstanding when the writer lives on the main
// thread. A serial queue then copies the mapped pixels into one of the writer's buffers and writes
// them into the texture's file in the raw texture format. Until the file is written the pixels stay
// in memory, and a snapshot read back meanwhile is rebuilt from them instead of from the file. At
// most `maxPendingWrites` files wait to be read or written: another texture first waits for the
// oldest. Buffers of finished writes are reused, so that the snapshot path does not ask the system
// for fresh memory for every snapshot.
//
// A texture that will be wanted soon can be read ahead: its pixels stay in memory past its write,
// or its written file is read and checked on the queue while the caller goes on, so that asking
// for it later costs only the upload.
//
// Every call but `filePath` runs on the thread whose current GL context (of one share group
// throughout) the writer was first used on.
class QVPlaybackSnapshotWriter {
public:
    static constexpr std::size_t maxPendingWrites = 2;

    // One texture's file: being read from the GPU, queued, being written, written (with its
    // outcome) or cancelled.
    class Write;

    QVPlaybackSnapshotWriter();
    // Cancels the writes that have not started and waits for the one being written.
    ~QVPlaybackSnapshotWriter();
    QVPlaybackSnapshotWriter(const QVPlaybackSnapshotWriter&) = delete;
    QVPlaybackSnapshotWriter& operator=(const QVPlaybackSnapshotWriter&) = delete;

    // Starts reading the texture back and queues its file; the texture may go, or be drawn into,
    // as soon as this returns: the file holds the pixels it had now. `writesDone`, when given, is
    // a fence behind every write into the texture, none of them by the calling context: the GPU
    // queue's read then waits for it instead of for the calling context's commands so far.
    std::shared_ptr<Write> writeTexture(MVTexture& texture, const std::string& filePath,
                                        std::shared_ptr<MVGLSync> writesDone = nullptr);
    // Hands the reads whose pixels have arrived to the queue; never waits for the GPU.
    void poll();
    // Whether a read has not been handed to the queue yet.
    bool hasOutstandingReads() const;
    // The texture again: from memory while its file is still to be written, else from the file.
    // A failed write or a damaged file is an error.
    pf::Result<std::shared_ptr<MVTexture>> readTexture(const std::shared_ptr<Write>& write);
    // Prepares a later `readTexture` of the write off the caller's thread (see above); nothing
    // happens for a cancelled or failed write. Holds one texture's pixels in memory until read or
    // cancelled.
    void readAhead(const std::shared_ptr<Write>& write);
    // The texture is not wanted soon after all: pixels kept or read ahead for it are let go.
    void forgetReadAhead(const std::shared_ptr<Write>& write);
    // Makes sure that the write touches its file no more: one not started never starts, one being
    // written is waited for. Its file may exist afterwards.
    void cancel(const std::shared_ptr<Write>& write);
    // Runs the block on the queue that writes the files: after every write queued so far (a
    // cancelled one does nothing there) and before any queued later. For removing files, which on
    // a large file can hold a thread for tens of milliseconds. The block must not throw.
    void removeFilesLater(std::function<void()> removal);
    // Waits until every read, queued write, read ahead and removal has finished.
    void waitForWrites();
    static const std::string& filePath(const std::shared_ptr<Write>& write);

private:
    struct Shared;
    // Waits for the write's read from the GPU, if it is still out, and queues its file.
    void finishRead(const std::shared_ptr<Write>& write);
    // Reads the texture on the GPU queue behind `writesDone`, or else a fence of the current
    // context, then queues its file.
    void readOnGPUQueue(MVTexture& texture, const std::shared_ptr<Write>& write, MVGPUQueue& queue,
                        std::shared_ptr<MVGLSync> writesDone);
    // Copies the mapped read (when given) into a buffer, then writes the write's pixels into its file.
    static void writeFile(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Write>& write,
                          const MVPixelReadBack* read);
    // Lets go of the GPU buffers of reads whose pixels are copied, or that are no longer wanted.
    void releaseReadBuffers();
    void keepSpareRead(std::unique_ptr<MVPixelReadBack> read);
    void waitForQueue();
    // A check from the main loop a little later, while reads are out.
    void schedulePoll();

    std::shared_ptr<Shared> shared_;
    std::shared_ptr<pf::DispatchQueue> queue_;
    std::vector<std::shared_ptr<Write>> pending_;
    // Writes whose files are being read ahead, to stop before the writer goes.
    std::vector<std::shared_ptr<Write>> readAheads_;
    // Where files are read back into, kept for the next read.
    QVPlaybackSnapshotFile::Buffer readBuffer_;
    // Finished reads whose GPU buffers serve the next reads of their size.
    std::vector<std::unique_ptr<MVPixelReadBack>> spareReads_;
    // Lives as long as the writer: the main loop's checks hold it weakly.
    std::shared_ptr<QVPlaybackSnapshotWriter*> alive_ = std::make_shared<QVPlaybackSnapshotWriter*>(this);
    bool pollScheduled_ = false;
};
