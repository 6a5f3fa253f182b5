#include "app/storage/playback/QVPlaybackSnapshotWriter.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "MVEngine/gpu/MVGLTexture.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/storage/playback/QVPlaybackSnapshotFile.h"
#include "platform/foundation/DispatchQueue.h"

class QVPlaybackSnapshotWriter::Write {
public:
    enum class State { Queued, Writing, Written, Cancelled };
    // A written file's pixels read back on the queue before anyone asks for them.
    enum class ReadAhead { None, Queued, Reading };

    std::string filePath;
    cv::Size size;
    MVGLPixelFormat pixelFormat;
    bool usingAlphaChannel = false;
    // Guarded by the writer's lock, as the rest.
    State state = State::Queued;
    // Until written, the pixels to write; once written, the pixels kept or read ahead, if any.
    QVPlaybackSnapshotFile::Buffer pixels;
    pf::Status result;
    ReadAhead readAhead = ReadAhead::None;
    // Set when the texture is wanted again soon: the pixels outlive the write.
    bool keepPixels = false;
};

// What the queue's blocks share with the writer; they may outlive it.
struct QVPlaybackSnapshotWriter::Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<QVPlaybackSnapshotFile::Buffer> freeBuffers;

    // Called with the lock held, when nobody needs the write's pixels any more.
    void recycle(Write& write) { keep(std::exchange(write.pixels, QVPlaybackSnapshotFile::Buffer())); }
    // Called with the lock held: the buffer is free for the next read-back or read.
    void keep(QVPlaybackSnapshotFile::Buffer buffer) {
        if (buffer.memory && freeBuffers.size() < maxPendingWrites) freeBuffers.push_back(std::move(buffer));
    }
};

QVPlaybackSnapshotWriter::QVPlaybackSnapshotWriter()
    : shared_(std::make_shared<Shared>()), queue_(pf::DispatchQueue::makeSerial("Quarvel.PlaybackSnapshotWriter")) {}

QVPlaybackSnapshotWriter::~QVPlaybackSnapshotWriter() {
    const auto pending = pending_;
    for (const auto& write : pending) cancel(write);
    for (const auto& write : readAheads_) cancel(write);
}

QVPlaybackSnapshotFile::Buffer QVPlaybackSnapshotWriter::bufferForReadBack(cv::Size size, int type) {
    std::lock_guard guard(shared_->lock);
    auto& buffers = shared_->freeBuffers;
    auto it = std::find_if(buffers.begin(), buffers.end(),
                           [&](const QVPlaybackSnapshotFile::Buffer& buffer) { return buffer.fits(size, type); });
    if (it == buffers.end()) return QVPlaybackSnapshotFile::Buffer::withSize(size, type);
    QVPlaybackSnapshotFile::Buffer buffer = *it;
    buffers.erase(it);
    return buffer;
}

std::shared_ptr<QVPlaybackSnapshotWriter::Write> QVPlaybackSnapshotWriter::writeTexture(MVTexture& texture,
                                                                                        const std::string& filePath) {
    {
        // The oldest writes are waited for, so that no more than a few snapshots wait in memory.
        std::unique_lock guard(shared_->lock);
        auto finished = [](const std::shared_ptr<Write>& write) {
            return write->state == Write::State::Written || write->state == Write::State::Cancelled;
        };
        std::erase_if(pending_, finished);
        while (pending_.size() >= maxPendingWrites) {
            auto oldest = pending_.front();
            shared_->changed.wait(guard, [&] { return finished(oldest); });
            std::erase_if(pending_, finished);
        }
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
    auto buffer = bufferForReadBack(cv::Size(texture.width(), texture.height()), texture.matType());
    // Read into the buffer's memory, which the file is written from; a read-back that made a
    // matrix of its own is copied over.
    cv::Mat read = buffer.pixels;
    texture.storeRect(cv::Rect2d(0, 0, texture.width(), texture.height()), &read);
    if (read.data != buffer.pixels.data) read.copyTo(buffer.pixels);
    write->pixels = buffer;
    pending_.push_back(write);
    queue_->async([shared = shared_, write] {
        QVPlaybackSnapshotFile::Buffer pixels;
        {
            std::lock_guard guard(shared->lock);
            if (write->state == Write::State::Cancelled) return;
            write->state = Write::State::Writing;
            pixels = write->pixels;
        }
        pf::Status result = QVPlaybackSnapshotFile::writeToPath(write->filePath, pixels.pixels, write->pixelFormat,
                                                                write->usingAlphaChannel, &pixels);
        if (!result) MVLogError("Could not write snapshot file: %s", result.error().debugDescription().c_str());
        {
            std::lock_guard guard(shared->lock);
            write->result = std::move(result);
            write->state = Write::State::Written;
            if (!write->keepPixels || !write->result) shared->recycle(*write);
        }
        shared->changed.notify_all();
    });
    return write;
}

pf::Result<std::shared_ptr<MVTexture>> QVPlaybackSnapshotWriter::readTexture(const std::shared_ptr<Write>& write) {
    // Holds the memory of the pixels while they are uploaded, whatever the writing block does.
    QVPlaybackSnapshotFile::Buffer inMemory;
    pf::Status outcome;
    {
        std::unique_lock guard(shared_->lock);
        shared_->changed.wait(guard, [&] { return write->readAhead != Write::ReadAhead::Reading; });
        // A read ahead that has not started is not needed any more: the file is read here.
        write->readAhead = Write::ReadAhead::None;
        write->keepPixels = false;
        switch (write->state) {
            case Write::State::Queued:
            case Write::State::Writing:
                // The block that writes only reads the pixels.
                inMemory = write->pixels;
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
    if (!inMemory.memory) {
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
        if (write->state == Write::State::Written) shared_->keep(std::move(inMemory));
    }
    return texture;
}

void QVPlaybackSnapshotWriter::readAhead(const std::shared_ptr<Write>& write) {
    {
        std::lock_guard guard(shared_->lock);
        switch (write->state) {
            case Write::State::Queued:
            case Write::State::Writing:
                // The pixels are in memory still: they stay there after the write.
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
        if (write->state == Write::State::Queued) {
            write->state = Write::State::Cancelled;
            shared_->recycle(*write);
        }
        if (write->readAhead == Write::ReadAhead::Queued) write->readAhead = Write::ReadAhead::None;
        write->keepPixels = false;
        shared_->changed.wait(guard, [&] {
            return write->state != Write::State::Writing && write->readAhead != Write::ReadAhead::Reading;
        });
        if (write->state == Write::State::Written) shared_->recycle(*write);
    }
    std::erase(pending_, write);
}

void QVPlaybackSnapshotWriter::waitForWrites() {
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
