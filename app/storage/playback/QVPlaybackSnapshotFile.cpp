/*
 * Writes a texture's pixels to a file and reads them back with every part checked. The file is one
 * header block, holding a 64-byte header and zeros, followed by the pixel rows without gaps; it
 * ends exactly where the pixels do. Writing fills a partial file and renames it over the target,
 * while reading checks header, sizes and pixels in that order before returning anything. Both try
 * transfers that bypass the file cache and fall back to cached ones, which is why memory, offsets
 * and lengths are kept to whole blocks.
 */
#include "app/storage/playback/QVPlaybackSnapshotFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "MVEngine/gpu/MVTextureMetadata.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVError.h"
#include "MVKit/MVStringWithFormat.h"

namespace {

// Eight characters without a closing zero, so it is copied and compared by size and not as a
// string.
constexpr char kRawTextureMagic[8] = {'Q', 'V', 'S', 'N', 'A', 'P', 'P', 'X'};
constexpr std::uint32_t kRawTextureVersion = 1;
constexpr std::uint32_t kRawTextureAlphaFlag = 1;

// The header as it lies at the start of the file; the header checksum covers every byte before it.
struct RawTextureHeader {
    // The struct is copied to and from the file byte for byte, so changing the order or type of a
    // field changes the file format.
    char magic[8];
    std::uint32_t version;
    std::uint32_t pixelFormat;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t flags;
    // Written as zero and not looked at when reading, though the header checksum covers it.
    std::uint32_t reserved;
    // The pixels alone, without the header block or the rounding used for direct transfers.
    std::uint64_t payloadBytes;
    std::uint64_t payloadChecksum;
    std::uint64_t headerChecksum;
    // Lies behind the checksum and is therefore not covered by it.
    std::uint64_t padding;
};
static_assert(sizeof(RawTextureHeader) == 64);
// 8 bytes of magic, six 4-byte fields and two 8-byte fields make 48.
constexpr std::size_t kRawTextureCheckedHeaderBytes = offsetof(RawTextureHeader, headerChecksum);

// The path under the kit's key, and a description that names both the fault and the file.
pf::Error rawTextureFileError(MVErrorCode code, const std::string& path, const std::string& description) {
    pf::Dictionary info{{pf::Value(MVFilePathErrorKey), pf::Value(path)},
                        {pf::Value(MVErrorDescriptionKey), pf::Value(description)},
                        {pf::Value(pf::Error::DescriptionKey), pf::Value(description + ": " + path)}};
    return mv_errorWithCode(code, pf::Value(std::move(info)));
}

pf::Error rawTextureReadFailed(const std::string& path, const std::string& description) {
    return rawTextureFileError(MVErrorCodeFileReadFailed, path, description);
}

// The error number is passed in because the caller removes the partial file first, and that call
// may change errno.
pf::Error rawTextureWriteFailed(const std::string& path, int error) {
    return rawTextureFileError(MVErrorCodeFileWriteFailed, path,
                               std::string("The snapshot file could not be written: ") + std::strerror(error));
}

// Closes the descriptor it holds, whatever path leaves the scope.
class RawTextureDescriptor {
public:
    explicit RawTextureDescriptor(int fd) : fd_(fd) {}
    ~RawTextureDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawTextureDescriptor(const RawTextureDescriptor&) = delete;
    RawTextureDescriptor& operator=(const RawTextureDescriptor&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor to the caller, so the destructor will not close it a second time; the
    // writer uses this to see the result of close itself.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Used when reading switches from a direct descriptor to a cached one; the old one is closed
    // first.
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

bool writeAllRawTextureBytes(int fd, const std::uint8_t* bytes, std::size_t count, std::size_t offset) {
    while (count > 0) {
        const ssize_t written = ::pwrite(fd, bytes, count, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as a failure, otherwise the loop could run for ever.
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
        offset += static_cast<std::size_t>(written);
    }
    return true;
}

// The bytes read, fewer only at the end of the file; -1 on an error.
ssize_t readAllRawTextureBytes(int fd, std::uint8_t* bytes, std::size_t count, std::size_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        // The end of the file is no error here; callers compare the returned count with what they
        // need.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

constexpr std::size_t kRawTextureBlock = QVPlaybackSnapshotFile::headerBlockBytes;

std::size_t roundUpToRawTextureBlock(std::size_t bytes) {
    // For a block of B bytes, 0 stays 0, 1 and B both give B, and B + 1 gives 2B.
    return (bytes + kRawTextureBlock - 1) / kRawTextureBlock * kRawTextureBlock;
}

// A zeroed header block in aligned memory, as direct transfers need it.
std::shared_ptr<std::uint8_t> rawTextureHeaderBlock() {
    void* memory = std::aligned_alloc(kRawTextureBlock, kRawTextureBlock);
    if (!memory) throw std::bad_alloc();
    std::memset(memory, 0, kRawTextureBlock);
    return std::shared_ptr<std::uint8_t>(static_cast<std::uint8_t*>(memory), [](std::uint8_t* m) { std::free(m); });
}

// Each shift-and-xor and each multiplication by an odd number can be undone, so different inputs
// stay different; zero stays zero.
std::uint64_t rawTextureMix(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDull;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ull;
    value ^= value >> 33;
    return value;
}

}  // namespace

// Words are taken in the machine's own byte order, so the stored sums depend on it. Any change to
// this calculation makes existing files read as damaged.
std::uint64_t QVPlaybackSnapshotFile::checksum(const std::uint8_t* bytes, std::size_t count) {
    // Four independent lanes over 8-byte words keep up with memory; the lanes and the length are
    // mixed at the end, so that reordered, shifted or missing words change the sum.
    constexpr std::uint64_t prime = 0x9E3779B97F4A7C15ull;
    // Different starting values keep equal words in different lanes from giving equal lanes.
    std::uint64_t lanes[4] = {prime, prime ^ 0x1, prime ^ 0x2, prime ^ 0x3};
    std::size_t i = 0;
    // One round takes 32 bytes, a word for each lane. The 48 checked header bytes make one round
    // and leave 16 for the tail.
    for (; i + 32 <= count; i += 32) {
        for (int lane = 0; lane < 4; ++lane) {
            std::uint64_t word;
            // Copied rather than read through a cast pointer, since the bytes need not be aligned
            // for a 64-bit word.
            std::memcpy(&word, bytes + i + 8 * lane, 8);
            lanes[lane] = (lanes[lane] ^ word) * prime;
            lanes[lane] ^= lanes[lane] >> 29;
        }
    }
    std::uint64_t tail = 0;
    // Up to 31 bytes are left. The shift returns to 0 after eight of them, so the ninth is folded
    // onto the first.
    for (int shift = 0; i < count; ++i, shift = (shift + 8) % 64) tail ^= static_cast<std::uint64_t>(bytes[i]) << shift;
    std::uint64_t sum = rawTextureMix(count ^ tail);
    // Each lane is mixed into the result of the one before, which makes their order count.
    for (std::uint64_t lane : lanes) sum = rawTextureMix(sum ^ lane) * prime;
    return sum;
}

std::uint64_t QVPlaybackSnapshotFile::fileBytes(cv::Size size, MVGLPixelFormat pixelFormat) {
    // The sides are widened before multiplying, so the product is not limited to 32 bits. 100 by
    // 50 pixels of 4 bytes give the header block plus 20000.
    return headerBlockBytes + static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height) *
                                  pixelFormat.bytesPerPixel();
}

QVPlaybackSnapshotFile::Buffer QVPlaybackSnapshotFile::Buffer::withSize(cv::Size size, int type) {
    Buffer buffer;
    const std::size_t bytes = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) *
                              static_cast<std::size_t>(CV_ELEM_SIZE(type));
    // At least one block, even for an empty size, and always a multiple of the alignment, as
    // aligned_alloc expects. The spare room takes the rounded-up tail of a direct read.
    buffer.capacity = roundUpToRawTextureBlock(std::max<std::size_t>(bytes, 1));
    void* memory = std::aligned_alloc(kRawTextureBlock, buffer.capacity);
    if (!memory) throw std::bad_alloc();
    buffer.memory =
        std::shared_ptr<std::uint8_t>(static_cast<std::uint8_t*>(memory), [](std::uint8_t* m) { std::free(m); });
    // The matrix only borrows this memory and does not keep it alive; the buffer must be held as
    // long as the pixels are used.
    buffer.pixels = cv::Mat(size, type, buffer.memory.get());
    return buffer;
}

pf::Status QVPlaybackSnapshotFile::writeToPath(const std::string& path, const cv::Mat& pixels,
                                               MVGLPixelFormat pixelFormat, bool usingAlphaChannel,
                                               const Buffer* buffer) {
    MVParameterAssert(pixels.type() == pixelFormat.matType() && !pixels.empty(),
                      "Pixels of type %d do not have the matrix type of pixel format %s", pixels.type(),
                      MVGLPixelFormatName(pixelFormat).c_str());
    // A view into a wider matrix has gaps between its rows, and the file has none. The clone lies
    // in other memory than the buffer, so it is written through the cache.
    const cv::Mat packed = pixels.isContinuous() ? pixels : pixels.clone();
    const std::size_t payloadBytes = packed.total() * packed.elemSize();

    auto headerBlock = rawTextureHeaderBlock();
    // Value initialisation zeroes the reserved and padding fields too.
    RawTextureHeader header{};
    std::memcpy(header.magic, kRawTextureMagic, sizeof header.magic);
    header.version = kRawTextureVersion;
    header.pixelFormat = static_cast<std::uint32_t>(pixelFormat.value());
    header.width = static_cast<std::uint32_t>(packed.cols);
    header.height = static_cast<std::uint32_t>(packed.rows);
    header.flags = usingAlphaChannel ? kRawTextureAlphaFlag : 0;
    header.payloadBytes = payloadBytes;
    header.payloadChecksum = checksum(packed.data, payloadBytes);
    // Must come after all the fields above, because it covers them, the pixels' checksum included.
    header.headerChecksum = checksum(reinterpret_cast<const std::uint8_t*>(&header), kRawTextureCheckedHeaderBytes);
    std::memcpy(headerBlock.get(), &header, sizeof header);

    // Whole blocks from aligned memory go past the file cache; the tail beyond the pixels is cut
    // off again before the file is renamed.
    const bool direct = buffer && buffer->memory && packed.data == buffer->memory.get() &&
                        buffer->capacity >= roundUpToRawTextureBlock(payloadBytes);
    // Renaming replaces the target in one step, so a reader opening the path finds the former file
    // or the finished one, not a half-written one.
    const std::string partial = path + ".partial";
    // 0, or the error; a file system that refuses direct transfers (EINVAL) is written through
    // the cache instead.
    auto writeFile = [&](bool directly) -> int {
        // Truncating lets the second, cached attempt start from an empty file whatever the direct
        // one left behind.
        const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (directly ? O_DIRECT : 0);
        RawTextureDescriptor fd(::open(partial.c_str(), flags, 0644));
        if (fd.get() < 0) return errno;
        // With blocks of B bytes, a payload of B + 1 is written directly as 2B; the caller's
        // buffer was checked above to be that large.
        const std::size_t payloadWritten = directly ? roundUpToRawTextureBlock(payloadBytes) : payloadBytes;
        bool written = writeAllRawTextureBytes(fd.get(), headerBlock.get(), headerBlockBytes, 0) &&
                       writeAllRawTextureBytes(fd.get(), packed.data, payloadWritten, headerBlockBytes);
        // Reading demands the exact file size, so a file left at whole blocks would be refused.
        if (written && directly)
            written = ::ftruncate(fd.get(), static_cast<off_t>(headerBlockBytes + payloadBytes)) == 0;
        // Taken before close, which may change errno. EIO stands in for a missing error number,
        // since 0 would mean success.
        const int writeError = written ? 0 : (errno == 0 ? EIO : errno);
        // Closed by hand because a delayed write error may show up only here, and the file must
        // not be renamed then.
        const bool closed = ::close(fd.release()) == 0;
        if (writeError != 0) return writeError;
        return closed ? 0 : (errno == 0 ? EIO : errno);
    };
    int error = writeFile(direct);
    // Only this refusal is retried; other errors, such as a full disk, are final.
    if (direct && error == EINVAL) error = writeFile(false);
    if (error == 0 && ::rename(partial.c_str(), path.c_str()) != 0) error = errno == 0 ? EIO : errno;
    // On a failure the target has not been touched, and only the partial file is removed.
    if (error != 0) {
        ::unlink(partial.c_str());
        return rawTextureWriteFailed(path, error);
    }
    return {};
}

pf::Result<QVPlaybackSnapshotFile::Contents> QVPlaybackSnapshotFile::readFromPath(const std::string& path,
                                                                                  const Buffer* reuse) {
    RawTextureDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT));
    bool direct = fd.get() >= 0;
    // An open refused with direct transfers is repeated without them, and the error reported is
    // that of this second attempt.
    if (!direct) fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return rawTextureReadFailed(path, std::string("Cannot open the file: ") + std::strerror(errno));
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return rawTextureReadFailed(path, "Cannot read the file's size");

    auto headerBlock = rawTextureHeaderBlock();
    ssize_t headerRead = readAllRawTextureBytes(fd.get(), headerBlock.get(), headerBlockBytes, 0);
    if (headerRead < 0 && direct && errno == EINVAL) {
        // The file system refuses direct transfers: through the cache then.
        direct = false;
        fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0)
            return rawTextureReadFailed(path, std::string("Cannot open the file: ") + std::strerror(errno));
        headerRead = readAllRawTextureBytes(fd.get(), headerBlock.get(), headerBlockBytes, 0);
    }
    if (headerRead < 0) return rawTextureReadFailed(path, std::string("Cannot read the file: ") + std::strerror(errno));
    // Only the header itself is required here; a file that ends inside the rest of the block fails
    // the size check further down.
    if (headerRead < static_cast<ssize_t>(sizeof(RawTextureHeader)))
        return rawTextureReadFailed(path, "The file is shorter than a texture header");
    RawTextureHeader header{};
    std::memcpy(&header, headerBlock.get(), sizeof header);
    // Tested before the checksum, so that a file of another kind is not reported as a damaged
    // texture.
    if (std::memcmp(header.magic, kRawTextureMagic, sizeof header.magic) != 0)
        return rawTextureReadFailed(path, "The file holds no raw texture");
    if (checksum(reinterpret_cast<const std::uint8_t*>(&header), kRawTextureCheckedHeaderBytes) !=
        header.headerChecksum)
        return rawTextureReadFailed(path, "The texture header is damaged");
    // Comes after the checksum, so that a damaged version field is reported as damage and not as
    // an unknown version.
    if (header.version != kRawTextureVersion)
        return rawTextureReadFailed(path, MVStringWithFormat("Raw texture version %u is not known", header.version));
    // The number must be a known index before a pixel format is made from it, as the size
    // calculation relies on that format.
    if (header.pixelFormat >= MVGLPixelFormat::fields().size())
        return rawTextureReadFailed(path, MVStringWithFormat("Pixel format %u is not known", header.pixelFormat));
    const MVGLPixelFormat pixelFormat(header.pixelFormat);
    const auto maxSide = static_cast<std::uint32_t>(kMVTextureMetadataMaxSide);
    // Limits the sides before they are cast to int and multiplied.
    if (header.width == 0 || header.height == 0 || header.width > maxSide || header.height > maxSide)
        return rawTextureReadFailed(
            path, MVStringWithFormat("A texture of %ux%u pixels is not valid", header.width, header.height));
    const cv::Size size(static_cast<int>(header.width), static_cast<int>(header.height));
    const std::uint64_t expected = fileBytes(size, pixelFormat);
    // The header's payload and the real file length must both agree with the sides and format,
    // which catches a cut or extended file before pixel memory is allocated.
    if (header.payloadBytes != expected - headerBlockBytes || static_cast<std::uint64_t>(status.st_size) != expected)
        return rawTextureReadFailed(path, MVStringWithFormat("The file has %lld bytes where %llu were written",
                                                             static_cast<long long>(status.st_size),
                                                             static_cast<unsigned long long>(expected)));

    Contents contents;
    contents.pixelFormat = pixelFormat;
    contents.usingAlphaChannel = (header.flags & kRawTextureAlphaFlag) != 0;
    const int type = pixelFormat.matType();
    // Copying a buffer shares its memory. Pixels still in use from the reused one are overwritten,
    // even if a check below then fails.
    contents.buffer = reuse && reuse->fits(size, type) ? *reuse : Buffer::withSize(size, type);
    contents.pixels = contents.buffer.pixels;
    const std::size_t payloadBytes = static_cast<std::size_t>(header.payloadBytes);
    // Direct reads ask for whole blocks; the file ends where the pixels do.
    const std::size_t asked = direct ? roundUpToRawTextureBlock(payloadBytes) : payloadBytes;
    // A direct read may ask for more than the payload, but the file ends with the pixels, so the
    // count must equal the payload in both modes.
    if (readAllRawTextureBytes(fd.get(), contents.pixels.data, asked, headerBlockBytes) !=
        static_cast<ssize_t>(payloadBytes))
        return rawTextureReadFailed(path, "The file ends before its pixels do");
    // Only the payload is summed, as in writing; bytes of the buffer beyond it may hold anything.
    if (checksum(contents.pixels.data, payloadBytes) != header.payloadChecksum)
        return rawTextureReadFailed(path, "The texture's pixels are damaged");
    return contents;
}
