#include "platform/graphics/PNGDirectDecoder.h"

#include <libdeflate.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/graphics/LargePixelAllocator.h"
#include "platform/graphics/GraphicsError.h"

namespace pf {

// The helpers have a namespace of their own: the platform's sources compile merged into larger units.
namespace {
namespace pngdirect {

constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t largestChunkLength = 0x7FFFFFFFu;
// The general decoder takes larger sides (downscaled); this one decodes whole images only.
constexpr std::uint32_t largestSide = 65535;

pf::Error failed(const std::string& reason) {
    return pf::Error(pf::GraphicsErrorDomain, pf::GraphicsErrorDamagedImage, "PNG decoding failed: " + reason);
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

bool isChunkType(const std::uint8_t* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

// Chunk types are four ASCII letters.
bool validChunkType(const std::uint8_t* type) {
    for (int i = 0; i < 4; ++i)
        if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z'))) return false;
    return true;
}

std::string typeName(const std::uint8_t* type) {
    return std::string(reinterpret_cast<const char*>(type), 4);
}

// One chunk of the walk: its type and its data, with the length and CRC checked.
struct Chunk {
    const std::uint8_t* type;
    const std::uint8_t* data;
    std::uint32_t length;
};

// The chunk at `position` (its length field), checked; the error says what is wrong with it.
pf::Result<Chunk> chunkAt(const std::uint8_t* bytes, std::size_t size, std::size_t position) {
    if (size - position < 12) return failed("the data ends inside a chunk");
    const std::uint32_t length = bigEndian32(bytes + position);
    const std::uint8_t* type = bytes + position + 4;
    if (!validChunkType(type)) return failed("a chunk has an invalid type");
    if (length > largestChunkLength) return failed(typeName(type) + " chunk length too large");
    if (length > size - position - 12)
        return failed("the data ends inside the " + typeName(type) + " chunk");
    const std::uint32_t stored = bigEndian32(type + 4 + length);
    const auto computed = static_cast<std::uint32_t>(libdeflate_crc32(0, type, std::size_t(length) + 4));
    if (stored != computed) return failed(typeName(type) + " chunk CRC error");
    return Chunk{type, type + 4, length};
}

// --- Unfiltering -----------------------------------------------------------------------------
// Each stored row starts with its filter type; its samples are unfiltered into a row of their own
// against the row above (already unfiltered; zeros above the first row). `length` counts the
// samples, not the type. The input is only read and the output only written, so that no sample
// waits on the store of its left neighbour; the output has `rowPadding` bytes to spare past its
// end for the wide stores.
constexpr std::size_t rowPadding = 16;

// The left neighbour of each sample carried in registers, a pixel at a time.
template <int BPP>
void unfilterSubScalar(const std::uint8_t* in, std::uint8_t* out, std::size_t length, std::size_t from = 0) {
    std::uint8_t left[BPP] = {};
    if (from >= BPP)
        for (int k = 0; k < BPP; ++k) left[k] = out[from - BPP + k];
    for (std::size_t i = from; i + BPP <= length; i += BPP)
        for (int k = 0; k < BPP; ++k) out[i + k] = left[k] = static_cast<std::uint8_t>(in[i + k] + left[k]);
}

template <int BPP>
void unfilterAverageScalar(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* above, std::size_t length) {
    unsigned left[BPP] = {};
    for (std::size_t i = 0; i + BPP <= length; i += BPP)
        for (int k = 0; k < BPP; ++k)
            out[i + k] = static_cast<std::uint8_t>(left[k] = (in[i + k] + ((left[k] + above[i + k]) >> 1)) & 0xFF);
}

// The neighbour (left a, above b, above-left c) nearest to a + b - c, ties going to a, then b.
inline int paethPredictor(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

template <int BPP>
void unfilterPaethScalar(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* above, std::size_t length) {
    int left[BPP] = {}, aboveLeft[BPP] = {};
    for (std::size_t i = 0; i + BPP <= length; i += BPP)
        for (int k = 0; k < BPP; ++k) {
            const int b = above[i + k];
            left[k] = (in[i + k] + paethPredictor(left[k], b, aboveLeft[k])) & 0xFF;
            out[i + k] = static_cast<std::uint8_t>(left[k]);
            aboveLeft[k] = b;
        }
}

void unfilterUpScalar(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* above, std::size_t from,
                      std::size_t length) {
    for (std::size_t i = from; i < length; ++i) out[i] = static_cast<std::uint8_t>(in[i] + above[i]);
}

#if defined(__SSE2__)
void unfilterUp(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* above, std::size_t length) {
    std::size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), sum);
    }
    unfilterUpScalar(in, out, above, i, length);
}

// Sixteen bytes at a time: the running sums of the pixels within the block (shifted additions),
// plus the last pixel of the block before. Pixels of 3 bytes go five to a block.
template <int BPP>
void unfilterSub(const std::uint8_t* in, std::uint8_t* out, std::size_t length) {
    constexpr std::size_t step = BPP == 4 ? 16 : 15;
    __m128i carry = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= length; i += step) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if constexpr (BPP == 4) {
            x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
            x = _mm_add_epi8(x, carry);
            carry = _mm_shuffle_epi32(x, 0xFF);
        } else {
            x = _mm_add_epi8(x, _mm_slli_si128(x, 3));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 6));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 12));
            x = _mm_add_epi8(x, carry);
            __m128i last = _mm_and_si128(_mm_srli_si128(x, 12), _mm_cvtsi32_si128(0xFFFFFF));
            last = _mm_or_si128(last, _mm_slli_si128(last, 3));
            last = _mm_or_si128(last, _mm_slli_si128(last, 6));
            carry = _mm_or_si128(last, _mm_slli_si128(last, 12));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), x);
    }
    unfilterSubScalar<BPP>(in, out, length, i);
}

// One pixel of 3 or 4 samples at a time, each sample in a 16-bit lane: the samples of a pixel are
// predicted together, and only the left neighbour carries from one pixel to the next.
template <int BPP>
inline __m128i loadPixel(const std::uint8_t* p) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, BPP);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v)), _mm_setzero_si128());
}

// Writes four bytes: a pixel of three spills one into the next pixel's place, written after it.
inline void storePixel(std::uint8_t* p, __m128i lanes) {
    const auto v = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
    std::memcpy(p, &v, 4);
}

inline __m128i abs16(__m128i x) {
    return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

inline __m128i select16(__m128i mask, __m128i ifSet, __m128i otherwise) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, otherwise));
}

template <int BPP>
void unfilterAverage(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* above, std::size_t length) {
    const __m128i low = _mm_set1_epi16(0xFF);
    __m128i a = _mm_setzero_si128();
    for (std::size_t i = 0; i + BPP <= length; i += BPP) {
        const __m128i mean = _mm_srli_epi16(_mm_add_epi16(a, loadPixel<BPP>(above + i)), 1);
        a = _mm_and_si128(_mm_add_epi16(mean, loadPixel<BPP>(in + i)), low);
        storePixel(out + i, a);
    }
}

template <int BPP>
void unfilterPaeth(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* above, std::size_t length) {
    const __m128i low = _mm_set1_epi16(0xFF);
    __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
    for (std::size_t i = 0; i + BPP <= length; i += BPP) {
        const __m128i b = loadPixel<BPP>(above + i);
        const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
        const __m128i pa = abs16(bc), pb = abs16(ac), pc = abs16(_mm_add_epi16(ac, bc));
        const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        __m128i nearest = select16(_mm_cmpeq_epi16(smallest, pb), b, c);
        nearest = select16(_mm_cmpeq_epi16(smallest, pa), a, nearest);
        a = _mm_and_si128(_mm_add_epi16(nearest, loadPixel<BPP>(in + i)), low);
        storePixel(out + i, a);
        c = b;
    }
}
#else
void unfilterUp(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* above, std::size_t length) {
    unfilterUpScalar(in, out, above, 0, length);
}
template <int BPP>
void unfilterSub(const std::uint8_t* in, std::uint8_t* out, std::size_t length) {
    unfilterSubScalar<BPP>(in, out, length);
}
template <int BPP>
void unfilterAverage(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* above, std::size_t length) {
    unfilterAverageScalar<BPP>(in, out, above, length);
}
template <int BPP>
void unfilterPaeth(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* above, std::size_t length) {
    unfilterPaethScalar<BPP>(in, out, above, length);
}
#endif

// The row of `length` samples after the filter type `filter`, unfiltered into `out`; false for a
// filter type that does not exist.
template <int BPP>
bool unfilterRow(int filter, const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* above, std::size_t length) {
    switch (filter) {
        case 0:
            std::memcpy(out, in, length);
            return true;
        case 1:
            if constexpr (BPP >= 3)
                unfilterSub<BPP>(in, out, length);
            else
                unfilterSubScalar<BPP>(in, out, length);
            return true;
        case 2:
            unfilterUp(in, out, above, length);
            return true;
        case 3:
            if constexpr (BPP >= 3)
                unfilterAverage<BPP>(in, out, above, length);
            else
                unfilterAverageScalar<BPP>(in, out, above, length);
            return true;
        case 4:
            if constexpr (BPP >= 3)
                unfilterPaeth<BPP>(in, out, above, length);
            else
                unfilterPaethScalar<BPP>(in, out, above, length);
            return true;
        default:
            return false;
    }
}

bool unfilterRow(int bpp, int filter, const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* above,
                 std::size_t length) {
    switch (bpp) {
        case 1:
            return unfilterRow<1>(filter, in, out, above, length);
        case 2:
            return unfilterRow<2>(filter, in, out, above, length);
        case 3:
            return unfilterRow<3>(filter, in, out, above, length);
        default:
            return unfilterRow<4>(filter, in, out, above, length);
    }
}

// --- Row layout ------------------------------------------------------------------------------

void layOutRow(const std::uint8_t* samples, std::uint8_t* out, std::uint32_t width, int colorType) {
    switch (colorType) {
        case 0:
            std::memcpy(out, samples, width);
            break;
        case 6:
            std::memcpy(out, samples, std::size_t(width) * 4);
            break;
        case 2:
            for (std::uint32_t x = 0; x < width; ++x) {
                out[4 * x] = samples[3 * x];
                out[4 * x + 1] = samples[3 * x + 1];
                out[4 * x + 2] = samples[3 * x + 2];
                out[4 * x + 3] = 0xFF;
            }
            break;
        case 4:
            for (std::uint32_t x = 0; x < width; ++x) {
                out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = samples[2 * x];
                out[4 * x + 3] = samples[2 * x + 1];
            }
            break;
    }
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

pf::Result<PNGDirectDecoder::Header> readHeader(const std::uint8_t* bytes, std::size_t size) {
    using Header = PNGDirectDecoder::Header;
    if (!bytes || size < 8 || std::memcmp(bytes, signature, 8) != 0) return failed("not a PNG file");
    auto first = chunkAt(bytes, size, 8);
    if (!first) return first.error();
    if (!isChunkType(first->type, "IHDR") || first->length != 13) return failed("the file does not start with its header");
    const std::uint8_t* h = first->data;
    Header header;
    header.width = bigEndian32(h);
    header.height = bigEndian32(h + 4);
    const int bitDepth = h[8], colorType = h[9], compression = h[10], filter = h[11], interlace = h[12];
    if (header.width == 0 || header.height == 0 || header.width > largestChunkLength ||
        header.height > largestChunkLength)
        return failed("invalid image size in the header");
    if (compression != 0) return failed("unknown compression method in the header");
    if (filter != 0) return failed("unknown filter method in the header");
    if (interlace > 1) return failed("unknown interlace method in the header");
    const bool knownDepth = colorType == 0   ? (bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16)
                            : colorType == 3 ? (bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8)
                            : (colorType == 2 || colorType == 4 || colorType == 6) ? (bitDepth == 8 || bitDepth == 16)
                                                                                  : false;
    if (!knownDepth) return failed("invalid colour type " + std::to_string(colorType) + " with bit depth " + std::to_string(bitDepth));
    // Valid layouts that only the general decoder reads.
    if (colorType == 3) return failed("palette images are read by the general decoder");
    if (bitDepth != 8) return failed(std::to_string(bitDepth) + "-bit samples are read by the general decoder");
    if (interlace != 0) return failed("interlaced images are read by the general decoder");
    if (header.width > largestSide || header.height > largestSide) return failed("the image is too large to decode whole");
    header.colorType = colorType;
    return header;
}

// The memory of a mapped buffer's rows from `rows` on, which held only image data and inflated
// rows, goes back to the system while the pixels before them live on (their pages read as zeros
// if touched again).
void releaseRowsAfter(const cv::Mat& buffer, int rows) {
    if (!buffer.u || buffer.u->currAllocator != LargePixelAllocator::shared() || rows >= buffer.rows) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(buffer.ptr(rows));
    const auto end = reinterpret_cast<std::uintptr_t>(buffer.data + buffer.total() * buffer.elemSize());
    const std::uintptr_t first = (start + page - 1) / page * page, last = end / page * page;
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

pf::Result<cv::Mat> decodeWhole(const std::uint8_t* bytes, std::size_t size, std::uint64_t memoryBudget) {
    using Header = PNGDirectDecoder::Header;
    auto read = readHeader(bytes, size);
    if (!read) return read.error();
    const Header header = *read;
    const std::uint64_t rowBytes = std::uint64_t(header.width) * static_cast<std::uint64_t>(header.storedChannels());
    const std::uint64_t pixelBytes =
        std::uint64_t(header.width) * header.height * static_cast<std::uint64_t>(header.outputChannels());
    if (std::max(header.inflatedSize(), pixelBytes) > memoryBudget)
        return failed("the image's inflated rows exceed the memory budget");

    // The walk: the header, any chunks before the image data, then the run of image data chunks;
    // whatever follows the run (text, the end chunk) holds nothing the pixels need and is not read.
    std::vector<Chunk> imageData;
    std::size_t position = 8;
    std::uint64_t compressedSize = 0;
    for (bool first = true;; first = false) {
        if (!imageData.empty() && (size - position < 8 || !isChunkType(bytes + position + 4, "IDAT"))) break;
        auto chunk = chunkAt(bytes, size, position);
        if (!chunk) return chunk.error();
        if (!first && isChunkType(chunk->type, "IHDR")) return failed("a second header chunk");
        if (isChunkType(chunk->type, "IEND")) return failed("the file ends before its image data");
        if (isChunkType(chunk->type, "IDAT")) {
            imageData.push_back(*chunk);
            compressedSize += chunk->length;
        }
        position += std::size_t(chunk->length) + 12;
    }

    // The rows are inflated into the end of the buffer that becomes the pixels, and laid out from
    // its start: row y of the pixels ends no later than the inflated row y + 1 begins, so that
    // no row is overwritten before it is read (the pixels' rows are at least as long as the
    // inflated ones, or the buffer has rows to spare at its end).
    //
    // The image data is inflated as one zlib stream: a single chunk as it lies in the file, or the
    // chunks (most writers cut the data into chunks of a few kilobytes) concatenated at the start
    // of the same buffer, before the inflated rows, where the pixels are laid out once the stream
    // has been inflated. The buffer has room for both; fresh memory is costly to touch for the
    // first time, and a buffer of its own for the stream would be as large again as the file.
    const bool joined = imageData.size() > 1;
    const std::uint64_t joinedSize = joined ? compressedSize : 0;
    const int rows = static_cast<int>(header.height);
    const std::uint64_t inflatedSize = header.inflatedSize();
    const std::uint64_t pixelRowBytes = std::uint64_t(header.width) * static_cast<std::uint64_t>(header.outputChannels());
    const std::uint64_t bufferRows = std::max<std::uint64_t>(
        header.height, (joinedSize + inflatedSize + pixelRowBytes - 1) / pixelRowBytes);
    if (bufferRows > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        return failed("the image data is too large");
    cv::Mat buffer = largePixelMat(static_cast<int>(bufferRows), static_cast<int>(header.width),
                                      CV_8UC(header.outputChannels()));
    std::uint8_t* const inflated = buffer.data + (bufferRows * pixelRowBytes - inflatedSize);
    const std::uint8_t* stream = imageData.front().data;
    if (joined) {
        std::size_t at = 0;
        for (const Chunk& chunk : imageData) {
            std::memcpy(buffer.data + at, chunk.data, chunk.length);
            at += chunk.length;
        }
        stream = buffer.data;
    }
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) return failed("no memory for the decompressor");
    std::size_t produced = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress(decompressor.get(), stream, static_cast<std::size_t>(compressedSize), inflated,
                                   static_cast<std::size_t>(inflatedSize), &produced);
    switch (result) {
        case LIBDEFLATE_SUCCESS:
            if (produced != inflatedSize) return failed("the image data ends before the last row");
            break;
        case LIBDEFLATE_INSUFFICIENT_SPACE:
            return failed("the image data holds more than the rows the header declares");
        default:
            return failed("the image data is damaged or cut short");
    }

    // Each row is unfiltered into a row of its own against the row above it, then laid out.
    const int bpp = header.storedChannels();
    const auto length = static_cast<std::size_t>(rowBytes);
    std::vector<std::uint8_t> current(length + rowPadding), above(length + rowPadding, 0);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* stored = inflated + std::size_t(y) * (length + 1);
        if (!unfilterRow(bpp, stored[0], stored + 1, current.data(), above.data(), length))
            return failed("unknown filter type " + std::to_string(int(stored[0])) + " on row " + std::to_string(y));
        layOutRow(current.data(), buffer.ptr<std::uint8_t>(y), header.width, header.colorType);
        current.swap(above);
    }
    releaseRowsAfter(buffer, rows);
    cv::Mat pixels = buffer.rowRange(0, rows);
    return pixels;
}

}  // namespace pngdirect
}  // namespace

int PNGDirectDecoder::Header::storedChannels() const {
    switch (colorType) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
    }
}

std::uint64_t PNGDirectDecoder::Header::inflatedSize() const {
    return std::uint64_t(height) * (1 + std::uint64_t(width) * static_cast<std::uint64_t>(storedChannels()));
}

pf::Result<PNGDirectDecoder::Header> PNGDirectDecoder::headerOfData(const std::uint8_t* bytes, std::size_t size) {
    return pngdirect::readHeader(bytes, size);
}

pf::Result<cv::Mat> PNGDirectDecoder::decode(const std::uint8_t* bytes, std::size_t size, std::uint64_t memoryBudget) {
    return pngdirect::decodeWhole(bytes, size, memoryBudget);
}

}  // namespace pf
