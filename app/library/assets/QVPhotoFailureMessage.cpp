/*
 * Words the message for a photo that failed to open. The name is found by unwrapping a front to
 * its source and then trying a file asset, a library photo and a library identifier. The error
 * chain is searched for a decoding failure, which decides between "cannot be opened" and "could
 * not be loaded".
 */
#include "app/library/assets/QVPhotoFailureMessage.h"

#include <filesystem>

#include "MVKit/MVError.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "app/library/assets/QVPhotosAsset.h"
#include "app/library/assets/QVPhotosAssetCache.h"
#include "platform/photos/PhotoAsset.h"

namespace {

// Whether the failure, or one below it, is a file that does not decode as an image.
bool isUndecodableImage(const pf::Error& error, int depth = 0) {
    // Each error is tested before the one beneath it, so a decoding failure wrapped in a general
    // loading error still counts.
    if (error.domain() == QVErrorDomain && error.code() == QVErrorCodeImageDecodingFailed) return true;
    // Bounds the recursion, so a very long chain of underlying errors ends as not undecodable.
    if (depth > 16) return false;
    if (auto below = MVErrorFromValue(error.userInfo()[QVUnderlyingErrorKey])) return isUndecodableImage(*below, depth + 1);
    return false;
}

}  // namespace

std::optional<std::string> qv_photoDisplayName(const std::shared_ptr<pf::Object>& asset) {
    std::shared_ptr<pf::Object> source = asset;
    // Only one front is unwrapped. A null asset passes through the casts as null and ends with no
    // name.
    if (auto front = std::dynamic_pointer_cast<QVAssetFront>(asset)) source = front->sourceAsset();
    if (auto file = std::dynamic_pointer_cast<QVFileAsset>(source))
        if (file->filePath())
            if (auto path = file->filePath()->path()) return std::filesystem::path(*path).filename().string();
    std::shared_ptr<pf::PhotoAsset> photo = std::dynamic_pointer_cast<pf::PhotoAsset>(source);
    // An identifier alone has no file name, so the photo is looked up through the shared cache,
    // which may fetch from the library. A photo no longer found leaves the name empty.
    if (auto library = std::dynamic_pointer_cast<QVPhotosAsset>(source); library && !photo)
        if (auto cache = QVPhotosAssetCache::sharedCache()) photo = cache->assetForLocalIdentifier(library->localIdentifier());
    if (photo && !photo->record().relativePath.empty()) return photo->record().relativePath.filename().string();
    return std::nullopt;
}

std::string qv_photoFailureMessage(const std::shared_ptr<pf::Object>& asset, const std::optional<pf::Error>& error) {
    const auto name = qv_photoDisplayName(asset);
    const std::string photo = name ? "“" + *name + "”" : std::string("This photo");
    // Must come first, as both lines below dereference the error.
    if (!error) return photo + " could not be loaded.";
    if (isUndecodableImage(*error)) return photo + " cannot be opened. " + qv_errorCauseDescription(*error);
    return photo + " could not be loaded: " + qv_errorCauseDescription(*error);
}
