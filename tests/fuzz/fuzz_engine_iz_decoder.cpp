// IZ archives are read back from disk, where they may have been cut short or damaged: decoding any
// shard files must end in success or an error, never a crash, a hang or a huge allocation.
//
// Input: one byte choosing the number of shard files (1 to 4), two bytes each for the decoded
// image's width and height (kept small), one byte for gray or RGBA, then the bytes of the shard
// files, split evenly.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "MVEngine/storage/MVIZCompressor.h"

namespace {

const std::string& archivePath() {
    static const std::string path = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "fuzz-iz-XXXXXX").string();
        if (!::mkdtemp(folder.data())) std::abort();
        return folder + "/archive.iz";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    const std::size_t files = 1 + data[0] % 4;
    const int width = (data[1] | data[2] << 8) % 257;
    const int height = (data[3] | data[4] << 8) % 257;
    const int type = data[5] & 1 ? CV_8UC4 : CV_8UC1;
    data += 6;
    size -= 6;

    const std::string& path = archivePath();
    const std::size_t part = size / files;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string shard = MVIZCompressor::shardPathForBasePath(path, i);
        std::filesystem::remove(shard);
        if (i >= files) continue;
        const std::size_t length = i + 1 == files ? size - part * i : part;
        std::ofstream(shard, std::ios::binary).write(reinterpret_cast<const char*>(data + part * i), length);
    }

    cv::Mat image(height, width, type, cv::Scalar::all(0));
    MVIZCompressor compressor;
    auto status = compressor.decompressFromPath(path, image);
    (void)status;
    auto shards = compressor.shardsPathsOfCompressedImageFromPath(path);
    if (shards && (shards->empty() || shards->size() > MVIZCompressor::MaximalShardCount)) std::abort();
    return 0;
}
