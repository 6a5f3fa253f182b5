/*
 * Gives the storage tests their input and their outside checks: a repeatable synthetic picture,
 * whole-file binary reads and writes, metadata as exiftool sees it, and a pixel comparison. The
 * readers and the comparison report trouble as plain values: an unreadable file as no bytes,
 * unusable tool output as an empty object, mismatched pictures as a huge difference.
 */
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <string>

#include "platform/foundation/Value.h"

namespace storagetest {

// A photo-like picture: smooth colour gradients with a little noise and a few sharp edges.
inline cv::Mat photo(int rows, int cols, int type = CV_8UC4, int seed = 1) {
    cv::Mat image(rows, cols, type);
    cv::RNG rng(seed);
    const int channels = image.channels();
    for (int y = 0; y < rows; ++y) {
        // Pixels are written as bytes, so the type must have 8-bit depth.
        std::uint8_t* row = image.ptr<std::uint8_t>(y);
        for (int x = 0; x < cols; ++x)
            for (int c = 0; c < channels; ++c) {
                // For c = 1 at x = 50, y = 50 in a 100 by 100 picture: (255 + 100) / 2 = 177.
                const int base =
                    c == 3 ? 255 : (x * (c + 1) * 255 / std::max(cols, 1) + y * 200 / std::max(rows, 1)) / 2;
                const int edge = (c != 3 && (x / 16 + y / 16) % 5 == 0) ? 60 : 0;
                // The third channel's gradient alone passes 255 towards the right, where a plain
                // cast would wrap. The noise is -2 to 2, as uniform excludes its upper bound.
                row[x * channels + c] =
                    cv::saturate_cast<std::uint8_t>(base + edge + (c == 3 ? 0 : rng.uniform(-2, 3)));
            }
    }
    return image;
}

inline void writeFile(const std::filesystem::path& path, const pf::Data& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

inline pf::Data readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Standard output of a shell command.
inline std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// What exiftool reads from a file, numbers as numbers (-n), grouped by family-1 group (-G1).
inline nlohmann::json exiftool(const std::filesystem::path& path) {
    auto parsed = nlohmann::json::parse(run("exiftool -j -n -G1 '" + path.string() + "' 2>/dev/null"), nullptr, false);
    if (parsed.is_array() && !parsed.empty()) return parsed[0];
    return nlohmann::json::object();
}

inline double maxDifference(const cv::Mat& a, const cv::Mat& b) {
    // cv::norm would throw on such a pair; 1e9 fails a tolerance check instead, since 8-bit values
    // differ by 255 at most.
    if (a.size() != b.size() || a.type() != b.type()) return 1e9;
    return cv::norm(a, b, cv::NORM_INF);
}

}  // namespace storagetest
