#include "app/storage/playback/QVPlaybackSnapshotWriter.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVPixelReadBack.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/storage/playback/QVPlaybackSnapshotFile.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"

class QVPlaybackSnapshotWriter::Write {
public:
    enum class State { Reading, Queued, Writing, Written, Cancelled };
    // A written file's pixels read back on the queue before anyone asks for them.
    enum class ReadAhead { None, Queued, Reading };

    std::string filePath;
    cv::Size size;
    MVGLPixelFormat pixelFormat;
    bool usingAlphaChannel = false;
    // The read from the GPU, until its pixels are copied out of its buffer or nobody wants them.
    // Made, mapped and let go on the writer's thread; the queue only copies from it while mapped.
    std::unique_ptr<MVPixelReadBack> readBack;
    // The texture read on the GPU queue, kept alive (and let go) on the writer's thread until the
    // queue has read it; the queue only uses its GL name.
    std::shared_ptr<MVTexture> source;
    // Set while the GPU queue reads the texture: the texture must not go meanwhile.
    bool readingOnGPUQueue = false;
    // Guarded by the writer's lock, as the rest.
    State state = State::Reading;
    // Set once the queue has copied the read's pixels: its buffer may go.
    bool pixelsCopied = false;
    // Once copied and until written, the pixels to write; once written, the pixels kept or read
    // ahead, if any.
    QVPlaybackSnapshotFile::Buffer pixels;
    pf::Status result;
    ReadAhead readAhead = ReadAhead::None;
    // Set when the texture is wanted again soon: the pixels outlive the write.
    bool keepPixels = false;
    // Set while a reader uploads the pixels the queue copied and is still writing: the block that
    // writes leaves them to the reader, whose upload a reuse of their memory would corrupt.
    bool lent = false;
};

// What the queue's blocks share with the writer; they may outlive it.
struct QVPlaybackSnapshotWriter::Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<QVPlaybackSnapshotFile::Buffer> freeBuffers;

    // Called with the lock held, when nobody needs the write's pixels any more.
    void recycle(Write& write) { keep(std::exchange(write.pixels, QVPlaybackSnapshotFile::Buffer())); }
    // Called with the lock held: the buffer is free for the next copy or read.
    void keep(QVPlaybackSnapshotFile::Buffer buffer) {
        if (buffer.memory && freeBuffers.size() < maxPendingWrites) freeBuffers.push_back(std::move(buffer));
    }
    // Called with the lock held: a free buffer of the size and type, or none.
    QVPlaybackSnapshotFile::Buffer take(cv::Size size, int type) {
        auto it = std::find_if(freeBuffers.begin(), freeBuffers.end(),
                               [&](const QVPlaybackSnapshotFile::Buffer& buffer) { return buffer.fits(size, type); });
        if (it == freeBuffers.end()) return {};
        QVPlaybackSnapshotFile::Buffer buffer = *it;
        freeBuffers.erase(it);
        return buffer;
    }
};

QVPlaybackSnapshotWriter::QVPlaybackSnapshotWriter()
    : shared_(std::make_shared<Shared>()), queue_(pf::DispatchQueue::makeSerial("Quarvel.PlaybackSnapshotWriter")) {}

QVPlaybackSnapshotWriter::~QVPlaybackSnapshotWriter() {
    alive_.reset();
    const auto pending = pending_;
    for (const auto& write : pending) cancel(write);
    for (const auto& write : readAheads_) cancel(write);
    // Removals still queued finish before the owner may clean the folder.
    queue_->sync([] {});
}

std::shared_ptr<QVPlaybackSnapshotWriter::Write> QVPlaybackSnapshotWriter::writeTexture(
    MVTexture& texture, const std::string& filePath, std::shared_ptr<MVGLSync> writesDone) {
    poll();
    auto finished = [this](const std::shared_ptr<Write>& write) {
        if (write->source) return false;
        std::lock_guard guard(shared_->lock);
        return write->state == Write::State::Written || write->state == Write::State::Cancelled;
    };
    std::erase_if(pending_, finished);
    // The oldest writes are waited for, so that no more than a few snapshots wait in memory.
    while (pending_.size() >= maxPendingWrites) {
        auto oldest = pending_.front();
        finishRead(oldest);
        {
            std::unique_lock guard(shared_->lock);
            shared_->changed.wait(guard, [&] {
                return oldest->state == Write::State::Written || oldest->state == Write::State::Cancelled;
            });
        }
        releaseReadBuffers();
        std::erase_if(pending_, finished);
    }
    // A write still waiting for the same file belongs to an entry that was popped: nobody reads
    // its file any more, and it must not land after this one.
    const auto superseded = pending_;
    for (const auto& earlier : superseded)
        if (earlier->filePath == filePath) cancel(earlier);
    auto write = std::make_shared<Write>();
    write->filePath = filePath;
    write->size = cv::Size(texture.width(), texture.height());
    write->pixelFormat = texture.pixelFormat();
    write->usingAlphaChannel = texture.usingAlphaChannel();
    std::unique_ptr<MVPixelReadBack> spare;
    auto fits = std::find_if(spareReads_.begin(), spareReads_.end(), [&](const std::unique_ptr<MVPixelReadBack>& read) {
        return read->size() == write->size && read->pixelFormat() == write->pixelFormat;
    });
    if (fits != spareReads_.end()) {
        spare = std::move(*fits);
        spareReads_.erase(fits);
    }
    if (auto queue = MVGPUQueue::injectedQueueForCurrentSharegroup()) {
        keepSpareRead(std::move(spare));
        pending_.push_back(write);
        readOnGPUQueue(texture, write, *queue, std::move(writesDone));
        return write;
    }
    write->readBack = MVPixelReadBack::start(texture, std::move(spare));
    pending_.push_back(write);
    schedulePoll();
    return write;
}

void QVPlaybackSnapshotWriter::readOnGPUQueue(MVTexture& texture, const std::shared_ptr<Write>& write,
                                             MVGPUQueue& queue, std::shared_ptr<MVGLSync> writesDone) {
    write->source = std::static_pointer_cast<MVTexture>(texture.shared_from_this());
    // The queue reads the texture's GL storage by name: the sampling bracket sends pixels the CPU
    // wrote (a texture made from an image) up first, and orders them after another context's write.
    texture.sampleWithGPUWithBlock([] {});
    // Behind every command issued so far on this context, the draws into the texture among them;
    // inserted outside a write bracket, so flushed at once for the queue's context to wait on. A
    // texture that this context has not written needs only the fence behind its writes: the read
    // then runs beside the commands queued here (a stroke still being drawn) instead of after them.
    auto fence = writesDone ? std::move(writesDone) : MVGLSync::insert();
    const unsigned name = texture.name();
    queue.runAsync([shared = shared_, files = queue_, write, fence, name] {
        QVPlaybackSnapshotFile::Buffer pixels;
        {
            std::lock_guard guard(shared->lock);
            if (write->state != Write::State::Reading) return;
            write->readingOnGPUQueue = true;
            pixels = shared->take(write->size, write->pixelFormat.matType());
        }
        pf::Status result;
        // No exception leaves the block: a failed read is the write's outcome.
        try {
            if (!pixels.memory)
                pixels = QVPlaybackSnapshotFile::Buffer::withSize(write->size, write->pixelFormat.matType());
            fence->clientWait();
            MVGLTexture::readTextureNamed(name, write->size, write->pixelFormat, &pixels.pixels);
        } catch (const std::exception& exception) {
            result = qv_errorWithCode(QVErrorCodeUnknownFailure,
                                      std::string("Could not read a snapshot texture back: ") + exception.what());
        } catch (...) {  // turned into the write's outcome, like the known failures
            result = qv_errorWithCode(QVErrorCodeUnknownFailure, "Could not read a snapshot texture back");
        }
        bool queued = false;
        {
            std::lock_guard guard(shared->lock);
            write->readingOnGPUQueue = false;
            if (write->state != Write::State::Reading) {
                shared->keep(std::move(pixels));
            } else if (!result) {
                MVLogError("Could not write snapshot file: %s", qv_errorCauseDescription(result.error()).c_str());
                shared->keep(std::move(pixels));
                write->result = std::move(result);
                write->state = Write::State::Written;
            } else {
                write->pixels = std::move(pixels);
                write->pixelsCopied = true;
                write->state = Write::State::Queued;
                queued = true;
            }
        }
        shared->changed.notify_all();
        if (queued) files->async([shared, write] { writeFile(shared, write, nullptr); });
    });
}

void QVPlaybackSnapshotWriter::finishRead(const std::shared_ptr<Write>& write) {
    {
        std::unique_lock guard(shared_->lock);
        if (write->state != Write::State::Reading) return;
        if (!write->readBack) {
            // Read on the GPU queue, which queues the file itself once the pixels are in memory.
            shared_->changed.wait(guard, [&] { return write->state != Write::State::Reading; });
            return;
        }
    }
    // Only this thread changes a write that is being read.
    write->readBack->map();
    {
        std::lock_guard guard(shared_->lock);
        write->state = Write::State::Queued;
    }
    // The writer's thread keeps the read mapped until the copy is made.
    queue_->async([shared = shared_, write, read = write->readBack.get()] { writeFile(shared, write, read); });
}

void QVPlaybackSnapshotWriter::writeFile(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Write>& write,
                                         const MVPixelReadBack* read) {
    QVPlaybackSnapshotFile::Buffer pixels;
    {
        std::lock_guard guard(shared->lock);
        if (write->state == Write::State::Cancelled) return;
        write->state = Write::State::Writing;
        if (read) pixels = shared->take(write->size, write->pixelFormat.matType());
        else pixels = write->pixels;
    }
    if (read) {
        if (!pixels.memory)
            pixels = QVPlaybackSnapshotFile::Buffer::withSize(write->size, write->pixelFormat.matType());
        // The header shares the buffer's memory, which has the texture's size and type already.
        cv::Mat into = pixels.pixels;
        read->copyMappedTo(&into);
        {
            std::lock_guard guard(shared->lock);
            write->pixels = pixels;
            write->pixelsCopied = true;
        }
        shared->changed.notify_all();
    }
    {
        pf::Status result = QVPlaybackSnapshotFile::writeToPath(write->filePath, pixels.pixels, write->pixelFormat,
                                                                write->usingAlphaChannel, &pixels);
        if (!result) MVLogError("Could not write snapshot file: %s", qv_errorCauseDescription(result.error()).c_str());
        {
            std::lock_guard guard(shared->lock);
            write->result = std::move(result);
            write->state = Write::State::Written;
            if ((!write->keepPixels || !write->result) && !write->lent) shared->recycle(*write);
        }
        shared->changed.notify_all();
    }
}

void QVPlaybackSnapshotWriter::releaseReadBuffers() {
    for (const auto& write : pending_) {
        if (!write->readBack && !write->source) continue;
        bool done = false;
        {
            std::lock_guard guard(shared_->lock);
            done = (write->pixelsCopied || write->state == Write::State::Written ||
                    write->state == Write::State::Cancelled) &&
                   !write->readingOnGPUQueue;
        }
        if (!done) continue;
        keepSpareRead(std::move(write->readBack));
        write->source.reset();
    }
}

void QVPlaybackSnapshotWriter::keepSpareRead(std::unique_ptr<MVPixelReadBack> read) {
    if (!read) return;
    if (spareReads_.size() >= maxPendingWrites) spareReads_.erase(spareReads_.begin());
    spareReads_.push_back(std::move(read));
}

void QVPlaybackSnapshotWriter::poll() {
    const auto pending = pending_;
    for (const auto& write : pending) {
        bool reading = false;
        {
            std::lock_guard guard(shared_->lock);
            reading = write->state == Write::State::Reading;
        }
        if (reading && write->readBack && write->readBack->usableOnCurrentContext() && write->readBack->isReady())
            finishRead(write);
    }
    releaseReadBuffers();
}

bool QVPlaybackSnapshotWriter::hasOutstandingReads() const {
    return std::any_of(pending_.begin(), pending_.end(),
                       [](const std::shared_ptr<Write>& write) { return write->readBack != nullptr; });
}

void QVPlaybackSnapshotWriter::schedulePoll() {
    if (pollScheduled_ || !pf::RunLoop::isMainThread()) return;
    pollScheduled_ = true;
    // A frame's time: a read is usually done by then, and the check itself costs next to nothing.
    pf::DispatchQueue::main()->after(0.016, [weak = std::weak_ptr<QVPlaybackSnapshotWriter*>(alive_)] {
        auto alive = weak.lock();
        if (!alive) return;
        QVPlaybackSnapshotWriter& self = **alive;
        self.pollScheduled_ = false;
        self.poll();
        if (self.hasOutstandingReads()) self.schedulePoll();
    });
}

pf::Result<std::shared_ptr<MVTexture>> QVPlaybackSnapshotWriter::readTexture(const std::shared_ptr<Write>& write) {
    // Holds the memory of the pixels while they are uploaded, whatever the writing block does.
    QVPlaybackSnapshotFile::Buffer inMemory;
    // Set while the queue has not copied the pixels out of the read's buffer: they are copied here.
    bool fromRead = false;
    pf::Status outcome;
    finishRead(write);
    {
        std::unique_lock guard(shared_->lock);
        shared_->changed.wait(guard, [&] { return write->readAhead != Write::ReadAhead::Reading; });
        // A read ahead that has not started is not needed any more: the file is read here.
        write->readAhead = Write::ReadAhead::None;
        write->keepPixels = false;
        switch (write->state) {
            case Write::State::Reading:
            case Write::State::Queued:
            case Write::State::Writing:
                // The block that writes only reads the pixels, and the read stays mapped until
                // this thread lets it go; copied pixels are lent to this thread until uploaded.
                if (write->pixelsCopied) {
                    inMemory = write->pixels;
                    write->lent = true;
                } else {
                    fromRead = true;
                }
                break;
            case Write::State::Cancelled:
                return qv_errorWithCode(QVErrorCodeNotFound, "The snapshot file was never written: " + write->filePath);
            case Write::State::Written:
                outcome = write->result;
                // Kept or read ahead: the pixels are handed over, and their memory goes back to
                // the free buffers once uploaded.
                inMemory = std::exchange(write->pixels, QVPlaybackSnapshotFile::Buffer());
                break;
        }
    }
    if (!outcome) return outcome.error();
    cv::Mat pixels = inMemory.pixels;
    if (fromRead) {
        write->readBack->copyMappedTo(&pixels);
    } else if (!inMemory.memory) {
        auto contents = QVPlaybackSnapshotFile::readFromPath(write->filePath, &readBuffer_);
        if (!contents) return contents.error();
        if (contents->pixelFormat != write->pixelFormat || contents->pixels.size() != write->size)
            return qv_errorWithCode(QVErrorCodeInvalidData,
                                    "The snapshot file holds pixels of another size or format: " + write->filePath);
        readBuffer_ = contents->buffer;
        pixels = contents->pixels;
    }
    // A GL texture: a snapshot's texture is only copied from, and its storage comes from the pool.
    std::shared_ptr<MVTexture> texture = MVGLTexture::makeWithImage(pixels);
    texture->setUsingAlphaChannel(write->usingAlphaChannel);
    if (inMemory.memory) {
        std::lock_guard guard(shared_->lock);
        if (write->lent) {
            // Lent while the block was writing: the memory is still the write's, and goes back to
            // the free buffers once, by whichever of the two finishes last.
            write->lent = false;
            if (write->state == Write::State::Written && (!write->keepPixels || !write->result))
                shared_->recycle(*write);
        } else if (write->state == Write::State::Written) {
            shared_->keep(std::move(inMemory));
        }
    }
    return texture;
}

void QVPlaybackSnapshotWriter::readAhead(const std::shared_ptr<Write>& write) {
    {
        std::lock_guard guard(shared_->lock);
        switch (write->state) {
            case Write::State::Reading:
            case Write::State::Queued:
            case Write::State::Writing:
                // The pixels are (or are about to be) in memory: they stay there after the write.
                write->keepPixels = true;
                return;
            case Write::State::Cancelled:
                return;
            case Write::State::Written:
                if (!write->result || write->pixels.memory || write->readAhead != Write::ReadAhead::None) return;
                write->readAhead = Write::ReadAhead::Queued;
                write->keepPixels = true;
                break;
        }
        std::erase_if(readAheads_, [](const std::shared_ptr<Write>& earlier) {
            return earlier->readAhead == Write::ReadAhead::None;
        });
    }
    readAheads_.push_back(write);
    queue_->async([shared = shared_, write] {
        QVPlaybackSnapshotFile::Buffer reuse;
        {
            std::lock_guard guard(shared->lock);
            if (write->readAhead != Write::ReadAhead::Queued) return;
            write->readAhead = Write::ReadAhead::Reading;
            auto& buffers = shared->freeBuffers;
            const int type = write->pixelFormat.matType();
            auto it = std::find_if(buffers.begin(), buffers.end(), [&](const QVPlaybackSnapshotFile::Buffer& buffer) {
                return buffer.fits(write->size, type);
            });
            if (it != buffers.end()) {
                reuse = *it;
                buffers.erase(it);
            }
        }
        auto contents = QVPlaybackSnapshotFile::readFromPath(write->filePath, reuse.memory ? &reuse : nullptr);
        {
            std::lock_guard guard(shared->lock);
            // A file that does not read back as written is left for the reader, who reports it.
            if (write->keepPixels && write->state == Write::State::Written && contents &&
                contents->pixelFormat == write->pixelFormat && contents->pixels.size() == write->size) {
                write->pixels = contents->buffer;
                write->pixels.pixels = contents->pixels;
            } else {
                shared->keep(std::move(reuse));
            }
            write->readAhead = Write::ReadAhead::None;
        }
        shared->changed.notify_all();
    });
}

void QVPlaybackSnapshotWriter::forgetReadAhead(const std::shared_ptr<Write>& write) {
    std::lock_guard guard(shared_->lock);
    write->keepPixels = false;
    if (write->readAhead == Write::ReadAhead::Queued) write->readAhead = Write::ReadAhead::None;
    if (write->state == Write::State::Written) shared_->recycle(*write);
}

void QVPlaybackSnapshotWriter::cancel(const std::shared_ptr<Write>& write) {
    {
        std::unique_lock guard(shared_->lock);
        if (write->state == Write::State::Reading || write->state == Write::State::Queued) {
            write->state = Write::State::Cancelled;
            shared_->recycle(*write);
        }
        if (write->readAhead == Write::ReadAhead::Queued) write->readAhead = Write::ReadAhead::None;
        write->keepPixels = false;
        shared_->changed.wait(guard, [&] {
            return write->state != Write::State::Writing && write->readAhead != Write::ReadAhead::Reading &&
                   !write->readingOnGPUQueue;
        });
        if (write->state == Write::State::Written) shared_->recycle(*write);
    }
    // The queue is done with the read, if it ever had it.
    keepSpareRead(std::move(write->readBack));
    write->source.reset();
    std::erase(pending_, write);
}

void QVPlaybackSnapshotWriter::removeFilesLater(std::function<void()> removal) {
    queue_->async(std::move(removal));
}

void QVPlaybackSnapshotWriter::waitForWrites() {
    const auto pending = pending_;
    for (const auto& write : pending) finishRead(write);
    waitForQueue();
    // The removals queued before now.
    queue_->sync([] {});
    releaseReadBuffers();
}

void QVPlaybackSnapshotWriter::waitForQueue() {
    std::unique_lock guard(shared_->lock);
    for (const auto& write : pending_)
        shared_->changed.wait(
            guard, [&] { return write->state != Write::State::Queued && write->state != Write::State::Writing; });
    for (const auto& write : readAheads_)
        shared_->changed.wait(guard, [&] { return write->readAhead == Write::ReadAhead::None; });
}

const std::string& QVPlaybackSnapshotWriter::filePath(const std::shared_ptr<Write>& write) {
    // Set before the write is shared and never changed.
    return write->filePath;
}
