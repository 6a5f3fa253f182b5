#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

// Loads platform images by resource name, from a file or from data (JPEG, PNG or TIFF; see
// MVImageSource). Storage classes and screens ask it for images instead of decoding files
// themselves, so that a test can hand them another loader.
//
// The loaders answer no image when nothing is found or the data cannot be decoded, and log the
// reason; the load… forms give the error itself. A picture of the bundle is refused as every
// shipped file is (see mv_damagedResourceError in MVKit/MVBundle.h): "“Name.png” is damaged: …"
// or "… is missing", logged once per file with a count of the askings after it.
class MVImageLoader {
public:
    static const std::shared_ptr<MVImageLoader>& sharedInstance();

    MVImageLoader() = default;
    virtual ~MVImageLoader() = default;
    MVImageLoader(const MVImageLoader&) = delete;
    MVImageLoader& operator=(const MVImageLoader&) = delete;

    // A resource of the main bundle: the name as given, or with ".png" or ".jpg" appended when it
    // has no extension. A missing or damaged file is logged, naming it, and gives none.
    virtual std::shared_ptr<pf::Image> imageNamed(const std::string& name) const;
    // A picture that may not ship, for a name another source may serve too (an icon the code may
    // draw): none, said nowhere, when the bundle has no such file; a file there that is damaged is
    // said as imageNamed says it.
    virtual std::shared_ptr<pf::Image> imageNamedIfShipped(const std::string& name) const;
    // The same picture, or its refusal naming the file: missing (no file of the name, nor of the
    // other extension) or damaged (with the decoder's reason).
    static pf::Result<std::shared_ptr<pf::Image>> loadImageNamed(const std::string& name);
    // A file whose name ends in "@2x" or "@3x" before its extension gives an image of that scale.
    virtual std::shared_ptr<pf::Image> imageWithContentsOfFile(const std::string& path) const;
    virtual std::shared_ptr<pf::Image> imageWithData(const pf::Data& data) const;
    // The image of bytes that came from elsewhere, or the decoder's error, logging nothing: for a
    // caller that says the failure itself, naming where the bytes came from.
    virtual pf::Result<std::shared_ptr<pf::Image>> decodedImageWithData(const pf::Data& data) const;
    // The image of the file at `path` whose bytes the caller has read already: the same image as
    // imageWithContentsOfFile gives (the name gives the scale), without reading the file again.
    virtual std::shared_ptr<pf::Image> imageWithFileData(const std::string& path, const pf::Data& bytes) const;

    // MVErrorCodeFileNotFound or MVErrorCodeFileReadFailed with the path for a file that is missing
    // or unreadable; the decoder's error (with the path added) for one that is not a usable image.
    static pf::Result<std::shared_ptr<pf::Image>> loadImageWithContentsOfFile(const std::string& path);
    // The decoder's error, with the path added, for the bytes read from the file at `path`.
    static pf::Result<std::shared_ptr<pf::Image>> loadImageWithFileData(const std::string& path, const pf::Data& bytes);
};
