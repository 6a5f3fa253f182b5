/*
 * Finds images in the main bundle or on disk and passes their bytes to MVImageSource for decoding.
 * The static load functions return the error in a Result; members such as imageNamed call them and
 * turn a failure into a log entry and a null pointer. File loads end in loadImageWithFileData,
 * which takes the scale from the file name and adds the path to a decoder error.
 */
#include "MVEngine/storage/MVImageLoader.h"

#include <optional>
#include <vector>

#include "MVEngine/storage/MVImageSource.h"
#include "MVKit/MVBundle.h"
#include "MVKit/MVError.h"
#include "MVKit/MVLogger.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/FoundationError.h"

namespace fs = std::filesystem;

namespace {

double scaleOfFileName(const fs::path& path) {
    const std::string stem = path.stem().string();
    if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0) return 2;
    if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@3x") == 0) return 3;
    return 1;
}

std::shared_ptr<pf::Image> orLog(pf::Result<std::shared_ptr<pf::Image>> result, const std::string& what) {
    if (result) return std::move(result).value();
    MVLogWarning("No image for %s: %s", what.c_str(), result.error().localizedDescription().c_str());
    return nullptr;
}

}  // namespace

const std::shared_ptr<MVImageLoader>& MVImageLoader::sharedInstance() {
    static const std::shared_ptr<MVImageLoader> loader = std::make_shared<MVImageLoader>();
    return loader;
}

std::shared_ptr<pf::Image> MVImageLoader::imageNamed(const std::string& name) const {
    auto image = loadImageNamed(name);
    if (image) return std::move(image).value();
    mv_logRefusedResource(image.error());
    return nullptr;
}

std::shared_ptr<pf::Image> MVImageLoader::imageNamedIfShipped(const std::string& name) const {
    const pf::Bundle bundle = pf::Bundle::main();
    std::vector<std::string> fileNames = {name};
    // Anything after a dot counts as an extension, so "icon.v2" is looked up only as given.
    if (!fs::path(name).has_extension()) fileNames = {name + ".png", name + ".jpg"};
    for (const auto& fileName : fileNames) {
        std::error_code ec;
        // Only tests for existence; imageNamed then repeats the lookup, decodes and logs a damaged
        // file.
        if (auto candidate = mv_pathForResource(bundle, fileName); candidate && fs::is_regular_file(*candidate, ec))
            return imageNamed(name);
    }
    return nullptr;
}

pf::Result<std::shared_ptr<pf::Image>> MVImageLoader::loadImageNamed(const std::string& name) {
    const pf::Bundle bundle = pf::Bundle::main();
    std::vector<std::string> fileNames = {name};
    if (!fs::path(name).has_extension()) fileNames = {name + ".png", name + ".jpg"};
    for (const auto& fileName : fileNames) {
        auto candidate = mv_pathForResource(bundle, fileName);
        std::error_code ec;
        // The error_code overload keeps a file system error from throwing; such a candidate counts
        // as absent.
        if (!candidate || !fs::is_regular_file(*candidate, ec)) continue;
        auto image = loadImageWithContentsOfFile(candidate->string());
        if (image) return image;
        // The first file that exists decides: a damaged ".png" is reported and the ".jpg" is not
        // tried in its place.
        return mv_damagedResourceError(*candidate, mv_resourceRefusalCause(image.error()));
    }
    return mv_missingResourceError(fileNames.front(), {fileNames.begin() + 1, fileNames.end()});
}

std::shared_ptr<pf::Image> MVImageLoader::imageWithContentsOfFile(const std::string& path) const {
    return orLog(loadImageWithContentsOfFile(path), path);
}

std::shared_ptr<pf::Image> MVImageLoader::imageWithData(const pf::Data& data) const {
    return orLog(decodedImageWithData(data), "data");
}

pf::Result<std::shared_ptr<pf::Image>> MVImageLoader::decodedImageWithData(const pf::Data& data) const {
    return MVImageSource::imageWithData(data.data(), data.size());
}

std::shared_ptr<pf::Image> MVImageLoader::imageWithFileData(const std::string& path, const pf::Data& bytes) const {
    return orLog(loadImageWithFileData(path, bytes), path);
}

pf::Result<std::shared_ptr<pf::Image>> MVImageLoader::loadImageWithContentsOfFile(const std::string& path) {
    auto bytes = pf::FileIO::read(path);
    if (!bytes) {
        // Only the not-found code means a missing file; other read errors become
        // MVErrorCodeFileReadFailed. The original error is kept as the underlying one.
        const bool missing = bytes.error().code() == static_cast<long>(pf::FoundationErrorCode::FileNotFound);
        return mv_errorWithCodePathUnderlyingError(missing ? MVErrorCodeFileNotFound : MVErrorCodeFileReadFailed, path,
                                                   bytes.error());
    }
    return loadImageWithFileData(path, *bytes);
}

pf::Result<std::shared_ptr<pf::Image>> MVImageLoader::loadImageWithFileData(const std::string& path,
                                                                          const pf::Data& bytes) {
    auto image = MVImageSource::imageWithData(bytes.data(), bytes.size(), scaleOfFileName(path), {},
                                              fs::path(path).filename().string());
    if (image) return image;
    // Starts from the decoder's own user info, so its entries stay beside the added path, and the
    // error code is passed on unchanged.
    pf::Dictionary info = image.error().userInfo().dictionary();
    info.set(pf::Value(MVFilePathErrorKey), pf::Value(path));
    return mv_errorWithCode(image.error().code(), pf::Value(std::move(info)));
}
