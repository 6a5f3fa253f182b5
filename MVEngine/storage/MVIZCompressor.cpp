/*
 * Stores an 8-bit gray or RGBA image losslessly, apart from alpha, as one file per shard, each a
 * small header followed by a bit stream of 32-bit words. A pixel is predicted from its left, upper
 * and upper-left neighbours, and its residuals are written with one shared bit count, itself
 * prefix-coded in the context of the previous pixel's count. Compression runs the shards through
 * the dispatcher into temporary files and renames them once all have succeeded. Decompression
 * reads the first shard's header, splits the caller's image by the stored shard count and decodes
 * each shard in place. Coder and decoder must keep the same prediction, code tables, starting
 * context and channel order, or the streams no longer match.
 */
#include "MVEngine/storage/MVIZCompressor.h"

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <mutex>
#include <string_view>

#include <unistd.h>
#include <cstdio>

#include "MVEngine/storage/MVMMInputFile.h"
#include "MVEngine/storage/MVMMOutputFile.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVError.h"
#include "MVKit/MVStringWithFormat.h"

namespace {

constexpr const char* HeaderTooSmallMessage = "File is smaller than ImageZero's header size";

// The prefix code: row = previous pixel's bit count, column = this pixel's bit count. Each row is
// a complete prefix code, so six bits of stream always determine one codeword.
constexpr std::array<std::array<std::string_view, 9>, 9> CodewordStrings = {{
    {"0", "110", "10", "11100", "11101", "111100", "111101", "111110", "111111"},
    {"110", "00", "01", "10", "1110", "111100", "111101", "111110", "111111"},
    {"1110", "00", "01", "10", "110", "111100", "111101", "111110", "111111"},
    {"111100", "1110", "00", "01", "10", "110", "111101", "111110", "111111"},
    {"111100", "111101", "110", "00", "01", "10", "1110", "111110", "111111"},
    {"111100", "111101", "1110", "00", "01", "10", "110", "111110", "111111"},
    {"111100", "111101", "111110", "1110", "00", "01", "10", "110", "111111"},
    {"111100", "111101", "111110", "111111", "110", "00", "01", "10", "1110"},
    {"111110", "111111", "11100", "11101", "11110", "110", "00", "01", "10"},
}};

// The code words in the forms the two directions need. `value` and `length` are indexed by
// previous × 16 + count, so 7 of every 16 slots stay unused; `decode` is indexed by previous × 64
// + the next six bits of the stream and gives the count, whose `length` then tells how many of
// those bits were really the codeword.
struct CodeTables {
    std::array<std::uint8_t, 9 * 16> value{};
    std::array<std::uint8_t, 9 * 16> length{};
    std::array<std::uint8_t, 9 * 64> decode{};
};

// Turns the strings into numbers during compilation. In row 0, count 1 is "110": value 6, length
// 3, and three free bits, so the windows 48 to 55 all decode to 1. Because each row is a complete
// code, the rows' windows fill all 64 entries with no overlap.
constexpr CodeTables makeCodeTables() {
    CodeTables t;
    for (int previous = 0; previous < 9; ++previous) {
        for (int count = 0; count < 9; ++count) {
            std::string_view word = CodewordStrings[previous][count];
            unsigned v = 0;
            for (char c : word) v = (v << 1) | (c == '1' ? 1u : 0u);
            t.value[previous * 16 + count] = static_cast<std::uint8_t>(v);
            t.length[previous * 16 + count] = static_cast<std::uint8_t>(word.size());
            // Every six-bit window that begins with this codeword.
            const unsigned free = 6 - static_cast<unsigned>(word.size());
            for (unsigned tail = 0; tail < (1u << free); ++tail)
                t.decode[previous * 64 + ((v << free) | tail)] = static_cast<std::uint8_t>(count);
        }
    }
    return t;
}

constexpr CodeTables Tables = makeCodeTables();

// The context for a shard's first pixel, which has no predecessor. Row 7 gives its shortest words
// to the counts 5, 6 and 7, which suits a first pixel predicted as 0. It is part of the format:
// another value would make stored files decode to different pixels.
constexpr unsigned FirstPreviousBitCount = 7;

// Folds a signed difference, taken modulo 256, into an unsigned number that is small when the
// difference is near zero: 0, -1, 1, -2 become 0, 1, 2, 3, and -128 becomes 255. Small numbers
// need few bits, which is what the shared bit count rewards.
inline std::uint8_t mapResidual(std::uint8_t difference) {
    const int s = static_cast<std::int8_t>(difference);
    return static_cast<std::uint8_t>(s >= 0 ? 2 * s : -2 * s - 1);
}

// The inverse of mapResidual: odd numbers are negative differences, even ones are not. 3 gives -(4
// >> 1) = -2, held as 254, which the byte arithmetic of the caller adds as -2.
inline std::uint8_t unmapResidual(unsigned mapped) {
    return static_cast<std::uint8_t>((mapped & 1) ? -static_cast<int>((mapped + 1) >> 1)
                                                  : static_cast<int>(mapped >> 1));
}

// Prediction of one channel from its coded neighbours; `up` and `upLeft` are row pointers of the
// row above (null on the shard's first row).
inline std::uint8_t predict(int x, const std::uint8_t* row, const std::uint8_t* up, int stride, int channel) {
    // The first column has no left neighbour and takes the pixel above; the shard's very first
    // pixel is predicted as 0. Nothing is read from another shard, so shards can be decoded
    // independently.
    if (x == 0) return up ? up[channel] : 0;
    const int left = row[(x - 1) * stride + channel];
    if (!up) return static_cast<std::uint8_t>(left);
    const int above = up[x * stride + channel];
    const int aboveLeft = up[(x - 1) * stride + channel];
    // Three quarters of left plus above, less half of the upper-left, rounded: 100, 104 and 100
    // give (612 - 200 + 2) >> 2 = 103. The result may leave 0 to 255 and is then wrapped by the
    // cast, not clamped. That loses nothing, since both directions wrap alike and the residuals
    // are also modulo 256.
    return static_cast<std::uint8_t>((3 * (left + above) - 2 * aboveLeft + 2) >> 2);
}

// Writes the bytes lowest first whatever the machine's byte order, so the files are portable.
// Within a word the stream runs from the highest bit down.
inline void storeWord(std::uint8_t* out, std::uint32_t word) {
    out[0] = static_cast<std::uint8_t>(word);
    out[1] = static_cast<std::uint8_t>(word >> 8);
    out[2] = static_cast<std::uint8_t>(word >> 16);
    out[3] = static_cast<std::uint8_t>(word >> 24);
}

inline std::uint32_t loadWord(const std::uint8_t* in) {
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

// Codes a shard of one (gray) or four (RGBA, alpha dropped) channels into words from `out`;
// returns the position after the last word.
template <int Channels>
std::uint8_t* codeShard(const cv::Mat& shard, std::uint8_t* out) {
    // `bits` gathers the stream at its low end, and the lowest `pending` bits are not yet written.
    // Anything above them is left over from earlier words and is cut off by the cast when a word
    // is stored. A gray shard that begins with the value 10 has residual 10, mapped 20 and count
    // 5: row 7 gives "00", then 10100 follows, 7 bits in all.
    std::uint64_t bits = 0;
    unsigned pending = 0;
    unsigned previous = FirstPreviousBitCount;
    for (int y = 0; y < shard.rows; ++y) {
        const std::uint8_t* row = shard.ptr<std::uint8_t>(y);
        const std::uint8_t* up = y > 0 ? shard.ptr<std::uint8_t>(y - 1) : nullptr;
        for (int x = 0; x < shard.cols; ++x) {
            const std::uint8_t* pixel = row + x * Channels;
            std::uint8_t mapped[3];
            unsigned count;
            if constexpr (Channels == 1) {
                mapped[0] = mapResidual(static_cast<std::uint8_t>(pixel[0] - predict(x, row, up, 1, 0)));
                count = static_cast<unsigned>(std::bit_width(static_cast<unsigned>(mapped[0])));
            } else {
                const std::uint8_t dR = static_cast<std::uint8_t>(pixel[0] - predict(x, row, up, 4, 0));
                const std::uint8_t dG = static_cast<std::uint8_t>(pixel[1] - predict(x, row, up, 4, 1));
                const std::uint8_t dB = static_cast<std::uint8_t>(pixel[2] - predict(x, row, up, 4, 2));
                // Green goes first and on its own; red and blue are coded as what their residuals
                // differ from green's. Where the channels change together these differences are
                // near zero. The decoder must take them in this same order.
                mapped[0] = mapResidual(dG);
                mapped[1] = mapResidual(static_cast<std::uint8_t>(dR - dG));
                mapped[2] = mapResidual(static_cast<std::uint8_t>(dB - dG));
                // One count serves all three numbers: the OR is as wide as the widest of them.
                // Mapped values 1, 4 and 2 give 7, so each is written with 3 bits.
                count = static_cast<unsigned>(std::bit_width(static_cast<unsigned>(mapped[0] | mapped[1] | mapped[2])));
            }
            const unsigned index = previous * 16 + count;
            bits = (bits << Tables.length[index]) | Tables.value[index];
            pending += Tables.length[index];
            // A count of 0 means the prediction was exact, and the codeword alone stands for the
            // pixel. Within a run of such pixels that is the single bit "0" of row 0.
            if (count) {
                for (int c = 0; c < (Channels == 1 ? 1 : 3); ++c) bits = (bits << count) | mapped[c];
                pending += count * (Channels == 1 ? 1 : 3);
            }
            // One word per pixel is enough: fewer than 32 bits were pending before it, and a pixel
            // adds at most 6 + 3 × 8 = 30, so at most 61 are held and fewer than 32 remain.
            if (pending >= 32) {
                pending -= 32;
                storeWord(out, static_cast<std::uint32_t>(bits >> pending));
                out += 4;
            }
            previous = count;
        }
    }
    // The last bits move to the top of a final word and zeros fill the rest, so the file ends on a
    // whole word. With nothing pending no word is added; the reader counts on this when it
    // compares the file's length with the bits used.
    if (pending) {
        storeWord(out, static_cast<std::uint32_t>(bits << (32 - pending)));
        out += 4;
    }
    return out;
}

// Decodes the words in [code, end) into the shard; answers the number of bits its pixels took.
template <int Channels>
std::uint64_t decodeShard(cv::Mat& shard, const std::uint8_t* code, const std::uint8_t* end) {
    // Bounds the reads below. The caller has already refused a length that is not a multiple of 4,
    // so the division drops nothing.
    const std::size_t words = static_cast<std::size_t>(end - code) / 4;
    std::uint64_t consumed = 0;
    std::size_t nextWord = 0;
    std::uint64_t bits = 0;  // the held bits, left-aligned below `held`
    unsigned held = 0;
    unsigned previous = FirstPreviousBitCount;
    // Takes the next `n` bits from the top of the held ones. Bits already used stay above `held`
    // and are masked away here.
    auto take = [&](unsigned n) {
        held -= n;
        return static_cast<unsigned>((bits >> held) & ((1u << n) - 1));
    };
    for (int y = 0; y < shard.rows; ++y) {
        std::uint8_t* row = shard.ptr<std::uint8_t>(y);
        const std::uint8_t* up = y > 0 ? shard.ptr<std::uint8_t>(y - 1) : nullptr;
        for (int x = 0; x < shard.cols; ++x) {
            // Refilling once per pixel suffices: afterwards at least 32 bits are held, and a pixel
            // takes at most 30. Holding at most 31 before the refill keeps the total within 63
            // bits. Past the end of the code zeros are supplied, so damaged input still ends the
            // loop after the last pixel without reading beyond the file, and the returned bit
            // count lets the caller refuse it.
            if (held <= 31) {
                const std::uint32_t word = nextWord < words ? loadWord(code + 4 * nextWord) : 0;
                ++nextWord;
                bits = (bits << 32) | word;
                held += 32;
            }
            // Six bits are looked at but only the codeword's own length is used up. After a start
            // in row 7, the stream 0010100 shows the window 001010, which begins with "00": count
            // 5, length 2, and the five bits 10100 are left for the residual.
            const unsigned window = static_cast<unsigned>((bits >> (held - 6)) & 63);
            const unsigned count = Tables.decode[previous * 64 + window];
            const unsigned length = Tables.length[previous * 16 + count];
            held -= length;
            consumed += length + count * (Channels == 1 ? 1 : 3);
            std::uint8_t* pixel = row + x * Channels;
            if constexpr (Channels == 1) {
                const std::uint8_t r = count ? unmapResidual(take(count)) : 0;
                pixel[0] = static_cast<std::uint8_t>(predict(x, row, up, 1, 0) + r);
            } else {
                std::uint8_t g = 0, r = 0, b = 0;
                if (count) {
                    // The three calls advance the same stream, so they must stay separate
                    // statements in the coder's order: green, red, blue.
                    g = unmapResidual(take(count));
                    r = unmapResidual(take(count));
                    b = unmapResidual(take(count));
                }
                const std::uint8_t predR = predict(x, row, up, 4, 0);
                const std::uint8_t predG = predict(x, row, up, 4, 1);
                const std::uint8_t predB = predict(x, row, up, 4, 2);
                pixel[1] = static_cast<std::uint8_t>(predG + g);
                // Red and blue were stored relative to green's residual, so `g` is added back
                // along with the prediction. The sums wrap modulo 256, as the coder's subtractions
                // did.
                pixel[0] = static_cast<std::uint8_t>(predR + g + r);
                pixel[2] = static_cast<std::uint8_t>(predB + g + b);
                // Alpha is not in the stream, so every decoded RGBA pixel comes out opaque,
                // whatever the image held before it was compressed.
                pixel[3] = 255;
            }
            previous = count;
        }
    }
    return consumed;
}

// Reports header fields that are invalid or do not fit the image being read. An empty path is
// given as null, so a header can be checked that belongs to no file.
pf::Error badHeader(const std::string& path, const std::string& message) {
    pf::Dictionary info;
    info.set(pf::Value(MVFilePathErrorKey), path.empty() ? pf::Value::null() : pf::Value(path));
    info.set(pf::Value(MVErrorDescriptionKey), pf::Value(message));
    return mv_errorWithCode(MVErrorCodeBadHeader, pf::Value(std::move(info)));
}

// Reports a file whose length is wrong, as opposed to one whose header fields are: too short for a
// header, not whole words, or not the number of words its pixels need.
pf::Error readFailed(const std::string& path, const std::string& message) {
    pf::Dictionary info;
    info.set(pf::Value(MVFilePathErrorKey), pf::Value(path));
    info.set(pf::Value(MVErrorDescriptionKey), pf::Value(message));
    return mv_errorWithCode(MVErrorCodeFileReadFailed, pf::Value(std::move(info)));
}

// Gathers the failures of shards that run side by side.
struct ShardFailures {
    // compressImage also takes this lock for its list of written files and its shard count, so one
    // mutex covers everything its shards share.
    std::mutex lock;
    std::vector<pf::Error> errors;
    void add(const pf::Error& error) {
        std::lock_guard<std::mutex> guard(lock);
        errors.push_back(error);
    }
};

}  // namespace

MVIZCompressor::MVIZCompressor() : dispatcher_(std::make_shared<MVMatParallelDispatcher>()) {}

// A request for 0 shards becomes 1, and one above the limit is cut to it: the header's builder
// takes the index and count as single bytes, and readers refuse a larger count.
MVIZCompressor::MVIZCompressor(std::size_t maxShardCount)
    : dispatcher_(
          std::make_shared<MVMatParallelDispatcher>(std::clamp<std::size_t>(maxShardCount, 1, MaximalShardCount))) {}

std::size_t MVIZCompressor::maxShardCount() const {
    return dispatcher_->maxShardCount();
}

// Only the type is checked, so an empty image of a supported type passes. It is a parameter
// assertion rather than a returned error: a wrong type is the caller's mistake.
void MVIZCompressor::verifyInputImage(const cv::Mat& image) {
    MVParameterAssert(image.type() == CV_8UC1 || image.type() == CV_8UC4, "Input image must be cv::Mat1b or cv::Mat4b");
}

// RGBA is stored as 3 channels because alpha is dropped. This is the number that stands in the
// header, so a file holds 1 or 3, never 4.
int MVIZCompressor::compressedChannelsForInputChannels(int channels) {
    return channels == 4 ? 3 : channels;
}

// Code bytes per input byte in the worst case, header not counted: the longest codeword (6 bits)
// and 8 bits for each coded channel. That is 14 / 8 = 1.75 for gray and 30 / 32 = 0.9375 for RGBA,
// so gray code can outgrow its input.
double MVIZCompressor::minimalCompressionRatioForImage(const cv::Mat& image) {
    const int coded = compressedChannelsForInputChannels(image.channels());
    return (8.0 * coded + 6.0) / (8.0 * static_cast<double>(image.elemSize()));
}

std::uint64_t MVIZCompressor::maximalSizeOfCompressedImageWithoutHeaderForImage(const cv::Mat& image) {
    verifyInputImage(image);
    // ratio × input bytes in whole numbers: (8·coded + 6) bits per pixel at most.
    const std::uint64_t pixels = static_cast<std::uint64_t>(image.rows) * static_cast<std::uint64_t>(image.cols);
    const std::uint64_t bitsPerPixel = 8u * compressedChannelsForInputChannels(image.channels()) + 6u;
    // Rounds up to whole bytes and then to whole words, because the coder stores nothing smaller.
    // One gray pixel needs up to 14 bits, hence 2 bytes, hence 4. codeShard does not check for
    // room, so this must remain a true upper bound if the code words ever change.
    return alignSize((pixels * bitsPerPixel + 7) / 8, 4);
}

std::uint64_t MVIZCompressor::maximalCompressedSizeForImage(const cv::Mat& image) {
    return maximalSizeOfCompressedImageWithoutHeaderForImage(image) + HeaderSize;
}

// Rounds up to a multiple of `alignment`, which must be above 0 but need not be a power of two: 13
// aligned to 4 gives 16.
std::uint64_t MVIZCompressor::alignSize(std::uint64_t size, std::uint64_t alignment) {
    return (size + alignment - 1) / alignment * alignment;
}

// The first shard has the archive's own path and the others add their index: "a", "a.1", "a.2".
// Reader and writer both get their names here, so changing the scheme would orphan existing
// shards.
std::string MVIZCompressor::shardPathForBasePath(const std::string& path, std::size_t shardIndex) {
    if (shardIndex == 0) return path;
    return path + "." + std::to_string(shardIndex);
}

// `channelCount` is the coded count, 1 or 3. The sizes are narrowed to 16 bits without a check;
// compressImage asserts beforehand that both sides of the image are below 65536.
MVIZCompressor::Header MVIZCompressor::headerForChannelCount(std::uint8_t channelCount, MVIZSize imageSize,
                                                             MVIZSize shardSize, std::uint8_t shardIndex,
                                                             std::uint8_t shardCount) {
    return Header{HeaderSignature,
                  HeaderVersion,
                  channelCount,
                  static_cast<std::uint16_t>(imageSize.width),
                  static_cast<std::uint16_t>(imageSize.height),
                  static_cast<std::uint16_t>(shardSize.width),
                  static_cast<std::uint16_t>(shardSize.height),
                  shardIndex,
                  shardCount};
}

// Reads nine 16-bit fields, low byte first, so the caller must have made sure that the header's
// bytes are there. Their order is that of writeHeader and of the struct's members; all three must
// change together.
MVIZCompressor::Header MVIZCompressor::readHeader(const std::uint8_t* bytes) {
    std::uint16_t f[9];
    for (int i = 0; i < 9; ++i) f[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return Header{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]};
}

void MVIZCompressor::writeHeader(const Header& header, std::uint8_t* bytes) {
    const std::uint16_t f[9] = {header.signature,   header.version,     header.channelCount,
                                header.imageWidth,  header.imageHeight, header.shardWidth,
                                header.shardHeight, header.shardIndex,  header.shardCount};
    for (int i = 0; i < 9; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(f[i]);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(f[i] >> 8);
    }
}

pf::Status MVIZCompressor::verifyHeader(const Header& header, const std::string& path) {
    // Signature and version come first because the other fields mean something only if these two
    // match.
    if (header.signature != HeaderSignature)
        return badHeader(path, MVStringWithFormat("Invalid header signature given: %hu", header.signature));
    if (header.version != HeaderVersion)
        return badHeader(path, MVStringWithFormat("Unsupported header version given: %hu", header.version));
    if (header.channelCount != 1 && header.channelCount != 3)
        return badHeader(path, MVStringWithFormat("Unsupported channel count given: %hu", header.channelCount));
    // This also refuses a shard count of 0, since no index is below it.
    if (header.shardIndex >= header.shardCount)
        return badHeader(path, MVStringWithFormat(
                                   "Given shard index %hu cannot be larger or equal to the total number of shards %hu",
                                   header.shardIndex, header.shardCount));
    // No writer makes more shards than the header's builder can hold; more can only be damage,
    // and would have the reader open that many files.
    if (header.shardCount > MaximalShardCount)
        return badHeader(path, MVStringWithFormat("Unsupported shard count given: %hu", header.shardCount));
    return {};
}

// Adds the check that the caller's image has the stored size. The image is not resized to fit, so
// it must be allocated with the right size before decompression.
pf::Status MVIZCompressor::verifyHeader(const Header& header, const std::string& path, MVIZSize imageSize) {
    if (auto status = verifyHeader(header, path); !status) return status;
    if (header.imageWidth != imageSize.width || header.imageHeight != imageSize.height)
        return badHeader(path,
                         MVStringWithFormat("Given image size must be equal to the compressed image's size. Got "
                                            "image with size (%d, %d), where the compressed image size is (%d, %d)",
                                            imageSize.width, imageSize.height, header.imageWidth, header.imageHeight));
    return {};
}

// Every shard repeats the whole image's size and shard count. Comparing them, with the channel
// count and the shard's own size, against what the reader expects catches a file from a
// differently sized or differently split image before its pixels are decoded.
pf::Status MVIZCompressor::verifyShardHeader(const Header& header, const std::string& path, MVIZSize imageSize,
                                             unsigned channelCount, MVIZSize shardSize, std::size_t shardCount) {
    if (auto status = verifyHeader(header, path, imageSize); !status) return status;
    if (header.channelCount != channelCount)
        return badHeader(path, MVStringWithFormat("Given channel count must be equal to the input shard channel count. "
                                                  "Got channel count of %u, where the shard channel count is %u",
                                                  channelCount, static_cast<unsigned>(header.channelCount)));
    if (header.shardWidth != shardSize.width || header.shardHeight != shardSize.height)
        return badHeader(path,
                         MVStringWithFormat("Given shard size must be equal to the compressed shard's size. Got "
                                            "image with size (%d, %d), where the compressed shard size is (%d, %d)",
                                            shardSize.width, shardSize.height, header.shardWidth, header.shardHeight));
    if (header.shardCount != shardCount)
        return badHeader(path, MVStringWithFormat("Given shard count %hu must be equal across all shards of the same "
                                                  "image (initial shard count of this image is %lu)",
                                                  header.shardCount, static_cast<unsigned long>(shardCount)));
    return {};
}

pf::Status MVIZCompressor::compressImage(const cv::Mat& image, const std::string& path) const {
    verifyInputImage(image);
    MVParameterAssert(image.rows < std::pow(2, 16) && image.cols < std::pow(2, 16),
                      "Input image width and height must be less than 65535, got: (%d, %d)", image.rows, image.cols);
    const MVIZSize imageSize{image.cols, image.rows};
    ShardFailures failures;
    // Every shard is written under a temporary name and flushed; only when all are complete do
    // they take their names, so that an interrupted write leaves the previous archive (or none),
    // never a mix, and never a file at its worst-case length.
    std::vector<std::shared_ptr<MVMMOutputFile>> written(MaximalShardCount);
    std::size_t shardCount = 0;
    // The block may run on several threads at once. The coding is done outside the lock, which is
    // held only to record the outcome; each shard has its own slot in `written`, so the order of
    // completion does not matter.
    dispatcher_->processMatAndWait(&image, [&](std::size_t index, std::size_t count, cv::Mat& shard) {
        auto file = compressShard(shard, shardPathForBasePath(path, index), imageSize, index, count);
        std::lock_guard<std::mutex> guard(failures.lock);
        shardCount = count;
        if (file)
            written[index] = std::move(file).value();
        else
            failures.errors.push_back(file.error());
    });
    if (!failures.errors.empty())
        return mv_errorWithCodePathUnderlyingErrors(MVErrorCodeFileWriteFailed, path, failures.errors);
    // The first shard, which names the others, comes last.
    for (std::size_t index = shardCount; index-- > 0;) {
        const std::string target = shardPathForBasePath(path, index);
        if (::rename(written[index]->path().c_str(), target.c_str()) != 0) {
            // The system error is captured before the calls to unlink below, which could replace
            // it.
            const pf::Error error =
                mv_errorWithCodePathUnderlyingError(MVErrorCodeFileWriteFailed, target, mv_errorWithSystemError());
            // Removes the temporary files that have not been renamed, the failed one included. If
            // renaming shard 1 of 4 fails, shards 3 and 2 are already in place, 0 and 1 are
            // removed here, and the file at `path` goes too. If the very first rename fails,
            // nothing was replaced and the previous archive stays.
            for (std::size_t left = 0; left <= index; ++left) ::unlink(written[left]->path().c_str());
            // Shards already renamed belong to the new image: the first one must not pair with them.
            if (index + 1 < shardCount) ::unlink(path.c_str());
            return mv_errorWithCodePathUnderlyingErrors(MVErrorCodeFileWriteFailed, path,
                                                        std::vector<pf::Error>{error});
        }
    }
    return {};
}

pf::Result<std::shared_ptr<MVMMOutputFile>> MVIZCompressor::compressShard(const cv::Mat& shard, const std::string& path,
                                                                          MVIZSize imageSize, std::size_t shardIndex,
                                                                          std::size_t shardCount) const {
    // The file is created at its worst-case length, so the coder can write straight into the
    // mapping without checking for room. The bound is that of this shard, not of the whole image.
    auto file = MVMMOutputFile::temporaryBesidePath(path, maximalCompressedSizeForImage(shard), 0644);
    if (!file) return file.error();
    MVMMOutputFile& output = **file;
    const auto channels = static_cast<std::uint8_t>(compressedChannelsForInputChannels(shard.channels()));
    writeHeader(headerForChannelCount(channels, imageSize, MVIZSize{shard.cols, shard.rows},
                                      static_cast<std::uint8_t>(shardIndex), static_cast<std::uint8_t>(shardCount)),
                output.data());
    // An empty shard is a file of the header alone.
    if (shard.total() == 0) {
        output.setFinalSize(HeaderSize);
        if (auto finished = output.finish(); !finished) return finished.error();
        return file;
    }
    std::uint8_t* code = output.data() + HeaderSize;
    std::uint8_t* end = nullptr;
    switch (shard.type()) {
        case CV_8UC4:
            end = codeShard<4>(shard, code);
            break;
        case CV_8UC1:
            end = codeShard<1>(shard, code);
            break;
        default:
            MVAssert(false, "Invalid shard type given: %d", shard.type());
    }
    // Cuts the worst-case length down to the header and the words really written. It has to come
    // before finish(), and the reader refuses a file with words left over.
    output.setFinalSize(static_cast<std::uint64_t>(end - output.data()));
    if (auto finished = output.finish(); !finished) return finished.error();
    return file;
}

// Fills an image the caller has already allocated with the stored size and the matching type.
// Shards decode directly into it and their lengths are checked only afterwards, so after an error
// the image may hold partly overwritten pixels.
pf::Status MVIZCompressor::decompressFromPath(const std::string& path, cv::Mat& image) const {
    verifyInputImage(image);
    auto mapped = MVMMInputFile::withPath(path);
    if (!mapped) return mapped.error();
    const MVMMInputFile& first = **mapped;
    if (first.size() < HeaderSize) return readFailed(path, HeaderTooSmallMessage);
    const Header header = readHeader(first.data());
    const MVIZSize imageSize{image.cols, image.rows};
    if (auto status = verifyHeader(header, path, imageSize); !status) return status;
    // Comes after the header check, so an empty image still needs a valid file that was stored
    // with the same size.
    if (image.total() == 0) return {};

    // The image must be cut as the writer cut it, so the split follows the stored shard count and
    // not this object's own limit. verifyShardHeader then compares each shard's size with the
    // stored one.
    auto dispatcher = MVMatParallelDispatcher::dispatcherWithStoredShardCount(header.shardCount);
    if (!dispatcher) return dispatcher.error();
    ShardFailures failures;
    // Shards are views: decoding writes the image's own rows.
    (*dispatcher)->processMatAndWait(&image, [&](std::size_t index, std::size_t count, cv::Mat& shard) {
        // The first shard is decoded from the mapping already opened for its header; the others
        // are opened by the block that decodes them. One failing shard does not stop the rest, and
        // all failures are gathered.
        auto status = index == 0 ? decompressFromFile(first, shard, imageSize, count)
                                 : decompressFromPath(shardPathForBasePath(path, index), shard, imageSize, count);
        if (!status) failures.add(status.error());
    });
    if (!failures.errors.empty())
        return mv_errorWithCodePathUnderlyingErrors(MVErrorCodeFileReadFailed, path, failures.errors);
    return {};
}

pf::Status MVIZCompressor::decompressFromPath(const std::string& path, cv::Mat& shard, MVIZSize imageSize,
                                              std::size_t shardCount) const {
    auto file = MVMMInputFile::withPath(path);
    if (!file) return file.error();
    return decompressFromFile(**file, shard, imageSize, shardCount);
}

pf::Status MVIZCompressor::decompressFromFile(const MVMMInputFile& file, cv::Mat& shard, MVIZSize imageSize,
                                              std::size_t shardCount) const {
    if (file.size() < HeaderSize) return readFailed(file.path(), HeaderTooSmallMessage);
    const Header header = readHeader(file.data());
    // The shard's type decides the expected count: an RGBA shard needs a file with 3 coded
    // channels, a gray one a file with 1. A gray file is therefore not widened into an RGBA image.
    const auto channels = static_cast<unsigned>(compressedChannelsForInputChannels(shard.channels()));
    if (auto status =
            verifyShardHeader(header, file.path(), imageSize, channels, MVIZSize{shard.cols, shard.rows}, shardCount);
        !status)
        return status;
    const std::uint8_t* code = file.data() + HeaderSize;
    const std::uint8_t* end = file.data() + file.size();
    if ((file.size() - HeaderSize) % 4 != 0)
        return readFailed(file.path(), "Compressed shard does not end on a whole word");
    std::uint64_t consumed = 0;
    switch (shard.type()) {
        case CV_8UC4:
            consumed = decodeShard<4>(shard, code, end);
            break;
        case CV_8UC1:
            consumed = decodeShard<1>(shard, code, end);
            break;
        default:
            MVAssert(false, "Invalid shard type given: %d", shard.type());
    }
    // The coder writes exactly the words its bits fill. Cut-off words would otherwise read as zero
    // bits and give made-up pixels; words beyond the code are what a write that never finished
    // leaves (a file still at its worst-case length), and a sign that the pixels are not these.
    const std::uint64_t words = static_cast<std::uint64_t>(end - code) / 4;
    // Whole words for the bits used, rounded up: 33 bits need 2 words. An empty shard uses 0 bits
    // and must have no words.
    const std::uint64_t needed = (consumed + 31) / 32;
    if (needed > words) return readFailed(file.path(), "Compressed shard is shorter than its pixels need");
    if (needed < words)
        return readFailed(file.path(), MVStringWithFormat("Compressed shard has %llu unused trailing words",
                                                          static_cast<unsigned long long>(words - needed)));
    return {};
}

// Works out the names from the first shard's header alone. The other files are not opened, so a
// path in the answer does not show that its file exists.
pf::Result<std::vector<std::string>> MVIZCompressor::shardsPathsOfCompressedImageFromPath(
    const std::string& path) const {
    auto mapped = MVMMInputFile::withPath(path);
    if (!mapped) return mapped.error();
    if ((*mapped)->size() < HeaderSize) return readFailed(path, HeaderTooSmallMessage);
    const Header header = readHeader((*mapped)->data());
    if (auto status = verifyHeader(header, path); !status) return status.error();
    // The other names are built by adding to the first shard's path, so starting from a later one
    // such as "a.1" would give names like "a.1.1".
    if (header.shardIndex != 0)
        return badHeader(path, MVStringWithFormat("Expecting shardIndex of 0, got: %d", header.shardIndex));
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < header.shardCount; ++i) paths.push_back(shardPathForBasePath(path, i));
    return paths;
}
