#include "app/export/sharers/QVCameraRollSharer.h"

#include <filesystem>
#include <system_error>

#include "MVEngine/storage/MVImageCompression.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVFileManager.h"
#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/export/QVImageCompressorFactory.h"
#include "app/export/sharers/QVSharerDelegate.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVFilePath.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoLibraryWriter.h"

void QVCameraRollSharer::describe(pf::ClassDescription<QVCameraRollSharer>& d) {
    d.inject("fetchingAdapter", &QVCameraRollSharer::fetchingAdapter_);
    d.inject("fileManager", &QVCameraRollSharer::fileManager_);
    d.inject("photoLibrary", &QVCameraRollSharer::photoLibrary_);
}

void QVCameraRollSharer::sharerDidInitialize() {
    if (!fileManager_) fileManager_ = pf::FileManager::defaultManager();
    if (!fetchingAdapter_) fetchingAdapter_ = std::make_shared<QVPhotosFetchingAdapter>(photoLibrary_);
}

std::shared_ptr<pf::PhotoLibraryWriter> QVCameraRollSharer::libraryWriter() {
    if (!writer_) {
        // The library whose authorization was checked is the one written to.
        auto library = fetchingAdapter_ ? fetchingAdapter_->photoLibrary() : photoLibrary_;
        if (!library) library = pf::PhotoLibrary::sharedPhotoLibrary();
        writer_ = std::make_shared<pf::PhotoLibraryWriter>(library);
    }
    return writer_;
}

void QVCameraRollSharer::shareWithCompletion(QVSharerCompletion completion,
                                             const std::shared_ptr<QVSharerDelegate>& delegate) {
    MVParameterAssert(completion, "completion");
    MVParameterAssert(delegate, "delegate");
    const auto status = fetchingAdapter_ ? fetchingAdapter_->authorizationStatus()
                                         : pf::PhotoAuthorizationStatus::NotDetermined;
    if (status == pf::PhotoAuthorizationStatus::Authorized)
        QVSharer::shareWithCompletion(std::move(completion), delegate);
    else
        handleUnauthorizedAssetsLibraryWithCompletion(completion, delegate);
}

void QVCameraRollSharer::handleUnauthorizedAssetsLibraryWithCompletion(
    const QVSharerCompletion& completion, const std::shared_ptr<QVSharerDelegate>& delegate) {
    const bool restricted =
        fetchingAdapter_ && fetchingAdapter_->authorizationStatus() == pf::PhotoAuthorizationStatus::Restricted;
    delegate->presentSharerAlert(restricted ? QVAlertViewController::photoLibraryRestrictedAlert()
                                            : QVAlertViewController::photoLibraryNoPermissionsAlert());
    pf::Error error(QVErrorDomain, QVErrorCodeSavingFailed, pf::Value(pf::Dictionary{{"camera roll", pf::Value("no authorization")}}));
    error_ = error;
    completion(false, error);
}

void QVCameraRollSharer::recordError(pf::Error error) {
    if (!error_) error_ = std::move(error);
}

namespace {

// The photo encoded and written to `path`, off the main thread; the error says why not.
std::optional<pf::Error> encodeAndWritePhoto(const std::shared_ptr<pf::Image>& image, const pf::Value& metadata,
                                             const std::shared_ptr<MVImageCompression>& compressor,
                                             const std::optional<std::string>& path, pf::FileManager& fileManager) {
    const auto failed = [] { return qv_errorWithCode(QVErrorCodeSavingFailed, "Failed to write file to disk"); };
    if (!image || !path) return failed();
    if (!compressor) return qv_errorWithCode(QVErrorCodeSavingFailed, "No encoder for the chosen export format");
    auto data = compressor->compressImage(image, metadata);
    if (!data) {
        MVLogError("Failed compressing image: %s", qv_errorCauseDescription(data.error()).c_str());
        // Data that could not be encoded is written as nothing, which fails without an error of its own.
        return failed();
    }
    // The file lives only until the library has copied it, which writes its own copy durably: a
    // plain write, without flushing it to the disk.
    // The folder of the copies may be on a disk that takes no writes (read-only, full): the user
    // is told that the photo cannot be saved and why.
    std::error_code folderError;
    std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), folderError);
    if (auto written = mv_writeData(fileManager, *data, *path, 0); !written) {
        const std::string cause = folderError ? folderError.message() : qv_errorCauseDescription(written.error());
        return qv_errorWithCode(QVErrorCodeSavingFailed,
                                "The photo cannot be saved: its copy for the library cannot be written (" + cause + ")");
    }
    return std::nullopt;
}

// The copy written for the library, once the library has it or the work is abandoned.
void removeTemporaryCopy(const std::optional<std::string>& path) {
    if (!path) return;
    std::error_code ec;
    if (std::filesystem::remove(*path, ec) || !ec) return;
    MVLogError("The temporary copy %s of a photo saved to the library cannot be removed: %s", path->c_str(),
               ec.message().c_str());
}

}  // namespace

QVCameraRollSharer::~QVCameraRollSharer() {
    for (const auto& [index, photo] : writtenPhotos_)
        if (!photo.error) removeTemporaryCopy(photo.path);
}

void QVCameraRollSharer::handleLoadedImage(std::shared_ptr<pf::Image> image, const pf::Value& metadata,
                                           std::size_t index, std::function<void()> completion) {
    auto filePath = QVFilePath::filePathWithPrefixPathType(QVFilePath::Temporary, uniqueFileNameForSharedImage());
    std::optional<std::string> path = filePath->path();
    auto compressor = imageCompressorFactory() ? imageCompressorFactory()->imageCompressor() : nullptr;
    std::weak_ptr<QVCameraRollSharer> weakSelf = std::static_pointer_cast<QVCameraRollSharer>(shared_from_this());
    if (!encodingQueue_) encodingQueue_ = pf::DispatchQueue::makeConcurrent("com.quarvel.sharer.camera-roll");
    // Encoding a 12-megapixel photo and writing it take longer than a frame: both run off the main
    // thread, a few photos at once on the machine's cores, and the files go to the library from the
    // main thread in the photos' order. The next photos load meanwhile: the one after this is
    // handed over once this photo's encoding starts and an encoder is free, and the one after that
    // decodes meanwhile.
    ++encodingPhotos_;
    encodingQueue_->async([weakSelf, index, image = std::move(image), metadata, compressor, path,
                           fileManager = fileManager_, completion = std::move(completion)]() mutable {
        pf::DispatchQueue::main()->async([weakSelf, completion = std::move(completion)]() mutable {
            if (auto self = weakSelf.lock()) self->encodingStarted(std::move(completion));
        });
        std::optional<pf::Error> error;
        try {
            error = encodeAndWritePhoto(image, metadata, compressor, path, *fileManager);
        } catch (const std::exception& e) {
            // Encoding and writing runs in a queued block: nothing thrown may escape it.
            MVLogError("Failed compressing image: %s", e.what());
            error = qv_errorWithCode(QVErrorCodeSavingFailed, "The photo could not be encoded");
        }
        image.reset();
        pf::DispatchQueue::main()->async([weakSelf, index, path = std::move(path), error = std::move(error)]() mutable {
            auto self = weakSelf.lock();
            // A share that has gone abandons its photo: the copy written for the library goes too.
            if (!self) {
                if (!error) removeTemporaryCopy(path);
                return;
            }
            self->encodingFinished(index, std::move(path), std::move(error));
        });
    });
}

void QVCameraRollSharer::encodingStarted(std::function<void()> handNextPhoto) {
    // This photo counts among those encoding: the next one may begin beside it.
    if (encodingPhotos_ < kConcurrentEncodings)
        handNextPhoto();
    else
        waitingHandOvers_.push_back(std::move(handNextPhoto));
}

void QVCameraRollSharer::encodingFinished(std::size_t index, std::optional<std::string> path,
                                          std::optional<pf::Error> error) {
    --encodingPhotos_;
    if (!waitingHandOvers_.empty() && encodingPhotos_ < kConcurrentEncodings) {
        auto handNextPhoto = std::move(waitingHandOvers_.front());
        waitingHandOvers_.pop_front();
        handNextPhoto();
    }
    writtenPhotos_[index] = WrittenPhoto{std::move(path), std::move(error)};
    // The library takes the photos in their order, whichever was written first.
    for (auto next = writtenPhotos_.find(nextPhotoToLibrary_); next != writtenPhotos_.end();
         next = writtenPhotos_.find(nextPhotoToLibrary_)) {
        WrittenPhoto photo = std::move(next->second);
        writtenPhotos_.erase(next);
        ++nextPhotoToLibrary_;
        if (photo.error) {
            recordError(std::move(*photo.error));
            photoFinished();
        } else {
            addWrittenPhotoToLibrary(*photo.path);
        }
    }
}

void QVCameraRollSharer::addWrittenPhotoToLibrary(const std::string& path) {
    std::weak_ptr<QVCameraRollSharer> weakSelf = std::static_pointer_cast<QVCameraRollSharer>(shared_from_this());
    libraryWriter()->writeImageAtURL(path, std::nullopt, [weakSelf, path](pf::Result<std::string> saved) {
        auto self = weakSelf.lock();
        if (!saved && self) self->recordError(saved.error());
        removeTemporaryCopy(path);
        if (self) self->photoFinished();
    });
}

void QVCameraRollSharer::photoFinished() {
    // Photos finish in their order, but a failed one skips the library: the count, not the index,
    // says when the last has finished.
    if (++finishedPhotos_ == assets().size()) savedAllToCameraRoll();
}

void QVCameraRollSharer::savedAllToCameraRoll() {
    if (error_)
        callCompletion(false, error_);
    else
        callCompletion(true, std::nullopt);
}
