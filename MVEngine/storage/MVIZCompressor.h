#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "MVKit/MVMatParallelDispatcher.h"
#include "platform/foundation/Result.h"

class MVMMInputFile;
class MVMMOutputFile;

// Width and height of an image or a shard, as the codec passes them.
struct MVIZSize {
    int width = 0;
    int height = 0;
};

// Lossless coding of 8-bit gray (CV_8UC1) and RGBA (CV_8UC4) images into sharded IZ files. The
// image is cut into the kit's strips of rows (MVMatParallelDispatcher) that are coded
// independently and in parallel, one file per strip: the first at the archive path, strip i at the
// path with ".i" appended. Each file is an 18-byte header and a stream of little-endian 32-bit
// words: per pixel a prefix codeword giving the bit width of its mapped prediction residuals, then
// the residuals at that width. Alpha is not stored and decodes as 255.
class MVIZCompressor {
public:
    static constexpr std::size_t HeaderSize = 18;
    static constexpr std::uint16_t HeaderSignature = 0x5A49;  // "IZ"
    static constexpr std::uint16_t HeaderVersion = 1;
    // Shard index and count are 8-bit values where the header is built.
    static constexpr std::size_t MaximalShardCount = MVMatParallelDispatcher::MaximalShardCount;

    struct Header {
        std::uint16_t signature, version, channelCount, imageWidth, imageHeight, shardWidth, shardHeight, shardIndex,
            shardCount;
    };

    // Shards are coded with at most `maxShardCount` bands (the processor count by default; at
    // most MaximalShardCount). Decoding takes the count from the archive.
    MVIZCompressor();
    explicit MVIZCompressor(std::size_t maxShardCount);

    std::size_t maxShardCount() const;

    // A parameter assertion unless the image is CV_8UC1 or CV_8UC4.
    static void verifyInputImage(const cv::Mat& image);
    static int compressedChannelsForInputChannels(int channels);
    // Coded bits per input bit in the worst case: 1.75 for gray, 0.9375 for RGBA.
    static double minimalCompressionRatioForImage(const cv::Mat& image);
    static std::uint64_t maximalSizeOfCompressedImageWithoutHeaderForImage(const cv::Mat& image);
    static std::uint64_t maximalCompressedSizeForImage(const cv::Mat& image);
    static std::uint64_t alignSize(std::uint64_t size, std::uint64_t alignment);

    static std::string shardPathForBasePath(const std::string& path, std::size_t shardIndex);
    static Header headerForChannelCount(std::uint8_t channelCount, MVIZSize imageSize, MVIZSize shardSize,
                                        std::uint8_t shardIndex, std::uint8_t shardCount);

    // Writes every shard file, each first under a temporary name, and names them only when all are
    // complete. Failures of single shards are gathered into MVErrorCodeFileWriteFailed with the
    // path and "UnderlyingErrors"; an archive already at the path is then left as it was (or, if
    // naming the shards failed half-way, removed, so that it cannot be read as a mix).
    // Images of 65536 or more rows or columns fail an assertion before anything is written.
    pf::Status compressImage(const cv::Mat& image, const std::string& path) const;
    // Decodes into `image`, which must have the archived size and channel layout (a view into
    // texture memory is fine: rows may be padded). Header mismatches of the first shard are
    // MVErrorCodeBadHeader; failures of single shards, a truncated one or one with unused
    // trailing words included, are gathered
    // into MVErrorCodeFileReadFailed. The shards that decoded are in the image either way.
    pf::Status decompressFromPath(const std::string& path, cv::Mat& image) const;
    // The paths of all shard files of an archive, read from its first header.
    pf::Result<std::vector<std::string>> shardsPathsOfCompressedImageFromPath(const std::string& path) const;

    // The header checks: signature, version, channels and index against count; then the image
    // size; then the shard's channels, size and count.
    static pf::Status verifyHeader(const Header& header, const std::string& path);
    static pf::Status verifyHeader(const Header& header, const std::string& path, MVIZSize imageSize);
    static pf::Status verifyShardHeader(const Header& header, const std::string& path, MVIZSize imageSize,
                                        unsigned channelCount, MVIZSize shardSize, std::size_t shardCount);

    // Header of a mapped file of at least HeaderSize bytes.
    static Header readHeader(const std::uint8_t* bytes);
    static void writeHeader(const Header& header, std::uint8_t* bytes);

private:
    // The shard coded into a finished temporary file beside `path`.
    pf::Result<std::shared_ptr<MVMMOutputFile>> compressShard(const cv::Mat& shard, const std::string& path,
                                                              MVIZSize imageSize, std::size_t shardIndex,
                                                              std::size_t shardCount) const;
    pf::Status decompressFromPath(const std::string& path, cv::Mat& shard, MVIZSize imageSize,
                                  std::size_t shardCount) const;
    pf::Status decompressFromFile(const MVMMInputFile& file, cv::Mat& shard, MVIZSize imageSize,
                                  std::size_t shardCount) const;

    // Cuts and runs the shards when compressing; decompressing takes the archive's shard count.
    std::shared_ptr<MVMatParallelDispatcher> dispatcher_;
};
