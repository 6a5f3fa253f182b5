#include "app/export/sharers/QVCameraRollSharer.h"

#include "MVEngine/storage/MVImageCompression.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/export/QVImageCompressorFactory.h"
#include "app/export/sharers/QVSharerDelegate.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoLibraryWriter.h"

void QVCameraRollSharer::describe(pf::ClassDescription<QVCameraRollSharer>& d) {
    d.inject("fetchingAdapter", &QVCameraRollSharer::fetchingAdapter_);
    d.inject("photoLibrary", &QVCameraRollSharer::photoLibrary_);
}

void QVCameraRollSharer::sharerDidInitialize() {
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

// The photo encoded with the compressor, off the main thread; the error says why not.
pf::Result<pf::Data> encodePhoto(const std::shared_ptr<pf::Image>& image, const pf::Value& metadata,
                                 const std::shared_ptr<MVImageCompression>& compressor) {
    if (!image) return qv_errorWithCode(QVErrorCodeSavingFailed, "Failed to write file to disk");
    if (!compressor) return qv_errorWithCode(QVErrorCodeSavingFailed, "No encoder for the chosen export format");
    auto data = compressor->compressImage(image, metadata);
    if (!data) {
        MVLogError("Failed compressing image: %s", qv_errorCauseDescription(data.error()).c_str());
        return qv_errorWithCode(QVErrorCodeSavingFailed, "Failed to write file to disk");
    }
    return data;
}

}  // namespace

QVCameraRollSharer::~QVCameraRollSharer() {
    abandoned_->store(true);
}

void QVCameraRollSharer::handleLoadedImage(std::shared_ptr<pf::Image> image, const pf::Value& metadata,
                                           std::size_t index, std::function<void()> completion) {
    std::weak_ptr<QVCameraRollSharer> weakSelf = std::static_pointer_cast<QVCameraRollSharer>(shared_from_this());
    // The photo's place in the library is taken now, in the photos' order; its bytes follow.
    std::shared_ptr<pf::PhotoLibraryWriter::PendingImage> pending =
        libraryWriter()->beginImageData(std::nullopt, std::nullopt, [weakSelf, index](pf::Result<std::string> saved) {
            if (auto self = weakSelf.lock()) self->photoFinished(index, saved);
        });
    auto compressor = imageCompressorFactory() ? imageCompressorFactory()->imageCompressor() : nullptr;
    if (!encodingQueue_) encodingQueue_ = pf::DispatchQueue::makeConcurrent("com.quarvel.sharer.camera-roll");
    // Encoding a 12-megapixel photo takes longer than a frame: it runs off the main thread, a few
    // photos at once on the machine's cores, and the bytes go to the library's writer from there.
    ++encodingPhotos_;
    encodingQueue_->async([weakSelf, image = std::move(image), metadata, compressor, pending = std::move(pending),
                           abandoned = abandoned_]() mutable {
        try {
            auto data = encodePhoto(image, metadata, compressor);
            image.reset();
            if (!data)
                pending->fail(data.error());
            else if (!abandoned->load())
                pending->write(std::move(data).value());
        } catch (const std::exception& e) {
            // Encoding runs in a queued block: nothing thrown may escape it.
            MVLogError("Failed compressing image: %s", e.what());
            pending->fail(qv_errorWithCode(QVErrorCodeSavingFailed, "The photo could not be encoded"));
        }
        // A photo not handed on (the share went) gives up its place as it goes.
        pending.reset();
        pf::DispatchQueue::main()->async([weakSelf] {
            if (auto self = weakSelf.lock()) self->encodingFinished();
        });
    });
    // The next photo is handed over at once while an encoder is free, else when one is.
    if (encodingPhotos_ < kConcurrentEncodings)
        completion();
    else
        waitingHandOvers_.push_back(std::move(completion));
}

void QVCameraRollSharer::encodingFinished() {
    --encodingPhotos_;
    if (waitingHandOvers_.empty() || encodingPhotos_ >= kConcurrentEncodings) return;
    auto handNextPhoto = std::move(waitingHandOvers_.front());
    waitingHandOvers_.pop_front();
    handNextPhoto();
}

void QVCameraRollSharer::photoFinished(std::size_t index, const pf::Result<std::string>& saved) {
    if (!saved) recordError(saved.error());
    reportAssetProcessed(index);
    // Photos finish in their order; the count says when the last has finished.
    if (++finishedPhotos_ == assets().size()) savedAllToCameraRoll();
}

void QVCameraRollSharer::savedAllToCameraRoll() {
    if (error_)
        callCompletion(false, error_);
    else
        callCompletion(true, std::nullopt);
}
