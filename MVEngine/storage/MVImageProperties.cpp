/*
 * Translates between property dictionaries and EXIF in both directions, with Exiv2 parsing and
 * encoding. Writing runs from exifBlockFromProperties through addEntries, which uses exivText to
 * put values into Exiv2's text form; reading runs from propertiesFromImageData through datumValue.
 * On both paths an entry that does not fit is skipped without failing the rest.
 * jpegDataByMergingProperties joins the two: it reads a JPEG's properties, merges new ones in and
 * rebuilds the file around its unchanged image data. For writing, the orientation comes as a
 * separate parameter, not from the dictionaries.
 */
#include "MVEngine/storage/MVImageProperties.h"

#include <cmath>
#include <cstring>
#include <numeric>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "MVKit/MVError.h"
#include "platform/graphics/ExifBlock.h"

// Exiv2 0.27 declares its owning pointers with std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace {

using pf::Value;

// The length is given because the text ends in two zero bytes; a view built from the pointer alone
// would stop before them.
constexpr std::string_view ExifPrefix("Exif\0\0", 6);

// Exiv2 reports what it skips on standard error; damaged tags are expected here and left out.
void muteExiv2() {
    // The static's initializer runs once, even with several threads; the level it sets holds for
    // Exiv2 in the whole process.
    static const bool muted = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        return true;
    }();
    (void)muted;
}

// Tags that describe the pixels' storage: each encoder writes its own, and a value taken over
// from another file would contradict the pixels.
const std::set<std::string>& structuralTags() {
    // These are EXIF spellings, so a key must pass through exifTagName before it is looked up
    // here. Orientation is in the set because exifBlockFromProperties writes it from its own
    // parameter.
    static const std::set<std::string> tags = {"ImageWidth",
                                               "ImageLength",
                                               "BitsPerSample",
                                               "Compression",
                                               "PhotometricInterpretation",
                                               "StripOffsets",
                                               "SamplesPerPixel",
                                               "RowsPerStrip",
                                               "StripByteCounts",
                                               "PlanarConfiguration",
                                               "Predictor",
                                               "ExtraSamples",
                                               "SampleFormat",
                                               "TileWidth",
                                               "TileLength",
                                               "TileOffsets",
                                               "TileByteCounts",
                                               "ExifTag",
                                               "GPSTag",
                                               "InteroperabilityTag",
                                               "JPEGInterchangeFormat",
                                               "JPEGInterchangeFormatLength",
                                               "NewSubfileType",
                                               "SubIFDs",
                                               "PixelXDimension",
                                               "PixelYDimension",
                                               "Orientation"};
    return tags;
}

// Offsets into the file: meaningless once read out of it.
bool isPointerTag(const std::string& tag) {
    // Used when reading. It is narrower than structuralTags: a tag such as ImageWidth is still
    // reported to the caller but is not written back.
    return tag == "StripOffsets" || tag == "StripByteCounts" || tag == "TileOffsets" || tag == "TileByteCounts" ||
           tag == "ExifTag" || tag == "GPSTag" || tag == "InteroperabilityTag" || tag == "JPEGInterchangeFormat" ||
           tag == "JPEGInterchangeFormatLength" || tag == "SubIFDs";
}

bool isVersionTag(const std::string& tag) {
    return tag == "ExifVersion" || tag == "FlashpixVersion" || tag == "FlashPixVersion";
}

bool isDegreesTag(const std::string& tag) {
    return tag == "GPSLatitude" || tag == "GPSLongitude" || tag == "GPSDestLatitude" || tag == "GPSDestLongitude";
}

// The platform's names where they differ from the EXIF tag names.
std::string exifTagName(const std::string& group, const std::string& key) {
    // GPS keys come without the prefix: "Latitude" becomes "GPSLatitude". Only the version has a
    // name of its own.
    if (group == "GPSInfo") return key == "GPSVersion" ? "GPSVersionID" : "GPS" + key;
    if (key == "SubsecTime") return "SubSecTime";
    if (key == "SubsecTimeOriginal") return "SubSecTimeOriginal";
    if (key == "SubsecTimeDigitized") return "SubSecTimeDigitized";
    if (key == "FlashPixVersion") return "FlashpixVersion";
    return key;
}

// The inverse of exifTagName; a name changed in one has to change in the other, or a tag read from
// a file would not be written back under the same name.
std::string propertyName(const std::string& group, const std::string& tag) {
    // Dropping three characters removes "GPS", so the tag must be at least that long.
    if (group == "GPSInfo") return tag == "GPSVersionID" ? "GPSVersion" : tag.substr(3);
    if (tag == "SubSecTime") return "SubsecTime";
    if (tag == "SubSecTimeOriginal") return "SubsecTimeOriginal";
    if (tag == "SubSecTimeDigitized") return "SubsecTimeDigitized";
    if (tag == "FlashpixVersion") return "FlashPixVersion";
    return tag;
}

// A rational text "n/d" for a number, exact for integers and to about nine digits otherwise.
std::string rationalText(double value, bool isSigned) {
    // Empty text is the sign for "does not fit", which the callers pass on so that the tag is left
    // out.
    if (!std::isfinite(value) || (!isSigned && value < 0)) return {};
    // Numerator and denominator are 32-bit in EXIF, signed or unsigned by the tag's type.
    const double limit = isSigned ? 2147483647.0 : 4294967295.0;
    if (std::fabs(value) > limit) return {};
    long long denominator = 1;
    // Raises the denominator tenfold until the scaled value is whole to within 1e-9, or until a
    // further step would pass the limit or the denominator has reached 1e9. 2.8 stops at 28/10,
    // reduced below to 14/5; a third ends as 333333333/1000000000.
    while (denominator < 1000000000LL && std::fabs(value * denominator * 10) <= limit &&
           std::fabs(value * denominator - std::llround(value * denominator)) > 1e-9)
        denominator *= 10;
    long long numerator = std::llround(value * denominator);
    // The divisor is never negative, so the sign stays on the numerator: -25/10 becomes -5/2.
    const long long divisor = std::gcd(numerator, denominator);
    if (divisor > 1) numerator /= divisor, denominator /= divisor;
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}

std::string numberText(const Value& v, Exiv2::TypeId type) {
    switch (type) {
        case Exiv2::unsignedRational:
            return rationalText(v.doubleValue(), false);
        case Exiv2::signedRational:
            return rationalText(v.doubleValue(), true);
        case Exiv2::tiffFloat:
        case Exiv2::tiffDouble: {
            std::ostringstream out;
            // The stream's default precision applies, which is six significant digits.
            out << v.doubleValue();
            return out.str();
        }
        default:
            if (v.type() == Value::Type::Float || v.type() == Value::Type::Double) {
                const double d = v.doubleValue();
                // An integer tag takes no fraction: 2.5 is refused, while 2.0 goes on as a whole
                // number.
                if (d != std::floor(d)) return {};
            }
            return std::to_string(v.intValue());
    }
}

// Exiv2's text form of undefined bytes: their decimal values, separated by single spaces.
std::string bytesText(std::string_view bytes) {
    std::string out;
    // Read as unsigned char so that bytes above 127 give 128 to 255 and not negative numbers. The
    // text "02" becomes "48 50".
    for (unsigned char c : bytes) out += (out.empty() ? "" : " ") + std::to_string(c);
    return out;
}

// Tags the platform always gives as arrays, even of one element.
bool isArrayTag(const std::string& tag) {
    return tag == "ISOSpeedRatings" || tag == "SubjectArea" || tag == "LensSpecification" ||
           tag == "ComponentsConfiguration";
}

// Exiv2's text form of a property value for a tag of the given type; empty when it does not fit.
std::string exivText(const std::string& tag, const Value& v, Exiv2::TypeId type) {
    // Splits decimal degrees into the three rationals EXIF keeps: 48.5 becomes "48/1 30/1 0/1".
    // The sign is dropped here because EXIF holds the hemisphere in the Ref tag, which addEntries
    // fills in for negative values.
    if (isDegreesTag(tag) && v.isNumber()) {
        const double degrees = std::fabs(v.doubleValue());
        if (!std::isfinite(degrees) || degrees > 360) return {};
        const double whole = std::floor(degrees), minutes = std::floor((degrees - whole) * 60);
        const double seconds = ((degrees - whole) * 60 - minutes) * 60;
        return rationalText(whole, false) + " " + rationalText(minutes, false) + " " + rationalText(seconds, false);
    }
    if (tag == "GPSTimeStamp" && v.isString()) {
        double h = 0, m = 0, s = 0;
        // All three parts must be present. "12:34:56.5" becomes "12/1 34/1 113/2".
        if (std::sscanf(v.string().c_str(), "%lf:%lf:%lf", &h, &m, &s) != 3) return {};
        return rationalText(h, false) + " " + rationalText(m, false) + " " + rationalText(s, false);
    }
    if (isVersionTag(tag) && v.isArray()) {
        // The platform keeps versions as their digits: (2, 3, 2) is "0232".
        std::string digits = v.size() < 4 ? "0" : "";
        // The remainder keeps each element to one character. With the leading zero, (2, 3, 2) ends
        // as the bytes "48 50 51 50".
        for (const auto& d : v.array()) digits += static_cast<char>('0' + (d.intValue() % 10));
        return bytesText(digits);
    }
    if (type == Exiv2::asciiString || type == Exiv2::comment) {
        if (v.isString()) return v.string();
        if (v.isNumber()) return numberText(v, Exiv2::tiffDouble);
        return {};
    }
    if (v.isArray()) {
        std::string out;
        for (const auto& element : v.array()) {
            // One element that does not fit refuses the whole array, since a shorter list would
            // shift the remaining values to other positions.
            if (!element.isNumber()) return {};
            std::string text = numberText(element, type);
            if (text.empty()) return {};
            out += (out.empty() ? "" : " ") + text;
        }
        return out;
    }
    if (v.isNumber()) return numberText(v, type);
    if (v.isString()) {
        // For undefined tags the characters are the bytes themselves. For other types the string
        // goes to Exiv2 as it stands, and addEntries skips the tag if Exiv2 cannot parse it.
        if (type == Exiv2::undefined) return bytesText(v.string());
        return v.string();
    }
    return {};
}

// Adds one dictionary's entries to exif under the given Exiv2 group. Each entry stands alone: a
// key or value that cannot be used is skipped and the loop goes on.
void addEntries(Exiv2::ExifData& exif, const Value& dictionary, const std::string& group) {
    if (!dictionary.isDictionary()) return;
    for (const auto& [key, value] : dictionary.dictionary()) {
        if (!key.isString()) continue;
        const std::string tag = exifTagName(group, key.string());
        // Tested on the translated name. GPS entries are exempt, as none of them describes pixel
        // storage.
        if (group != "GPSInfo" && structuralTags().count(tag)) continue;
        try {
            // The constructor throws for a tag name Exiv2 does not know, which the handler below
            // turns into a skip. The key's default type then decides how exivText formats the
            // value.
            Exiv2::ExifKey exifKey("Exif." + group + "." + tag);
            const std::string text = exivText(tag, value, exifKey.defaultTypeId());
            if (text.empty()) continue;
            Exiv2::Exifdatum datum(exifKey);
            // A nonzero result means Exiv2 could not read the text as the tag's type.
            if (datum.setValue(text) != 0) continue;
            exif.add(datum);
        } catch (const std::exception&) {
            // Not an EXIF tag: the dictionaries may hold the platform's own entries.
        }
    }
    // Negative coordinates carry their hemisphere in the reference when the caller gave none.
    if (group == "GPSInfo") {
        // A Latitude of -33.5 is written above as 33, 30 and 0, so without "S" here it would read
        // as north. A positive coordinate gets no reference.
        const std::pair<const char*, const char*> refs[] = {{"Latitude", "S"}, {"Longitude", "W"}};
        for (const auto& [name, negative] : refs) {
            const Value& coordinate = dictionary[name];
            if (coordinate.isNumber() && coordinate.doubleValue() < 0 &&
                !dictionary.dictionary().contains(Value(std::string(name) + "Ref")))
                exif["Exif.GPSInfo.GPS" + std::string(name) + "Ref"] = std::string(negative);
        }
    }
}

// The reading counterpart of exivText. A nil result tells propertiesFromImageData to leave the tag
// out.
Value datumValue(const Exiv2::Exifdatum& datum) {
    const std::string tag = datum.tagName();
    const long count = datum.count();
    if (isDegreesTag(tag) && count == 3) {
        double degrees = 0, scale = 1;
        // The scale grows 1, 60, 3600, so 48, 30 and 0 give 48.5. The result carries no sign; the
        // hemisphere stays in the Ref entry. A zero denominator makes the whole coordinate nil.
        for (long i = 0; i < 3; ++i, scale *= 60) {
            const Exiv2::Rational r = datum.toRational(i);
            if (r.second == 0) return {};
            degrees += static_cast<double>(r.first) / r.second / scale;
        }
        return Value(degrees);
    }
    if (tag == "GPSTimeStamp" && count == 3) {
        double parts[3];
        for (long i = 0; i < 3; ++i) {
            const Exiv2::Rational r = datum.toRational(i);
            if (r.second == 0) return {};
            parts[i] = static_cast<double>(r.first) / r.second;
        }
        char text[32];
        // Seconds are padded to two digits before the point and two after it: 12, 34 and 6.5 give
        // "12:34:06.50". Hours and minutes lose any fraction.
        std::snprintf(text, sizeof text, "%02d:%02d:%05.2f", static_cast<int>(parts[0]), static_cast<int>(parts[1]),
                      parts[2]);
        return Value(text);
    }
    switch (datum.typeId()) {
        case Exiv2::asciiString: {
            // EXIF counts a string's closing zero byte as part of it, so zero bytes at the end are
            // taken off before the value is handed out.
            std::string text = datum.toString();
            while (!text.empty() && text.back() == '\0') text.pop_back();
            return Value(text);
        }
        case Exiv2::comment:
            return Value(datum.toString());
        case Exiv2::undefined:
            if (isVersionTag(tag)) {
                pf::Array digits;
                bool leading = true;
                for (long i = 0; i < count; ++i) {
                    const int digit = static_cast<int>(datum.toLong(i)) - '0';
                    // Drops leading zeros but keeps the last digit in any case: "0232" gives (2,
                    // 3, 2), "0100" gives (1, 0, 0) and "0000" gives (0). exivText puts back one
                    // leading zero for a list shorter than four.
                    if (leading && digit == 0 && i + 1 < count) continue;
                    leading = false;
                    digits.push_back(Value(digit));
                }
                return Value(std::move(digits));
            }
            // Other undefined bytes are given no value, so the tag does not appear in the
            // properties.
            return {};
        default:
            break;
    }
    const bool rational = datum.typeId() == Exiv2::unsignedRational || datum.typeId() == Exiv2::signedRational ||
                          datum.typeId() == Exiv2::tiffFloat || datum.typeId() == Exiv2::tiffDouble;
    auto element = [&](long i) -> Value {
        if (datum.typeId() == Exiv2::unsignedRational || datum.typeId() == Exiv2::signedRational) {
            const Exiv2::Rational r = datum.toRational(i);
            // Here a zero denominator reads as 0, so an array keeps its length; coordinates and
            // times above become nil instead.
            return Value(r.second ? static_cast<double>(r.first) / r.second : 0.0);
        }
        if (rational) return Value(static_cast<double>(datum.toFloat(i)));
        return Value(static_cast<long long>(datum.toLong(i)));
    };
    // A single element is given plain, except for the tags in isArrayTag: one ISOSpeedRatings
    // value of 100 is given as (100).
    if (count == 1 && !isArrayTag(tag)) return element(0);
    pf::Array elements;
    for (long i = 0; i < count; ++i) elements.push_back(element(i));
    return Value(std::move(elements));
}

}  // namespace

std::string_view MVImageProperties::exifBlockOfImageData(const std::uint8_t* p, std::size_t n) {
    return pf::ExifBlock::ofImageData(p, n);
}

int MVImageProperties::exifOrientation(pf::ImageOrientation orientation) {
    switch (orientation) {
        case pf::ImageOrientation::Up:
            return 1;
        case pf::ImageOrientation::UpMirrored:
            return 2;
        case pf::ImageOrientation::Down:
            return 3;
        case pf::ImageOrientation::DownMirrored:
            return 4;
        case pf::ImageOrientation::LeftMirrored:
            return 5;
        case pf::ImageOrientation::Right:
            return 6;
        case pf::ImageOrientation::RightMirrored:
            return 7;
        case pf::ImageOrientation::Left:
            return 8;
    }
    // Reached only by a value that is none of the enumerators; it is treated as Up.
    return 1;
}

// The inverse of exifOrientation. 1 and any number outside 2 to 8 give Up, so an invalid value
// from a file does not turn the image.
pf::ImageOrientation MVImageProperties::imageOrientation(int exifOrientation) {
    switch (exifOrientation) {
        case 2:
            return pf::ImageOrientation::UpMirrored;
        case 3:
            return pf::ImageOrientation::Down;
        case 4:
            return pf::ImageOrientation::DownMirrored;
        case 5:
            return pf::ImageOrientation::LeftMirrored;
        case 6:
            return pf::ImageOrientation::Right;
        case 7:
            return pf::ImageOrientation::RightMirrored;
        case 8:
            return pf::ImageOrientation::Left;
        default:
            return pf::ImageOrientation::Up;
    }
}

std::optional<int> MVImageProperties::orientationFromExifBlock(const std::uint8_t* bytes, std::size_t size) {
    return pf::ExifBlock::orientation(bytes, size);
}

// Returns the encoded block without the "Exif" signature, which jpegDataByMergingProperties adds
// itself. There is no value when there is nothing to write, and also when Exiv2 cannot encode the
// entries.
std::optional<pf::Data> MVImageProperties::exifBlockFromProperties(const pf::Value& properties, int orientation) {
    muteExiv2();
    Exiv2::ExifData exif;
    if (properties.isDictionary()) {
        addEntries(exif, properties[MVImagePropertyTIFFDictionary], "Image");
        addEntries(exif, properties[MVImagePropertyExifDictionary], "Photo");
        addEntries(exif, properties[MVImagePropertyGPSDictionary], "GPSInfo");
    }
    // Has to come before the assignment below, which creates an entry and would make the data
    // non-empty. Upright pixels without metadata need no block.
    if (exif.empty() && orientation == 1) return std::nullopt;
    // The 16-bit type matters: Exiv2 picks the stored type from the argument, and EXIF defines
    // Orientation as a short.
    exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(orientation);
    Exiv2::Blob blob;
    try {
        // The null pointer and zero size mean there is no earlier block to update, so the block is
        // built from the entries alone.
        Exiv2::ExifParser::encode(blob, nullptr, 0, Exiv2::littleEndian, exif);
    } catch (const std::exception&) {  // Exiv2 throws on EXIF it cannot encode
        return std::nullopt;
    }
    return pf::Data(blob.begin(), blob.end());
}

pf::Value MVImageProperties::propertiesFromImageData(const pf::Data& bytes) {
    pf::Dictionary properties;
    const std::string_view block = exifBlockOfImageData(bytes.data(), bytes.size());
    // Without EXIF the result is an empty dictionary, not nil; a block that cannot be decoded
    // gives the same.
    if (block.empty()) return Value(std::move(properties));
    muteExiv2();
    Exiv2::ExifData exif;
    try {
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(block.data()),
                                  static_cast<std::uint32_t>(block.size()));
    } catch (const std::exception&) {  // Exiv2 throws on an EXIF block it cannot decode
        return Value(std::move(properties));
    }
    pf::Dictionary tiff, photo, gps;
    for (const auto& datum : exif) {
        const std::string group = datum.groupName(), tag = datum.tagName();
        // Entries of other groups, such as the thumbnail's, have no dictionary here and are passed
        // over.
        pf::Dictionary* target = group == "Image"     ? &tiff
                                 : group == "Photo"   ? &photo
                                 : group == "GPSInfo" ? &gps
                                                      : nullptr;
        if (!target || isPointerTag(tag)) continue;
        Value value = datumValue(datum);
        if (value.isNil()) continue;
        // Orientation is given twice, at the top level and in the TIFF dictionary. This copy must
        // be taken before the value is moved on the next line.
        if (group == "Image" && tag == "Orientation") properties.set(Value(MVImagePropertyOrientation), value);
        target->set(Value(propertyName(group, tag)), std::move(value));
    }
    if (!tiff.empty()) properties.set(Value(MVImagePropertyTIFFDictionary), Value(std::move(tiff)));
    if (!photo.empty()) properties.set(Value(MVImagePropertyExifDictionary), Value(std::move(photo)));
    if (!gps.empty()) properties.set(Value(MVImagePropertyGPSDictionary), Value(std::move(gps)));
    return Value(std::move(properties));
}

// Rewrites only the segments in front of the image data; the compressed pixels are copied byte for
// byte, so quality is not lost. It walks the segments, merges the properties with those in the
// file, encodes a new EXIF segment and then assembles the output. New values win, but the file's
// own orientation is kept because the pixels do not change.
pf::Result<pf::Data> MVImageProperties::jpegDataByMergingProperties(const pf::Data& jpeg, const pf::Value& properties) {
    const auto failed = [](const std::string& description) {
        return mv_errorWithCodeDescription(MVErrorCodeFileWriteFailed, description);
    };
    const std::uint8_t* p = jpeg.data();
    const std::size_t n = jpeg.size();
    // A JPEG file starts with the two bytes FF D8, which the walk below steps over.
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return failed("The photo's data is not a JPEG file");

    // The segments before the image data: the old EXIF segment is left out, the new one takes
    // its place (or follows a leading JFIF segment when there was none).
    struct Segment {
        // The offset points at the FF of the marker, and the length covers the two marker bytes as
        // well, so the pair can be copied as it is.
        std::size_t at, length;
        bool exif;
    };
    std::vector<Segment> segments;
    std::size_t at = 2;
    bool reachedScan = false;
    // Four bytes must remain, two for the marker and two for the length, before either is read.
    while (at + 4 <= n && p[at] == 0xFF) {
        const std::uint8_t marker = p[at + 1];
        // The start-of-scan marker: compressed data follows it, so the walk stops with the offset
        // on the marker.
        if (marker == 0xDA) {
            reachedScan = true;
            break;
        }
        // The length is big-endian and counts its own two bytes: 00 10 means 16, of which 14 are
        // payload, and the segment takes 18 bytes with its marker.
        const std::size_t length = static_cast<std::size_t>(p[at + 2]) << 8 | p[at + 3];
        // Guards the subtraction below against wrapping around and the payload against running
        // past the data. Leaving the loop here ends in the failure below, as the scan was not
        // reached.
        if (length < 2 || at + 2 + length > n) break;
        const std::string_view payload(reinterpret_cast<const char*>(p + at + 4), length - 2);
        // Other metadata, such as XMP, uses the same marker, so the signature is compared too;
        // those segments are copied unchanged.
        segments.push_back({at, 2 + length, marker == 0xE1 && payload.substr(0, 6) == ExifPrefix});
        at += 2 + length;
    }
    if (!reachedScan) return failed("The photo's JPEG data is damaged before its image data");

    const std::string_view oldExif = exifBlockOfImageData(p, n);
    // Falls back to 1, upright, when the file has no EXIF or its block names no orientation.
    const int orientation =
        oldExif.empty()
            ? 1
            : orientationFromExifBlock(reinterpret_cast<const std::uint8_t*>(oldExif.data()), oldExif.size())
                  .value_or(1);

    pf::Value merged = propertiesFromImageData(jpeg);
    if (!merged.isDictionary()) merged = pf::Value(pf::Dictionary());
    if (const pf::Dictionary* added = properties.asDictionary()) {
        pf::Dictionary& target = merged.mutableDictionary();
        for (const auto& [key, value] : *added) {
            const pf::Value* existing = target.find(key);
            if (existing && existing->isDictionary() && value.isDictionary()) {
                // Merged one level deep on a copy: {FNumber: 2.8, Flash: 0} in the file with
                // {FNumber: 4} added gives {FNumber: 4, Flash: 0}.
                pf::Value combined = *existing;
                for (const auto& [subKey, subValue] : value.dictionary())
                    combined.mutableDictionary().set(subKey, subValue);
                target.set(key, std::move(combined));
            } else {
                target.set(key, value);
            }
        }
    }
    const std::optional<pf::Data> exif = exifBlockFromProperties(merged, orientation);
    // A segment's 16-bit length reaches 65535. Less its own 2 bytes and the 6 of the signature,
    // 65527 are left for the block.
    if (exif && exif->size() > 65533 - 6) return failed("The photo's metadata is too large for a JPEG file");

    pf::Data app1;
    if (exif) {
        // A block of 1000 bytes gives 1008, stored high byte first as 03 F0.
        const std::size_t length = 2 + 6 + exif->size();
        app1 = {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)};
        app1.insert(app1.end(), ExifPrefix.begin(), ExifPrefix.end());
        app1.insert(app1.end(), exif->begin(), exif->end());
    }
    pf::Data out(p, p + 2);
    // With no new segment there is nothing to place, and the loop merely drops the old EXIF.
    bool placed = app1.empty();
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        // The first old EXIF segment gives its place to the new one unless that is already
        // written; further ones are dropped, so the output holds at most one.
        if (s.exif) {
            if (!placed) out.insert(out.end(), app1.begin(), app1.end());
            placed = true;
            continue;
        }
        const bool jfif = p[s.at + 1] == 0xE0;
        // A JFIF segment has to come directly after the start marker, so only one in first place
        // is let through ahead of the EXIF.
        if (!placed && !(i == 0 && jfif)) {
            out.insert(out.end(), app1.begin(), app1.end());
            placed = true;
        }
        out.insert(out.end(), p + s.at, p + s.at + s.length);
    }
    // Still unplaced when the file had no segments before the scan, or only the leading JFIF one.
    if (!placed) out.insert(out.end(), app1.begin(), app1.end());
    // Copies from the scan marker to the end of the input, including anything after the image
    // data.
    out.insert(out.end(), p + at, p + n);
    return out;
}
