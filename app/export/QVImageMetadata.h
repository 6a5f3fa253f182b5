#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/export/QVImageOrientation.h"
#include "platform/foundation/Error.h"
#include "platform/graphics/Size.h"
#include "platform/location/Location.h"
#include "platform/runtime/Model.h"

class QVMutableImageMetadata;

// The one record of an image's metadata: an image property dictionary (the form the storage
// layer's readers give and its encoders take) with typed access to the few properties the
// application reads or sets. The record's only field is "data", so records compare, hash and
// archive by their dictionary.
//
// "data" always holds the three sub-dictionaries "{Exif}", "{TIFF}" and "{GPS}" (empty when the
// source had none, or had something other than a dictionary there); every other top-level entry
// is kept as the source gave it.
//
// Readers never fail: a missing or malformed value gives the value listed for "absent". Dates in
// the EXIF entries are in the device's time zone, those of the GPS entries in UTC.
class QVImageMetadata : public pf::Model {
    PF_CLASS(QVImageMetadata, pf::Model)
public:
    PF_READONLY_PROPERTY(pf::Value, data, Data)

    // An empty record.
    QVImageMetadata();

    static std::shared_ptr<QVImageMetadata> metadata();
    // A nil (or non-dictionary) value gives an empty record.
    static std::shared_ptr<QVImageMetadata> metadataWithMetadataDictionary(const pf::Value& dictionary);
    // The properties of the image in the file, with its stored pixel size. A file that cannot be
    // read or holds no image of a known format gives an empty record and, when `error` is given,
    // an error of the application's domain with code 2. Damaged EXIF entries in a readable image
    // are left out without an error: the record then holds the pixel size and what could be read.
    static std::shared_ptr<QVImageMetadata> metadataWithImageURL(const std::filesystem::path& url,
                                                                 pf::Error* error = nullptr);
    // The same, handing the file's bytes as read to `bytes` (left empty when the file could not be
    // read), for a caller that decodes the pixels too and need not read the file a second time.
    static std::shared_ptr<QVImageMetadata> metadataWithImageURL(const std::filesystem::path& url, pf::Error* error,
                                                                 pf::Data& bytes);
    // The same from the bytes of a file (the file reader's work after reading them).
    static std::shared_ptr<QVImageMetadata> metadataWithImageData(const pf::Data& bytes, pf::Error* error = nullptr);
    // An independent copy (fresh sub-dictionaries); none gives an empty record.
    static std::shared_ptr<QVImageMetadata> metadataWithMetadata(const std::shared_ptr<const QVImageMetadata>& other);

    // An immutable record is its own copy; a mutable one gives a new immutable record.
    virtual std::shared_ptr<const QVImageMetadata> copyMetadata() const;
    std::shared_ptr<QVMutableImageMetadata> mutableCopy() const;

    std::optional<std::string> make() const;
    std::optional<std::string> model() const;
    std::optional<std::string> software() const;
    std::optional<pf::Date> originalTime() const;
    std::optional<pf::Date> digitizedTime() const;
    // None when the GPS entries hold neither a latitude nor a longitude.
    std::optional<pf::Location> location() const;
    std::optional<std::string> headingReference() const;
    // -1 when absent.
    double headingDirection() const;
    // The size as shown: stored width and height, exchanged for EXIF orientations 5 ... 8; each
    // side not-a-number when it is missing.
    pf::Size size() const;
    // None when absent or outside 1 ... 8.
    std::optional<QVImageOrientation> orientation() const;
    // The properties to hand to an image encoder with the image.
    pf::Value metadataDictionary() const { return data(); }

    std::string description() const override;
    pf::Status didLoad() override;

protected:
    void assign(const pf::Value& dictionary);
};

// The record with setters. A nil argument removes what the setter writes. Setting a location
// removes the heading, and the size is stored relative to the orientation already set: set the
// heading after the location and the size after the orientation.
class QVMutableImageMetadata : public QVImageMetadata {
    PF_CLASS(QVMutableImageMetadata, QVImageMetadata)
public:
    QVMutableImageMetadata() = default;

    static std::shared_ptr<QVMutableImageMetadata> metadata();
    static std::shared_ptr<QVMutableImageMetadata> metadataWithMetadataDictionary(const pf::Value& dictionary);
    static std::shared_ptr<QVMutableImageMetadata> metadataWithMetadata(
        const std::shared_ptr<const QVImageMetadata>& other);

    std::shared_ptr<const QVImageMetadata> copyMetadata() const override;

    void setMake(const std::optional<std::string>& make);
    void setModel(const std::optional<std::string>& model);
    void setSoftware(const std::optional<std::string>& software);
    void setOriginalTime(const std::optional<pf::Date>& time);
    void setDigitizedTime(const std::optional<pf::Date>& time);
    void setLocation(const std::optional<pf::Location>& location);
    void setHeading(const std::optional<pf::Heading>& heading);
    void setSize(pf::Size size);
    void setOrientation(const std::optional<QVImageOrientation>& orientation);

private:
    void editSubdictionary(const char* key, const std::function<void(pf::Dictionary&)>& edit);
};
