#pragma once

// Photos with colour profiles for the colour tests, and the independent conversion of a photo
// file to sRGB that they are checked against: ImageMagick decodes the file without converting it,
// lcms2's own converter (tificc, of liblcms2-utils) converts that to sRGB from its embedded
// profile.

#include <jpeglib.h>
#include <lcms2.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace qvtest {

inline void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> bytesOfFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The bytes of an RGB profile made with lcms2 from its primaries, white and tone curve (a gamma,
// or the sRGB curve for 0), with `padding` bytes of a private tag that make it as large as
// profiles with big tables are.
inline std::vector<std::uint8_t> rgbProfile(cmsCIExyY white, cmsCIExyYTRIPLE primaries, double gamma,
                                            std::size_t padding = 0) {
    const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = gamma > 0 ? cmsBuildGamma(nullptr, gamma) : cmsBuildParametricToneCurve(nullptr, 4, srgb);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    if (padding > 0) {
        std::vector<std::uint8_t> filler(padding, 0x5A);
        cmsWriteRawTag(profile, static_cast<cmsTagSignature>(0x71767061), filler.data(),
                       static_cast<cmsUInt32Number>(filler.size()));
    }
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// Display P3, as phone cameras embed it: the P3 primaries, D65 white and the sRGB tone curve.
inline std::vector<std::uint8_t> displayP3Profile(std::size_t padding = 0) {
    return rgbProfile({0.3127, 0.3290, 1}, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, 0, padding);
}

// ProPhoto (ROMM) RGB: its primaries, D50 white, gamma 1.8.
inline std::vector<std::uint8_t> proPhotoProfile() {
    return rgbProfile({0.3457, 0.3585, 1}, {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}}, 1.8);
}

// A JPEG of RGB samples (as OpenCV lays them out: BGR) at full quality without chroma
// subsampling, with `profile` in its APP2 markers (libjpeg splits a large one over several).
inline void writeJPEGWithProfile(const std::filesystem::path& path, const cv::Mat& bgr,
                                 const std::vector<std::uint8_t>& profile) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(bgr.cols);
    info.image_height = static_cast<JDIMENSION>(bgr.rows);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    if (!profile.empty()) jpeg_write_icc_profile(&info, profile.data(), static_cast<unsigned>(profile.size()));
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(bgr.ptr<std::uint8_t>(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    writeBytes(path, std::vector<std::uint8_t>(buffer, buffer + size));
    std::free(buffer);
}

inline bool runQuietly(const std::string& command) {
    return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
}

inline std::string quotedForShell(const std::filesystem::path& path) {
    std::string out = "'";
    for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Whether ImageMagick and tificc are there to make the references.
inline bool haveColourReferenceTools() {
    return runQuietly("command -v tificc") && runQuietly("convert -version");
}

// The photo file in sRGB as the reference tools make it (BGR or grey, as OpenCV reads it; empty
// when a tool fails): decoded by ImageMagick as stored, then converted by tificc from its
// embedded profile, or with `tificcOptions` (say "-n -i<profile>": the profile given instead).
// tificc runs without precalculated tables: lcms2's 8-bit tables are a dozen levels off in the
// dark of a linear grey.
inline cv::Mat referenceInSRGB(const std::filesystem::path& file, const std::filesystem::path& work,
                               const std::string& tificcOptions = {}) {
    const auto stored = work / (file.filename().string() + ".stored.tif");
    const auto converted = work / (file.filename().string() + ".srgb.tif");
    if (!runQuietly("convert -define jpeg:dct-method=islow " + quotedForShell(file) + " -compress none " +
                    quotedForShell(stored)) ||
        !runQuietly("tificc -c0 " + tificcOptions + " " + quotedForShell(stored) + " " + quotedForShell(converted)))
        return {};
    return cv::imread(converted.string(), cv::IMREAD_UNCHANGED);
}

// The file's samples as stored, decoded by ImageMagick without any conversion.
inline cv::Mat storedSamples(const std::filesystem::path& file, const std::filesystem::path& work) {
    const auto stored = work / (file.filename().string() + ".stored.tif");
    if (!std::filesystem::exists(stored) &&
        !runQuietly("convert -define jpeg:dct-method=islow " + quotedForShell(file) + " -compress none " +
                    quotedForShell(stored)))
        return {};
    return cv::imread(stored.string(), cv::IMREAD_UNCHANGED);
}

}  // namespace qvtest
