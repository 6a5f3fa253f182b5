/*
 * Writes the loaded photo to a working file and lets the platform's open-in menu hand that file to
 * another application. Loading only stores the photo; a subclass's share() then picks the name,
 * type and annotation, and the export encodes, writes and presents. The outcome comes back later
 * through the delegate methods or the presentation's error callback. workingCopy_ and
 * workingCopyOpenedElsewhere_ carry the file's ownership across those steps and into the
 * destructor.
 */
#include "app/export/sharers/QVDocumentInteractionSharer.h"

#include <filesystem>

#include "MVKit/MVAssert.h"
#include "MVKit/MVFileManager.h"
#include "MVKit/MVLogger.h"
#include "app/export/QVExportSettings.h"
#include "app/export/sharers/QVSharerDelegate.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/URLOpener.h"

void QVDocumentInteractionSharer::describe(pf::ClassDescription<QVDocumentInteractionSharer>& d) {
    d.inject("fileManager", &QVDocumentInteractionSharer::fileManager_);
}

void QVDocumentInteractionSharer::sharerDidInitialize() {
    // An injected file manager is kept; the default only fills the gap.
    if (!fileManager_) fileManager_ = pf::FileManager::defaultManager();
}

void QVDocumentInteractionSharer::handleLoadedImage(std::shared_ptr<pf::Image> image, const pf::Value& metadata,
                                                    std::size_t, std::function<void()> completion) {
    // Nothing is encoded yet, so an encoding error surfaces only at the export. A second photo
    // would replace the first.
    imageToShare_ = std::move(image);
    metadata_ = metadata;
    completion();
}

std::string QVDocumentInteractionSharer::appendPathToFilename(const std::string& fileName) {
    return (std::filesystem::path(mv_documentsDirectory()) / fileName).string();
}

pf::Result<std::string> QVDocumentInteractionSharer::saveAndMakeUrlFromImageWithFilename(const std::string& fileName) {
    if (!imageToShare_) return qv_errorWithCode(QVErrorCodeSavingFailed, std::string("No photo was loaded to hand over"));
    auto data = encodedDataFromImage(imageToShare_, metadata_);
    if (!data) return qv_errorWithCodeUnderlyingError(QVErrorCodeSavingFailed, data.error());
    const std::string path = appendPathToFilename(fileName);
    // The error_code overload keeps a failure from throwing; a folder that could not be made shows
    // up as the write's error.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (auto written = mv_writeData(*fileManager_, *data, path, pf::FileManager::DataWritingAtomic); !written)
        return qv_errorWithCodeUnderlyingError(QVErrorCodeSavingFailed, written.error());
    // Set only after a successful write. The flag is cleared because an earlier hand-off may have
    // left it true, and the destructor would then leave this new file behind.
    workingCopy_ = path;
    workingCopyOpenedElsewhere_ = false;
    return path;
}

QVDocumentInteractionSharer::~QVDocumentInteractionSharer() {
    // A file opened elsewhere outlives the sharer, as the other application may still be reading
    // it.
    if (!workingCopyOpenedElsewhere_) removeWorkingCopy();
}

void QVDocumentInteractionSharer::removeWorkingCopy() {
    // An empty path means no file is owned, so a second call, such as the destructor's after a
    // failed hand-off, does nothing.
    if (workingCopy_.empty()) return;
    std::error_code ec;
    std::filesystem::remove(workingCopy_, ec);
    if (ec) MVLogWarning("The hand-off's working copy %s stays: %s", workingCopy_.c_str(), ec.message().c_str());
    workingCopy_.clear();
}

void QVDocumentInteractionSharer::exportImageWithFilename(const std::string& fileName, const std::string& UTI,
                                                          const pf::Value& annotation) {
    auto url = saveAndMakeUrlFromImageWithFilename(fileName);
    if (!url) {
        removeWorkingCopy();
        callCompletion(false, url.error());
        return;
    }
    interactionController_ = pf::DocumentInteractionController::interactionControllerWithURL(*url);
    interactionController_->setDelegate(std::static_pointer_cast<QVDocumentInteractionSharer>(shared_from_this()));
    interactionController_->setUTI(UTI);
    interactionController_->setAnnotation(annotation);
    // Held weakly, so a callback kept by the presenter does not keep the sharer and its file
    // alive.
    std::weak_ptr<QVDocumentInteractionSharer> weakSelf =
        std::static_pointer_cast<QVDocumentInteractionSharer>(shared_from_this());
    auto delegate = this->delegate();
    if (!delegate) {
        removeWorkingCopy();
        return;
    }
    delegate->presentDocumentInteractionController(interactionController_, [weakSelf](const pf::Error& error) {
        if (auto self = weakSelf.lock()) {
            self->removeWorkingCopy();
            self->callCompletion(false, error);
        }
    });
}

void QVDocumentInteractionSharer::documentInteractionControllerDidEndSendingToApplication(
    pf::DocumentInteractionController&, const std::string& application) {
    // A file opened in place is still needed after this report, so only the flag is set; for other
    // targets the file is deleted. Both count as success.
    if (application == pf::DocumentInteractionController::OpenTarget)
        workingCopyOpenedElsewhere_ = true;
    else
        removeWorkingCopy();
    callCompletion(true, std::nullopt);
}

void QVDocumentInteractionSharer::documentInteractionControllerDidFailSendingToApplication(
    pf::DocumentInteractionController&, const std::string&, const pf::Error& error) {
    removeWorkingCopy();
    callCompletion(false, qv_errorWithCodeUnderlyingError(QVErrorCodeExternalApplicationFailed, error));
}

bool QVInstagramSharer::isAvailable() {
    // The base check is constantly true, so the URL scheme decides.
    return QVDocumentInteractionSharer::isAvailable() && pf::URLOpener::shared().canOpenURL("instagram://app");
}

void QVInstagramSharer::share() {
    exportImageWithFilename("Quarvel.igo", "com.instagram.exclusivegram",
                            pf::Value(pf::Dictionary{{"InstagramCaption", pf::Value(titleText())}}));
}

bool QVWhatsAppSharer::isAvailable() {
    return QVDocumentInteractionSharer::isAvailable() && pf::URLOpener::shared().canOpenURL("whatsapp://");
}

void QVWhatsAppSharer::share() {
    exportImageWithFilename("Quarvel.wai", "net.whatsapp.image", pf::Value());
}

void QVOtherAppsSharer::share() {
    // Extension and type come from the same format, so they agree: an extension of "png" names the
    // file "Quarvel.png".
    const QVExportCompressionType type = settings()->qualityLevel().compressionType();
    exportImageWithFilename("Quarvel." + type.fileExtention(), type.UTI(), pf::Value());
}
