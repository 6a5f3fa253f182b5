/*
 * Writes the loaded photos to temporary files, opens the order flow on them and cleans up
 * afterwards. The base class calls handleLoadedImage for one photo after another and then share;
 * the flow answers through the two delegate methods. filePathsToPrint_ links the stages: saving
 * fills it, share reads it and the cleanup walks it. finished_ tells the destructor whether that
 * cleanup has already run.
 */
#include "app/export/sharers/QVPrintSharer.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "MVKit/MVFileManager.h"
#include "MVKit/MVLogger.h"
#include "app/export/sharers/QVPrintEventAdapter.h"
#include "app/export/sharers/QVSharerDelegate.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVPrintEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVFilePath.h"
#include "platform/foundation/FileManager.h"

void QVPrintSharer::describe(pf::ClassDescription<QVPrintSharer>& d) {
    d.inject("fileManager", &QVPrintSharer::fileManager_);
}

void QVPrintSharer::setupPrintSharer() {
    const char* key = std::getenv(ApiKeyEnvironmentVariable);
    pf::PrintOrderKit::setApiKey(key ? key : "", 0);
}

void QVPrintSharer::sharerDidInitialize() {
    // Runs after injection, so an injected file manager wins and the default only fills a gap.
    // Saving relies on the pointer being set.
    if (!fileManager_) fileManager_ = pf::FileManager::defaultManager();
    setupPrintSharer();
}

QVPrintSharer::~QVPrintSharer() {
    // The order flow never ended: its files would otherwise stay behind.
    if (!finished_) removeImagesFromTemporaryDirectory();
}

pf::Result<std::shared_ptr<QVFilePath>> QVPrintSharer::saveAndMakeFilePathFromImage(
    const std::shared_ptr<pf::Image>& image, const pf::Value& metadata) {
    // The number is taken before encoding, so a photo that fails to encode uses one up: if the
    // first fails, the next file is Quarvel2.
    auto filePath = QVFilePath::filePathWithPrefixPathType(QVFilePath::Temporary, uniqueFileNameForSharedImage());
    auto path = filePath->path();
    if (!path) return qv_errorWithCode(QVErrorCodeSavingFailed, "No temporary folder for the prints");
    auto data = encodedDataFromImage(image, metadata);
    if (!data) return data.error();
    if (auto written = mv_writeData(*fileManager_, *data, *path, pf::FileManager::DataWritingAtomic); !written)
        return written.error();
    return filePath;
}

void QVPrintSharer::handleLoadedImage(std::shared_ptr<pf::Image> image, const pf::Value& metadata, std::size_t,
                                      std::function<void()> completion) {
    auto saved = image ? saveAndMakeFilePathFromImage(image, metadata)
                       : pf::Result<std::shared_ptr<QVFilePath>>(qv_errorWithCode(QVErrorCodeSavingFailed, "No image to print"));
    // A photo that cannot be saved does not stop the others, and completion runs either way
    // because the base waits for it before going on. The first error is kept, and share passes it
    // on only if no file was written.
    if (saved)
        filePathsToPrint_.push_back(*saved);
    else if (!error_)
        error_ = saved.error();
    completion();
}

void QVPrintSharer::share() {
    if (filePathsToPrint_.empty()) {
        callCompletion(false, error_);
        return;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& filePath : filePathsToPrint_)
        if (auto path = filePath->path()) files.push_back(*path);
    orderViewController_ = std::make_shared<pf::PrintOrderViewController>(std::move(files));
    orderViewController_->setDelegate(std::static_pointer_cast<QVPrintSharer>(shared_from_this()));
    if (auto delegate = this->delegate()) delegate->presentViewController(orderViewController_, nullptr);
}

void QVPrintSharer::printOrderViewControllerDidFinish(pf::PrintOrderViewController& controller) {
    std::weak_ptr<QVPrintSharer> weakSelf = std::static_pointer_cast<QVPrintSharer>(shared_from_this());
    // The dismissal may end after the sharer is gone, hence the weak pointer; the destructor has
    // then removed the files. The flag is set before the completion runs, as that may drop the
    // last outside reference.
    auto finish = [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        self->finished_ = true;
        self->removeImagesFromTemporaryDirectory();
        self->callCompletion(true, std::nullopt);
    };
    if (controller.presentingViewController())
        controller.dismissViewController(true, finish);
    else
        finish();
}

void QVPrintSharer::printOrderViewControllerReportedAnalytics(pf::PrintOrderViewController&,
                                                              const pf::Dictionary& info) {
    for (const auto& event : QVPrintEventAdapter::dataToEvents(info)) QVEventBus::post(event);
}

void QVPrintSharer::removeImagesFromTemporaryDirectory() {
    for (const auto& filePath : filePathsToPrint_) {
        auto path = filePath->path();
        if (!path) continue;
        std::error_code ec;
        // Given an error code, remove reports failure without throwing, which matters because the
        // destructor calls this. A file already gone is no error, so a second pass does no harm.
        std::filesystem::remove(*path, ec);
        if (ec)
            MVLogWarning("Failed to remove image to print at path: %s: %s", path->c_str(), ec.message().c_str());
    }
}
