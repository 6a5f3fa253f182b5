/*
 * Writes a texture's contents to a file and rebuilds them, in one of two forms: 8-bit Unorm
 * textures pass through an image encoder as JPEG or PNG, the others are stored as packed raw
 * bytes. Encoding is separate from writing, so one encoded result can go straight to a path, or be
 * staged in a folder and moved into place later. Raw bytes carry no size or format, so a property
 * list beside the contents describes textures whose bit depth is not 8, and it is written or moved
 * before the contents. When a texture is created from a path, the presence of that list decides
 * how the contents are read.
 */
#include "MVEngine/storage/MVTextureContentsFileArchiver.h"

#include <cmath>
#include <filesystem>

#include "MVEngine/gpu/MVGLPixelFormat.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/gpu/MVTextureMetadata.h"
#include "MVEngine/storage/MVImage.h"
#include "MVEngine/storage/MVImageDestination.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVEngine/storage/MVImageProperties.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVError.h"
#include "MVKit/MVStringWithFormat.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/FoundationError.h"
#include "platform/foundation/PropertyList.h"

namespace {

// For failures that have no underlying error to wrap: the path and a description go into the info
// dictionary instead.
pf::Error textureReadFailed(const std::string& path, const std::string& description) {
    pf::Dictionary info{{pf::Value(MVFilePathErrorKey), pf::Value(path)},
                        {pf::Value(MVErrorDescriptionKey), pf::Value(description)}};
    return mv_errorWithCode(MVErrorCodeFileReadFailed, pf::Value(std::move(info)));
}

pf::Status writeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    auto written = pf::FileIO::writeAtomically(path, bytes);
    if (!written) return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileWriteFailed, path, written.error());
    return {};
}

// Rows read from a shared texture under one hold of its lock: about 4 MB of a byte photo.
constexpr int kBandRows = 256;

// The pixels packed row after row, without the row step's padding; `mat` itself when continuous.
cv::Mat packed(const cv::Mat& mat) {
    // Without the copy, padding would end up in the raw file: three pixels of 8 bytes in rows 32
    // bytes apart would add 8 stray bytes per row. A continuous matrix comes back sharing its
    // memory, so the result must not outlive the mapping it came from.
    return mat.isContinuous() ? mat : mat.clone();
}

}  // namespace

// The generated path is held in filePath_, and the coded form carries it, so the same file is
// found again later.
MVTextureContentsFileArchiver::MVTextureContentsFileArchiver() : filePath_(temporaryFilePath()) {}

MVTextureContentsFileArchiver::MVTextureContentsFileArchiver(std::string filePath) : filePath_(std::move(filePath)) {}

std::string MVTextureContentsFileArchiver::temporaryFilePath() {
    // Only composes a name; no file exists there until a texture is archived.
    return (std::filesystem::temp_directory_path() / (MVNewGenerationID() + ".texture")).string();
}

// Chooses the stored form both when encoding and when reading back. The two sides must agree, so a
// change here makes files already stored for the affected formats unreadable.
bool MVTextureContentsFileArchiver::isBytePrecision(const MVTexture& texture) {
    return texture.bitDepth() == MVGLPixelBitDepth8 && texture.dataType() == MVGLPixelDataTypeUnorm;
}

// Encodes completely in memory before touching the file, so a failed encoding leaves an earlier
// file at filePath_ as it was. The returned data is empty because the contents live in the file;
// unarchiveData asserts that it gets exactly that. No metadata file is written here, see
// archiveToFileWithPath.
pf::Result<pf::Data> MVTextureContentsFileArchiver::archiveTexture(const std::shared_ptr<MVTexture>& texture) {
    MVParameterAssert(texture);
    auto encoded = encodeTexture(texture);
    if (!encoded) return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileWriteFailed, filePath_, encoded.error());
    if (auto written = writeFile(filePath_, (*encoded)->bytes); !written) return written.error();
    return pf::Data();
}

// Touches no file: the result holds all that writeEncodedToFileWithPath or stageEncodedInFolder
// needs, so writing can happen later and without the texture.
pf::Result<std::shared_ptr<const MVEncodedTextureContents>> MVTextureContentsFileArchiver::encodeTexture(
    const std::shared_ptr<MVTexture>& texture) {
    MVParameterAssert(texture);
    auto encoded = std::make_shared<MVEncodedTextureContents>();
    // A plain pointer that does not keep the texture alive; it must not be followed unless
    // something else owns the texture.
    encoded->texture = texture.get();
    encoded->metadata = metadataOfTexture(*texture);
    pf::Status status;
    const bool bytePrecision = isBytePrecision(*texture);
    const bool usingAlpha = texture->usingAlphaChannel();
    // May run inside the mapping callback, which returns nothing, so an encoder error is passed
    // out through status and checked after the texture is released.
    const auto encode = [&](const cv::Mat& pixels) {
        if (bytePrecision) {
            auto bytes = encodeBytePrecisionMat(pixels, usingAlpha);
            if (bytes)
                encoded->bytes = std::move(*bytes);
            else
                status = bytes.error();
            return;
        }
        const cv::Mat packedPixels = packed(pixels);
        const auto* begin = packedPixels.data;
        // The bytes are copied because the mapped memory is only valid during the callback. A 4x2
        // texture of 8-byte pixels gives 8 * 8 = 64 bytes, the count unarchiveToNonByteTexture
        // expects.
        encoded->bytes.assign(begin, begin + packedPixels.total() * packedPixels.elemSize());
    };
    // A texture that other threads draw with (the screen shows the photo being saved) is copied
    // out a band at a time and encoded outside its lock: a photo's encode takes far longer than a
    // frame, and the screen's next draw of the texture would wait for all of it.
    if (auto shared = std::dynamic_pointer_cast<MVMMTexture>(texture))
        encode(shared->imageReadInBands(kBandRows));
    else
        texture->mappedImageForReading([&](const cv::Mat& mapped, bool) { encode(mapped); });
    if (!status) return status.error();
    return std::shared_ptr<const MVEncodedTextureContents>(std::move(encoded));
}

// One channel gives JPEG whatever the flag says. Four channels give JPEG only when the flag is
// unset and every alpha is 255; a single pixel with alpha 254 is enough for PNG. The pixel scan is
// skipped when the flag is already set.
pf::Result<pf::Data> MVTextureContentsFileArchiver::encodeBytePrecisionMat(const cv::Mat& mat, bool usingAlphaChannel) {
    // Textures made after another one do not all carry its flag (an edit of a photo with alpha), so
    // alpha that is not opaque counts as in use too: JPEG would keep the premultiplied colour alone,
    // the photo as if over black and opaque.
    const bool alphaInUse = usingAlphaChannel || (mat.channels() == 4 && !MVAllPixelsOpaque(mat));
    MVAssert(mat.channels() == 1 || mat.channels() == 4, "Invalid number of image channels: %d", mat.channels());
    if (!alphaInUse || mat.channels() != 4) {
        // Even at the top quality JPEG is lossy, so values read back may differ slightly from the
        // texture's.
        pf::Dictionary options{{pf::Value(MVImageDestinationLossyCompressionQuality), pf::Value(1.0)}};
        return MVImageDestination::encode(mat, pf::ImageOrientation::Up, MVUTTypeJPEG, pf::Value(std::move(options)));
    }
    // JPEG would drop the alpha that is in use: PNG keeps the texture's bytes exactly.
    return MVImageDestination::encode(mat, pf::ImageOrientation::Up, MVUTTypePNG, pf::Value());
}

// Nil tells the writers to make no property list. For other depths the format is stored by name,
// which createFromFilePath turns back into a pixel format.
pf::Value MVTextureContentsFileArchiver::metadataOfTexture(const MVTexture& texture) {
    if (texture.bitDepth() == MVGLPixelBitDepth8) return pf::Value();
    return pf::Value(pf::Dictionary{{pf::Value("width"), pf::Value(texture.size().width)},
                                    {pf::Value("height"), pf::Value(texture.size().height)},
                                    {pf::Value("pixelFormat"), pf::Value(MVGLPixelFormatName(texture.pixelFormat()))}});
}

pf::Status MVTextureContentsFileArchiver::writeEncodedToFileWithPath(const MVEncodedTextureContents& encoded,
                                                                     const std::string& path) {
    // The list goes first: if it cannot be written, no contents are written either. Raw contents
    // without their list would be taken for an image file by createFromFilePath.
    if (!encoded.metadata.isNil()) {
        const std::string metadataPath = metadataPathForPath(path);
        if (auto written = pf::PropertyList::writeFile(encoded.metadata, metadataPath, pf::PropertyList::Format::Xml);
            !written)
            return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileWriteFailed, metadataPath, written.error());
    }
    return writeFile(path, encoded.bytes);
}

// Files that were moved into place have had their names cleared, so only those still staged are
// deleted.
MVStagedTextureContents::~MVStagedTextureContents() {
    removeStagedFiles();
}

// Can be called repeatedly: each name is cleared after the removal, and empty names are skipped.
// Removal errors are ignored, since this also runs from the destructor and has nobody to report
// to.
void MVStagedTextureContents::removeStagedFiles() {
    for (auto* staged : {&contents_, &metadata_}) {
        if (staged->empty()) continue;
        std::error_code ignored;
        std::filesystem::remove(*staged, ignored);
        staged->clear();
    }
}

pf::Status MVStagedTextureContents::moveToPath(const std::string& path) {
    // An empty name means the contents were already moved or removed, so a second call after a
    // success fails here.
    if (contents_.empty())
        return mv_errorWithCodeDescription(MVErrorCodeFileWriteFailed, "The staged file is gone: " + path);
    if (!metadata_.empty()) {
        const std::string metadataPath = MVTextureContentsFileArchiver::metadataPathForPath(path);
        // Same order as writeEncodedToFileWithPath: contents never arrive at the path ahead of the
        // list needed to read them.
        if (auto moved = pf::FileIO::replaceWithStaged(metadata_, metadataPath); !moved)
            return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileWriteFailed, metadataPath, moved.error());
        // Cleared at once, so that if moving the contents then fails, another call goes straight
        // on to the contents.
        metadata_.clear();
    }
    if (auto moved = pf::FileIO::replaceWithStaged(contents_, path); !moved)
        return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileWriteFailed, path, moved.error());
    contents_.clear();
    return {};
}

// Writes the encoded result under staging names in the folder and hands back their owner. Until
// moveToPath succeeds, dropping the last reference deletes the staged files.
pf::Result<std::shared_ptr<MVStagedTextureContents>> MVTextureContentsFileArchiver::stageEncodedInFolder(
    const MVEncodedTextureContents& encoded, const std::string& folder) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    // The error code is tested rather than the return value, because create_directories also
    // returns false when the folder already exists, which is fine here.
    if (made)
        return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileWriteFailed, folder,
                                                   pf::fileSystemError(pf::FoundationErrorCode::FileWriteFailed,
                                                                       "Cannot make the folder", folder, made.value()));
    auto staged = std::make_shared<MVStagedTextureContents>();
    staged->texture_ = encoded.texture;
    staged->size_ = encoded.bytes.size();
    // A list staged before the contents failed is deleted before the error is returned.
    const auto failed = [&](const pf::Error& error) {
        staged->removeStagedFiles();
        return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileWriteFailed, folder, error);
    };
    if (!encoded.metadata.isNil()) {
        auto bytes = pf::PropertyList::write(encoded.metadata, pf::PropertyList::Format::Xml);
        if (!bytes) return failed(bytes.error());
        auto written = pf::FileIO::writeStaged(folder, "staged.plist", *bytes);
        if (!written) return failed(written.error());
        // Recorded before the contents are written, so the cleanup in failed can find it.
        staged->metadata_ = written->string();
    }
    auto written = pf::FileIO::writeStaged(folder, "staged", encoded.bytes);
    if (!written) return failed(written.error());
    staged->contents_ = written->string();
    return staged;
}

// The texture's own format picks the reader, not the file, so it must have the format that was
// archived.
pf::Status MVTextureContentsFileArchiver::unarchiveData(const pf::Data& data,
                                                        const std::shared_ptr<MVTexture>& texture) {
    MVParameterAssert(data.empty(), "Given data must be an empty NSData object");
    MVParameterAssert(texture);
    return isBytePrecision(*texture) ? unarchiveToByteTexture(*texture) : unarchiveToNonByteTexture(*texture);
}

pf::Status MVTextureContentsFileArchiver::unarchiveToByteTexture(MVTexture& texture) {
    return loadImageFileToTexture(filePath_, texture);
}

// Decoding and checking come before the mapping for writing, so a damaged or ill-fitting file
// leaves the texture unchanged.
pf::Status MVTextureContentsFileArchiver::loadImageFileToTexture(const std::string& path, MVTexture& texture) {
    auto image = MVImageLoader::loadImageWithContentsOfFile(path);
    if (!image) return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileReadFailed, path, image.error());
    const cv::Mat pixels = image.value()->uprightMat();
    if (pixels.cols != texture.width() || pixels.rows != texture.height() || pixels.type() != texture.matType())
        return textureReadFailed(path, MVStringWithFormat("Stored image of %dx%d pixels of type %d does not fit a texture of "
                                                   "%dx%d pixels of type %d",
                                                   pixels.cols, pixels.rows, pixels.type(), texture.width(),
                                                   texture.height(), texture.matType()));
    // copyTo reallocates a destination of another size or type, and the pixels would then miss the
    // mapped memory. The check above guarantees that it writes in place.
    texture.mappedImageForWriting([&](cv::Mat* mapped, bool) { pixels.copyTo(*mapped); });
    return {};
}

pf::Status MVTextureContentsFileArchiver::unarchiveToNonByteTexture(MVTexture& texture) {
    auto data = pf::FileIO::read(filePath_);
    if (!data) return mv_errorWithCodePath(MVErrorCodeFileReadFailed, filePath_);
    // Checked before the texture is mapped for writing, so that a damaged file changes nothing.
    const std::size_t expected = static_cast<std::size_t>(texture.width()) *
                                 static_cast<std::size_t>(texture.height()) * texture.pixelFormat().bytesPerPixel();
    // The sides are widened before multiplying: 20000x20000 pixels of 8 bytes make 3,200,000,000
    // bytes, more than an int holds. Equal counts do not prove an equal shape, as 100x50 and
    // 50x100 match, so the caller must supply a texture of the archived dimensions.
    if (data->size() != expected)
        return textureReadFailed(filePath_,
                          MVStringWithFormat("Stored contents of %zu bytes do not fit a texture of %zu bytes",
                                             data->size(), expected));
    texture.mappedImageForWriting([&](cv::Mat* mapped, bool) {
        // The temporary matrix only wraps the file's bytes, with rows directly after one another
        // as packed left them; copyTo then spaces them by the mapped texture's own row step.
        cv::Mat(texture.height(), texture.width(), texture.matType(), data->data()).copyTo(*mapped);
    });
    return {};
}

// Only the path is coded, not the pixels, so the file must still be there when the restored
// archiver is used.
pf::Value MVTextureContentsFileArchiver::encodeWithCoder() const {
    return pf::Value(pf::Dictionary{{pf::Value("filePath"), pf::Value(filePath_)}});
}

// A missing or non-string path is an error. Whether the file exists is not checked until it is
// read.
pf::Result<std::shared_ptr<MVTextureContentsFileArchiver>> MVTextureContentsFileArchiver::initWithCoder(
    const pf::Value& coded) {
    const std::string* path = coded["filePath"].asString();
    if (!path) return mv_errorWithCodeDescription(MVErrorCodeFileReadFailed, "The coded archiver has no file path");
    return std::make_shared<MVTextureContentsFileArchiver>(*path);
}

// Appended to the whole name, extension included: photo.jpg gets photo.jpg.plist.
std::string MVTextureContentsFileArchiver::metadataPathForPath(const std::string& path) {
    return path + ".plist";
}

pf::Status MVTextureContentsFileArchiver::archiveMetadataToFileWithPath(const MVTexture& texture,
                                                                        const std::string& path) {
    const pf::Value metadata = metadataOfTexture(texture);
    // Textures of 8-bit depth succeed here without a file being written.
    if (metadata.isNil()) return {};
    const std::string metadataPath = metadataPathForPath(path);
    if (auto written = pf::PropertyList::writeFile(metadata, metadataPath, pf::PropertyList::Format::Xml); !written)
        return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileWriteFailed, metadataPath, written.error());
    return {};
}

pf::Status MVTextureContentsFileArchiver::archiveToFileWithPath(const std::shared_ptr<MVTexture>& texture,
                                                                const std::string& path) {
    MVParameterAssert(texture);
    if (auto status = archiveMetadataToFileWithPath(*texture, path); !status) return status;
    // A temporary archiver bound to the path does the writing; its empty data is of no use to the
    // caller and is dropped.
    auto data = MVTextureContentsFileArchiver(path).archiveTexture(texture);
    if (!data) return data.error();
    return {};
}

// With a property list, the texture is made from the listed size and format and then filled;
// without one, the file is decoded as an image that supplies its own size and type.
pf::Result<std::shared_ptr<MVTexture>> MVTextureContentsFileArchiver::createFromFilePath(const std::string& path) {
    const std::string metadataPath = metadataPathForPath(path);
    std::error_code ec;
    // The error-code overload does not throw; a failed lookup counts as no list and leads to the
    // image branch.
    if (std::filesystem::exists(metadataPath, ec)) {
        auto metadata = pf::PropertyList::readFile(metadataPath);
        if (!metadata || !metadata->isDictionary())
            return textureReadFailed(metadataPath, "The texture metadata is not a property-list dictionary");
        const pf::Value& width = (*metadata)["width"];
        const pf::Value& height = (*metadata)["height"];
        auto format = MVTextureMetadata::pixelFormatJSONTransformerReverse((*metadata)["pixelFormat"]);
        // The sides come from a file and determine how large a texture is made, so they are
        // checked first: 1920 passes, while 0, 12.5, infinity and anything above the maximum are
        // refused.
        auto validSide = [](const pf::Value& side) {
            const double v = side.doubleValue();
            return side.isNumber() && std::isfinite(v) && v >= 1 && v <= kMVTextureMetadataMaxSide &&
                   std::floor(v) == v;
        };
        if (!format || !validSide(width) || !validSide(height))
            return textureReadFailed(metadataPath, "The texture metadata has no valid size and pixel format");
        auto texture = MVTexture::textureWithSize(cv::Size2d(width.doubleValue(), height.doubleValue()), *format, true);
        // For raw contents this also compares the file's length with the listed size, so a
        // truncated file is an error instead of a partly filled texture.
        auto status = MVTextureContentsFileArchiver(path).unarchiveData(pf::Data(), texture);
        if (!status) return status.error();
        return texture;
    }
    auto image = MVImageLoader::loadImageWithContentsOfFile(path);
    if (!image) return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileReadFailed, path, image.error());
    const cv::Mat pixels = image.value()->uprightMat();
    auto texture = MVTexture::textureWithSize(cv::Size2d(pixels.cols, pixels.rows),
                                              MVGLPixelFormat::withMatType(pixels.type()), true);
    texture->mappedImageForWriting([&](cv::Mat* mapped, bool) { pixels.copyTo(*mapped); });
    // Only textures that used their alpha were stored with it.
    if (pixels.channels() == 4) {
        cv::Mat alpha;
        cv::extractChannel(pixels, alpha, 3);
        // The comparison yields a mask that is nonzero where alpha is not 255, so one translucent
        // pixel sets the flag, and a fully opaque image leaves it off.
        texture->setUsingAlphaChannel(cv::countNonZero(alpha != 255) > 0);
    }
    return texture;
}
