/*
 * Runs one file request from start to end in startAssetOperation(): resolve the path, read the
 * metadata, ask the parameters for an output size, then make either a thumbnail or the whole
 * image. Results and errors go into the base class fields, which must be filled before finish() is
 * called. Each return path calls finish() once.
 */
#include "app/library/requests/QVFileImageRequestOperation.h"

#include <cmath>

#include "MVEngine/storage/MVImageLoader.h"
#include "app/export/QVImageMetadata.h"
#include "app/export/QVImageReadingError.h"
#include "app/export/QVThumbnailGenerator.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVFilePath.h"
#include "app/library/requests/QVImageRequestParameters.h"
#include "platform/runtime/Injector.h"

QVFileImageRequestOperation::QVFileImageRequestOperation(std::shared_ptr<QVFilePath> path,
                                                         std::shared_ptr<const QVImageRequestParameters> parameters)
    : path_(std::move(path)), parameters_(std::move(parameters)) {
    auto injector = pf::Injector::defaultInjector();
    imageLoader_ = injector->get<MVImageLoader>();
    thumbnailGenerator_ = injector->get<QVThumbnailGenerator>();
}

void QVFileImageRequestOperation::startAssetOperation() {
    // A cancelled request has its error already; it stops before each costly step.
    if (isCancelled()) return finish();
    // An absent path object and a path that does not resolve both give nullopt here, and end in
    // the same loading error as absent parameters.
    const auto resolved = path_ ? path_->path() : std::nullopt;
    const auto failingItem = [this] { return path_ ? pf::Value(path_) : pf::Value::null(); };
    if (!resolved || !parameters_) {
        setError(pf::Error(QVErrorDomain, QVErrorCodeLoadingFailed,
                           pf::Value(pf::Dictionary{{pf::Value(QVFailingItemKey), failingItem()}})));
        finish();
        return;
    }
    pf::Error readError;
    // The file is read once: its bytes give the metadata here and the pixels below.
    pf::Data bytes;
    auto metadata = QVImageMetadata::metadataWithImageURL(*resolved, &readError, bytes);
    // An empty domain is how this code recognises that no error was written.
    if (!readError.domain().empty()) {
        setError(readError);
        finish();
        return;
    }
    setMetadata(metadata);
    if (isCancelled()) return finish();
    const pf::Size size = metadata->size();
    // Only a size with both sides NaN counts as unknown and goes straight to the whole-file load.
    // With one NaN side the parameters still decide.
    const bool sizeKnown = !std::isnan(size.width) || !std::isnan(size.height);
    if (sizeKnown) {
        auto output = parameters_->outputSizeForImageSize(cv::Size2d(size.width, size.height));
        if (!output) {
            setError(output.error());
            finish();
            return;
        }
        // With a largest side of 1000 and no pixel budget, a 4000x3000 file gives 1000x750 and
        // takes this branch; with 5000 the size stays 4000x3000 and the file is loaded whole
        // below. The bytes are released first, so they do not take up memory while the thumbnail
        // is made.
        if (output->width != size.width || output->height != size.height) {
            // The thumbnail generator reads what it needs of the file itself.
            pf::Data().swap(bytes);
            if (isCancelled()) return finish();
            pf::Error generatorError;
            auto image = thumbnailGenerator_->thumbnailForURLAspectFillToSize(
                *resolved, pf::Size{static_cast<double>(output->width), static_cast<double>(output->height)},
                &generatorError);
            setImage(image);
            if (!image) {
                // The generator may return no image without filling in its error; the general
                // loading error then stands in, so a null image still reaches the failure handler.
                setError(generatorError.domain().empty()
                             ? pf::Error(QVErrorDomain, QVErrorCodeLoadingFailed,
                                         pf::Value(pf::Dictionary{{pf::Value(QVFailingItemKey), failingItem()}}))
                             : generatorError);
            }
            finish();
            return;
        }
    }
    if (isCancelled()) return finish();
    auto image = imageLoader_->imageWithFileData(*resolved, bytes);
    // Catches a cancellation that came during the decode, before the image is stored.
    if (isCancelled()) return finish();
    setImage(image);
    if (!image) {
        // The decoder's own reason is asked for once more: the loader only logs it.
        auto decoded = MVImageLoader::loadImageWithFileData(*resolved, bytes);
        setError(qv_imageReadingErrorForFile(*resolved, decoded ? std::nullopt : std::optional<pf::Error>(decoded.error())));
    }
    finish();
}
