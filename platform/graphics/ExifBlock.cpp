/*
 * Locates the EXIF block inside JPEG, PNG or TIFF data and reads the orientation and the Adobe RGB
 * mark from it. ofImageData walks the container and returns a view into the caller's bytes,
 * copying nothing, so those bytes must outlive the view. orientation and namesAdobeRGB each lay a
 * TIFFStructure over a block, check valid() before anything else, then follow directory offsets
 * with entry(). Unknown or damaged data ends in an empty view, none or false.
 */
#include "platform/graphics/ExifBlock.h"

#include <cstring>

namespace pf {

// The helpers have a namespace of their own: the platform's sources compile merged into larger units.
namespace {
namespace exifblock {

// The length is given because the text holds NUL bytes: built from the pointer alone, the view
// would stop after four characters.
constexpr std::string_view ExifPrefix("Exif\0\0", 6);

std::uint32_t chunkLength(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// A TIFF structure's entries, read with the byte order its header gives.
class TIFFStructure {
public:
    TIFFStructure(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {
        // Offsets in a TIFF structure count from its byte-order mark, so the prefix is dropped
        // before any offset is used.
        if (size_ >= 6 && std::memcmp(bytes_, ExifPrefix.data(), 6) == 0) bytes_ += 6, size_ -= 6;
        if (size_ < 8) return;
        if (std::memcmp(bytes_, "II*\0", 4) == 0)
            little_ = true;
        else if (std::memcmp(bytes_, "MM\0*", 4) == 0)
            little_ = false;
        else
            return;
        valid_ = true;
    }

    bool valid() const { return valid_; }
    std::uint32_t firstDirectory() const { return u32(4); }

    // entry() returns one only when all twelve of its bytes lie in the block, so the four bytes at
    // valueAt can be read without another check.
    struct Entry {
        unsigned type = 0;
        std::uint32_t count = 0;
        std::uint64_t valueAt = 0;  // the entry's value field
    };
    // The entry of `tag` in the directory at `offset`; none when it has none or is damaged.
    std::optional<Entry> entry(std::uint64_t offset, unsigned tag) const {
        // Offsets come from 32-bit fields but are added in 64 bits, so one near the 4 GiB limit
        // fails this test instead of wrapping round.
        if (offset + 2 > size_) return std::nullopt;
        const unsigned entries = u16(offset);
        for (unsigned i = 0; i < entries; ++i) {
            const std::uint64_t at = offset + 2 + 12ull * i;
            if (at + 12 > size_) return std::nullopt;
            if (u16(at) == tag) return Entry{u16(at + 2), u32(at + 4), at + 8};
        }
        return std::nullopt;
    }
    // A SHORT or LONG held in the entry.
    std::optional<std::uint32_t> number(const Entry& e) const {
        if (e.count < 1) return std::nullopt;
        if (e.type == 3) return u16(e.valueAt);
        if (e.type == 4 || e.type == 13) return u32(e.valueAt);
        return std::nullopt;
    }
    // Up to four bytes of text or undefined data held in the entry.
    std::string_view shortText(const Entry& e) const {
        // Longer values are stored elsewhere, with only their offset in the entry. "R03" with its
        // NUL has a count of 4 and comes out as three characters.
        if ((e.type != 2 && e.type != 7) || e.count == 0 || e.count > 4) return {};
        std::string_view text(reinterpret_cast<const char*>(bytes_ + e.valueAt), e.count);
        while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
        return text;
    }

    unsigned u16(std::uint64_t at) const {
        return static_cast<unsigned>(little_ ? bytes_[at] | bytes_[at + 1] << 8 : bytes_[at] << 8 | bytes_[at + 1]);
    }
    std::uint32_t u32(std::uint64_t at) const {
        return little_ ? static_cast<std::uint32_t>(u16(at) | u16(at + 2) << 16)
                       : static_cast<std::uint32_t>(u16(at) << 16 | u16(at + 2));
    }

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    bool little_ = true;
    bool valid_ = false;
};

}  // namespace exifblock
}  // namespace

std::string_view ExifBlock::ofImageData(const std::uint8_t* p, std::size_t n) {
    if (!p) return {};
    if (n >= 4 && (std::memcmp(p, "II*\0", 4) == 0 || std::memcmp(p, "MM\0*", 4) == 0))
        return {reinterpret_cast<const char*>(p), n};
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xD8) {
        std::size_t at = 2;
        // A segment's length counts its own two bytes but not the marker's two. With a segment at
        // 2 and a length of 16, the payload is bytes 6 to 19 and the next segment starts at 20.
        while (at + 4 <= n && p[at] == 0xFF) {
            const std::uint8_t marker = p[at + 1];
            // Start of scan or end of image: what follows is no longer a chain of segments with
            // lengths.
            if (marker == 0xDA || marker == 0xD9) break;
            const std::size_t length = static_cast<std::size_t>(p[at + 2]) << 8 | p[at + 3];
            if (length < 2 || at + 2 + length > n) break;
            const std::string_view payload(reinterpret_cast<const char*>(p + at + 4), length - 2);
            // APP1 segments also carry XMP, so one without the prefix is stepped over and the walk
            // goes on.
            if (marker == 0xE1 && payload.substr(0, 6) == exifblock::ExifPrefix) return payload.substr(6);
            at += 2 + length;
        }
        return {};
    }
    static const std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n >= 8 && std::memcmp(p, pngSignature, 8) == 0) {
        std::size_t at = 8;
        while (at + 12 <= n) {
            const std::size_t length = exifblock::chunkLength(p + at);
            // Compared by subtraction, which the loop's condition keeps from going below zero. The
            // 12 bytes are length, type and checksum.
            if (length > n - at - 12) break;
            if (std::memcmp(p + at + 4, "eXIf", 4) == 0) return {reinterpret_cast<const char*>(p + at + 8), length};
            if (std::memcmp(p + at + 4, "IDAT", 4) == 0) break;
            at += 12 + length;
        }
    }
    return {};
}

std::optional<int> ExifBlock::orientation(const std::uint8_t* bytes, std::size_t size) {
    const exifblock::TIFFStructure tiff(bytes, size);
    if (!tiff.valid()) return std::nullopt;
    const auto e = tiff.entry(tiff.firstDirectory(), 0x0112);
    if (!e || e->type != 3 || e->count < 1) return std::nullopt;  // one SHORT, held in the entry
    const int value = static_cast<int>(tiff.u16(e->valueAt));
    if (value < 1 || value > 8) return std::nullopt;
    return value;
}

bool ExifBlock::namesAdobeRGB(const std::uint8_t* bytes, std::size_t size) {
    const exifblock::TIFFStructure tiff(bytes, size);
    if (!tiff.valid()) return false;
    const auto exifPointer = tiff.entry(tiff.firstDirectory(), 0x8769);
    const auto exif = exifPointer ? tiff.number(*exifPointer) : std::nullopt;
    if (!exif) return false;
    const auto colourSpaceEntry = tiff.entry(*exif, 0xA001);
    const auto colourSpace = colourSpaceEntry ? tiff.number(*colourSpaceEntry) : std::nullopt;
    // An absent value equals neither number, so a block without a colour space goes on to the
    // interoperability index, as an uncalibrated one does.
    if (colourSpace == 2u) return true;
    if (colourSpace == 1u) return false;  // sRGB, whatever the index says
    const auto interopPointer = tiff.entry(*exif, 0xA005);
    const auto interop = interopPointer ? tiff.number(*interopPointer) : std::nullopt;
    if (!interop || *interop == *exif) return false;
    const auto index = tiff.entry(*interop, 0x0001);
    return index && tiff.shortText(*index) == "R03";
}

}  // namespace pf
