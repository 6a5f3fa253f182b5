#include "platform/graphics/ColorProfile.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "platform/foundation/LogSink.h"

namespace pf {

// The helpers have a namespace of their own: the platform's sources compile merged into larger units.
namespace {
namespace colorprofile {

// lcms2 reports damaged profiles to a process-wide handler that prints; a damaged profile is
// answered here by its outcome instead.
void silenceLittleCMS() {
    static std::once_flag once;
    std::call_once(once, [] { cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {}); });
}

struct ProfileHandle {
    cmsHPROFILE handle = nullptr;
    explicit ProfileHandle(cmsHPROFILE h) : handle(h) {}
    ~ProfileHandle() {
        if (handle) cmsCloseProfile(handle);
    }
    ProfileHandle(const ProfileHandle&) = delete;
    ProfileHandle& operator=(const ProfileHandle&) = delete;
};

Data savedProfile(cmsHPROFILE profile) {
    ProfileHandle closed(profile);
    Data bytes;
    cmsUInt32Number size = 0;
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
    }
    return bytes;
}

// Gray in the sRGB tone curve, the gray counterpart of the working space.
cmsHPROFILE createGraySRGBProfile() {
    const cmsFloat64Number parameters[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
    if (!curve) return nullptr;
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return profile;
}

// Whether every pixel's red, green and blue are equal: gray that a decoder widened to RGBA to
// keep its alpha.
bool isGrayWithAlpha(const cv::Mat& rgba) {
    for (int y = 0; y < rgba.rows; ++y) {
        const cv::Vec4b* row = rgba.ptr<cv::Vec4b>(y);
        for (int x = 0; x < rgba.cols; ++x)
            if (row[x][0] != row[x][1] || row[x][0] != row[x][2]) return false;
    }
    return true;
}

// What a profile turns into once: an RGB transform to sRGB, or for a gray profile the table of
// its 256 levels in the working space's gray (converted in floating point and without lcms2's
// 8-bit shortcuts, which are several levels off on gray).
// An RGB profile of tone curves and primaries (a matrix-shaper, as cameras and phones embed):
// what lcms2 computes for it, in tables made once from lcms2's own evaluation of its curves and
// colorants. Each sample's level becomes linear light (16 bits), the primaries' matrix takes it to
// sRGB's linear light, and a table of 65536 entries encodes that in sRGB's curve. lcms2's 8-bit
// transform does the same several times slower.
struct MatrixShaper {
    std::array<std::array<float, 256>, 3> linear{};  // 0 ... 65535
    float matrix[3][3] = {};
    std::vector<std::uint8_t> encoded;  // 65536 linear steps to sRGB levels
};

// An RGB profile of lookup tables: its colours in sRGB's linear light, unclipped, sampled once on
// a grid of the file's levels (lcms2 in floating point), interpolated between the grid's points,
// and clipped and encoded only then. lcms2's own 8-bit and 16-bit transforms sample the clipped
// result instead, which near the edge of sRGB's gamut is a dozen levels off.
struct TableSampling {
    static constexpr int steps = 33;
    std::vector<float> grid;  // steps³ points of three channels, red slowest
    std::array<int, 256> cell{};
    std::array<float, 256> weight{};
    std::vector<std::uint8_t> encoded;  // as MatrixShaper::encoded
};

struct Conversion {
    Data profile;
    cmsColorSpaceSignature space = cmsSigRgbData;
    cmsHTRANSFORM transform = nullptr;
    std::optional<MatrixShaper> matrixShaper;
    std::optional<TableSampling> tables;
    std::array<std::uint8_t, 256> grayLevels{};
    std::string unreadable;  // why the profile is not used, when it is not
    Conversion() = default;
    ~Conversion() {
        if (transform) cmsDeleteTransform(transform);
    }
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;
};

std::string describedSpace(cmsColorSpaceSignature space) {
    switch (space) {
        case cmsSigCmykData:
            return "CMYK";
        case cmsSigLabData:
            return "Lab";
        case cmsSigXYZData:
            return "XYZ";
        default:
            return "an unknown";
    }
}

// sRGB's tone curve as a table: 65536 steps of linear light to its levels.
std::vector<std::uint8_t> encodingTable(cmsHPROFILE sRGB) {
    const auto* encoding = static_cast<const cmsToneCurve*>(cmsReadTag(sRGB, cmsSigRedTRCTag));
    cmsToneCurve* inverse = encoding ? cmsReverseToneCurve(encoding) : nullptr;
    if (!inverse) return {};
    std::vector<std::uint8_t> table(65536);
    for (int step = 0; step < 65536; ++step)
        table[step] = cv::saturate_cast<std::uint8_t>(cmsEvalToneCurveFloat(inverse, static_cast<float>(step) / 65535) * 255);
    cmsFreeToneCurve(inverse);
    return table;
}

// The colorants (the primaries' XYZ in the connection space) of a matrix-shaper profile.
bool colorants(cmsHPROFILE profile, double out[3][3]) {
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[c]));
        if (!xyz) return false;
        out[0][c] = xyz->X;
        out[1][c] = xyz->Y;
        out[2][c] = xyz->Z;
    }
    return true;
}

bool inverted(const double m[3][3], double out[3][3]) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (!(std::abs(det) > 1e-12)) return false;
    out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return true;
}

// The tables of a matrix-shaper RGB profile converted to sRGB; none for a profile whose colours
// come from lookup tables (lcms2 then converts it), or whose curves or colorants cannot be read.
std::optional<MatrixShaper> matrixShaperOf(cmsHPROFILE source, cmsHPROFILE sRGB) {
    // Tables for the perceptual intent take precedence over the matrix in lcms2 too.
    if (!cmsIsMatrixShaper(source) || cmsIsTag(source, cmsSigAToB0Tag) || cmsIsTag(source, cmsSigDToB0Tag) ||
        !cmsIsMatrixShaper(sRGB))
        return std::nullopt;
    double sourceColorants[3][3], targetColorants[3][3], toTarget[3][3];
    if (!colorants(source, sourceColorants) || !colorants(sRGB, targetColorants) ||
        !inverted(targetColorants, toTarget))
        return std::nullopt;
    MatrixShaper shaper;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += toTarget[r][k] * sourceColorants[k][c];
            shaper.matrix[r][c] = static_cast<float>(sum);
        }
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(source, curves[c]));
        if (!curve) return std::nullopt;
        for (int level = 0; level < 256; ++level) {
            const float linear = cmsEvalToneCurveFloat(curve, static_cast<float>(level) / 255);
            shaper.linear[c][level] = std::clamp(linear, 0.0f, 1.0f) * 65535.0f;
        }
    }
    shaper.encoded = encodingTable(sRGB);
    if (shaper.encoded.empty()) return std::nullopt;
    return shaper;
}

// The tables of an RGB profile of lookup tables converted to sRGB; none when lcms2 cannot convert
// it to the connection space.
std::optional<TableSampling> tableSamplingOf(cmsHPROFILE source, cmsHPROFILE sRGB) {
    double targetColorants[3][3], toTarget[3][3];
    if (!cmsIsMatrixShaper(sRGB) || !colorants(sRGB, targetColorants) || !inverted(targetColorants, toTarget))
        return std::nullopt;
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHTRANSFORM toXYZ = xyz ? cmsCreateTransform(source, TYPE_RGB_FLT, xyz, TYPE_XYZ_FLT, INTENT_PERCEPTUAL,
                                                   cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE)
                              : nullptr;
    if (xyz) cmsCloseProfile(xyz);
    if (!toXYZ) return std::nullopt;
    TableSampling sampling;
    constexpr int n = TableSampling::steps;
    std::vector<float> points(static_cast<std::size_t>(n) * n * n * 3), converted(points.size());
    for (int r = 0, i = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b, i += 3) {
                points[i] = static_cast<float>(r) / (n - 1);
                points[i + 1] = static_cast<float>(g) / (n - 1);
                points[i + 2] = static_cast<float>(b) / (n - 1);
            }
    cmsDoTransform(toXYZ, points.data(), converted.data(), static_cast<cmsUInt32Number>(n * n * n));
    cmsDeleteTransform(toXYZ);
    sampling.grid.resize(converted.size());
    for (std::size_t i = 0; i < converted.size(); i += 3)
        for (int c = 0; c < 3; ++c)
            sampling.grid[i + c] = static_cast<float>((toTarget[c][0] * converted[i] + toTarget[c][1] * converted[i + 1] +
                                                       toTarget[c][2] * converted[i + 2]) *
                                                      65535);
    for (int level = 0; level < 256; ++level) {
        const float at = static_cast<float>(level) * (n - 1) / 255;
        sampling.cell[level] = std::min(static_cast<int>(at), n - 2);
        sampling.weight[level] = at - static_cast<float>(sampling.cell[level]);
    }
    sampling.encoded = encodingTable(sRGB);
    if (sampling.encoded.empty()) return std::nullopt;
    return sampling;
}

std::shared_ptr<Conversion> makeConversion(const std::uint8_t* bytes, std::size_t size) {
    auto conversion = std::make_shared<Conversion>();
    conversion->profile.assign(bytes, bytes + size);
    ProfileHandle source(cmsOpenProfileFromMem(bytes, static_cast<cmsUInt32Number>(size)));
    if (!source.handle) {
        conversion->unreadable = "the profile is damaged";
        return conversion;
    }
    const cmsProfileClassSignature profileClass = cmsGetDeviceClass(source.handle);
    if (profileClass == cmsSigLinkClass || profileClass == cmsSigAbstractClass || profileClass == cmsSigNamedColorClass) {
        conversion->unreadable = "the profile is of a class that does not describe a photo's colours";
        return conversion;
    }
    conversion->space = cmsGetColorSpace(source.handle);
    if (conversion->space == cmsSigGrayData) {
        ProfileHandle target(createGraySRGBProfile());
        cmsHTRANSFORM transform =
            target.handle ? cmsCreateTransform(source.handle, TYPE_GRAY_FLT, target.handle, TYPE_GRAY_FLT,
                                               INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE)
                          : nullptr;
        if (!transform) {
            conversion->unreadable = "the gray profile cannot be converted";
            return conversion;
        }
        float levels[256], converted[256];
        for (int i = 0; i < 256; ++i) levels[i] = static_cast<float>(i) / 255;
        cmsDoTransform(transform, levels, converted, 256);
        cmsDeleteTransform(transform);
        for (int i = 0; i < 256; ++i) conversion->grayLevels[i] = cv::saturate_cast<std::uint8_t>(double(converted[i]) * 255);
        return conversion;
    }
    if (conversion->space != cmsSigRgbData) {
        conversion->unreadable = "the profile is of " + describedSpace(conversion->space) + " colour space";
        return conversion;
    }
    ProfileHandle target(cmsCreate_sRGBProfile());
    if (target.handle && (conversion->matrixShaper = matrixShaperOf(source.handle, target.handle))) return conversion;
    if (target.handle && (conversion->tables = tableSamplingOf(source.handle, target.handle))) return conversion;
    // Without lcms2's one-pixel cache, one transform serves several threads at once.
    conversion->transform = target.handle ? cmsCreateTransform(source.handle, TYPE_RGBA_8, target.handle, TYPE_RGBA_8,
                                                               INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOCACHE)
                                          : nullptr;
    if (!conversion->transform) conversion->unreadable = "the profile is damaged: it cannot be converted to sRGB";
    return conversion;
}

// The conversions of the last few profiles seen, the most recent first.
class ConversionCache {
public:
    std::shared_ptr<Conversion> conversionOf(const std::uint8_t* bytes, std::size_t size) {
        {
            std::lock_guard lock(mutex_);
            for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                const Data& profile = (*it)->profile;
                if (profile.size() == size && std::memcmp(profile.data(), bytes, size) == 0) {
                    auto found = *it;
                    entries_.splice(entries_.begin(), entries_, it);
                    return found;
                }
            }
        }
        // Made outside the lock: two threads meeting a new profile at once may both make it.
        auto made = makeConversion(bytes, size);
        std::lock_guard lock(mutex_);
        entries_.push_front(made);
        if (entries_.size() > capacity) entries_.pop_back();
        return made;
    }

private:
    static constexpr std::size_t capacity = 8;
    std::mutex mutex_;
    std::list<std::shared_ptr<Conversion>> entries_;
};

ConversionCache& conversionCache() {
    static ConversionCache* cache = new ConversionCache;  // used by decoding threads until the end
    return *cache;
}

void convertGrayLevels(cv::Mat& pixels, const std::array<std::uint8_t, 256>& table, int colourChannels, int stride) {
    for (int y = 0; y < pixels.rows; ++y) {
        std::uint8_t* row = pixels.ptr<std::uint8_t>(y);
        for (int x = 0; x < pixels.cols; ++x)
            for (int c = 0; c < colourChannels; ++c) row[x * stride + c] = table[row[x * stride + c]];
    }
}

// Below this many pixels a conversion runs on the calling thread alone.
constexpr int pixelsPerBand = 1 << 18;

// A run of RGBA pixels through the matrix-shaper's tables, alpha kept. Runs of a fixed length
// are looked up, multiplied and looked up again a stage at a time, which the compiler turns into
// vector code: a sixth of the time of a pixel at a time.
template <int Length>
void convertRun(std::uint8_t* __restrict pixels, const MatrixShaper& shaper) {
    float red[Length], green[Length], blue[Length];
    int steps[3][Length];
    for (int i = 0; i < Length; ++i) {
        red[i] = shaper.linear[0][pixels[4 * i]];
        green[i] = shaper.linear[1][pixels[4 * i + 1]];
        blue[i] = shaper.linear[2][pixels[4 * i + 2]];
    }
    for (int c = 0; c < 3; ++c) {
        const float mr = shaper.matrix[c][0], mg = shaper.matrix[c][1], mb = shaper.matrix[c][2];
        for (int i = 0; i < Length; ++i) {
            const float v = mr * red[i] + mg * green[i] + mb * blue[i] + 0.5f;
            steps[c][i] = static_cast<int>(std::min(std::max(v, 0.0f), 65535.0f));
        }
    }
    const std::uint8_t* encoded = shaper.encoded.data();
    for (int i = 0; i < Length; ++i) {
        pixels[4 * i] = encoded[steps[0][i]];
        pixels[4 * i + 1] = encoded[steps[1][i]];
        pixels[4 * i + 2] = encoded[steps[2][i]];
    }
}

// One row of RGBA through the matrix-shaper's tables, alpha kept.
void convertRow(std::uint8_t* row, int width, const MatrixShaper& shaper) {
    constexpr int run = 64;
    int x = 0;
    for (; x + run <= width; x += run) convertRun<run>(row + 4 * x, shaper);
    for (; x < width; ++x) convertRun<1>(row + 4 * x, shaper);
}

// One row of RGBA through a profile's sampled grid, alpha kept.
void convertRow(std::uint8_t* row, int width, const TableSampling& sampling) {
    constexpr int n = TableSampling::steps;
    const float* grid = sampling.grid.data();
    const std::uint8_t* encoded = sampling.encoded.data();
    for (int x = 0; x < width; ++x) {
        std::uint8_t* p = row + 4 * x;
        const int r = sampling.cell[p[0]], g = sampling.cell[p[1]], b = sampling.cell[p[2]];
        const float fr = sampling.weight[p[0]], fg = sampling.weight[p[1]], fb = sampling.weight[p[2]];
        const float* c000 = grid + ((r * n + g) * n + b) * 3;
        const float* c001 = c000 + 3;
        const float* c010 = c000 + n * 3;
        const float* c011 = c010 + 3;
        const float* c100 = c000 + n * n * 3;
        const float* c101 = c100 + 3;
        const float* c110 = c100 + n * 3;
        const float* c111 = c110 + 3;
        for (int c = 0; c < 3; ++c) {
            const float x00 = c000[c] + (c001[c] - c000[c]) * fb, x01 = c010[c] + (c011[c] - c010[c]) * fb;
            const float x10 = c100[c] + (c101[c] - c100[c]) * fb, x11 = c110[c] + (c111[c] - c110[c]) * fb;
            const float y0 = x00 + (x01 - x00) * fg, y1 = x10 + (x11 - x10) * fg;
            const float v = y0 + (y1 - y0) * fr + 0.5f;
            p[c] = encoded[v <= 0 ? 0 : v >= 65535 ? 65535 : static_cast<int>(v)];
        }
    }
}

void convertRGBA(cv::Mat& pixels, const Conversion& conversion) {
    const int rowsPerBand = std::max(1, pixelsPerBand / std::max(1, pixels.cols));
    const int bands = (pixels.rows + rowsPerBand - 1) / rowsPerBand;
    auto convertBands = [&](const cv::Range& range) {
        for (int band = range.start; band < range.end; ++band) {
            const int top = band * rowsPerBand, bottom = std::min(pixels.rows, top + rowsPerBand);
            for (int y = top; y < bottom; ++y) {
                std::uint8_t* row = pixels.ptr<std::uint8_t>(y);
                if (conversion.matrixShaper)
                    convertRow(row, pixels.cols, *conversion.matrixShaper);
                else if (conversion.tables)
                    convertRow(row, pixels.cols, *conversion.tables);
                else
                    cmsDoTransform(conversion.transform, row, row, static_cast<cmsUInt32Number>(pixels.cols));
            }
        }
    };
    if (bands <= 1)
        convertBands(cv::Range(0, bands));
    else
        cv::parallel_for_(cv::Range(0, bands), convertBands);
}

}  // namespace colorprofile
}  // namespace

const Data& ColorProfile::sRGBProfileData() {
    static const Data data = [] {
        colorprofile::silenceLittleCMS();
        return colorprofile::savedProfile(cmsCreate_sRGBProfile());
    }();
    return data;
}

const Data& ColorProfile::adobeRGBProfileData() {
    static const Data data = [] {
        colorprofile::silenceLittleCMS();
        const cmsCIExyY white{0.3127, 0.3290, 1};
        const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
        cmsToneCurve* curve = cmsBuildGamma(nullptr, 563.0 / 256.0);
        if (!curve) return Data();
        cmsToneCurve* curves[3] = {curve, curve, curve};
        cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
        cmsFreeToneCurve(curve);
        return colorprofile::savedProfile(profile);
    }();
    return data;
}

ColorProfile::Outcome ColorProfile::convertToWorkingSpace(cv::Mat& pixels, const std::uint8_t* profile,
                                                          std::size_t size) {
    Outcome outcome;
    if (!profile || size == 0 || pixels.empty()) return outcome;
    // Our own exports: already in the working space.
    const Data& own = sRGBProfileData();
    if (size == own.size() && std::memcmp(profile, own.data(), size) == 0) return outcome;
    if (size < 128) {
        outcome.kind = Outcome::Unreadable;
        outcome.reason = "the profile is cut short";
        return outcome;
    }
    colorprofile::silenceLittleCMS();
    const auto conversion = colorprofile::conversionCache().conversionOf(profile, size);
    if (!conversion->unreadable.empty()) {
        outcome.kind = Outcome::Unreadable;
        outcome.reason = conversion->unreadable;
        return outcome;
    }
    if (conversion->space == cmsSigGrayData) {
        if (pixels.type() == CV_8UC1) {
            colorprofile::convertGrayLevels(pixels, conversion->grayLevels, 1, 1);
        } else if (pixels.type() == CV_8UC4 && colorprofile::isGrayWithAlpha(pixels)) {
            colorprofile::convertGrayLevels(pixels, conversion->grayLevels, 3, 4);
        } else {
            outcome.kind = Outcome::Unreadable;
            outcome.reason = "a gray profile does not describe a colour photo";
            return outcome;
        }
        outcome.kind = Outcome::Converted;
        return outcome;
    }
    if (pixels.type() != CV_8UC4) {
        outcome.kind = Outcome::Unreadable;
        outcome.reason = "a colour profile does not describe a gray photo";
        return outcome;
    }
    colorprofile::convertRGBA(pixels, *conversion);
    outcome.kind = Outcome::Converted;
    return outcome;
}

void ColorProfile::logOutcomeOfPhoto(const Outcome& outcome, const std::string& photoName) {
    if (outcome.kind != Outcome::Unreadable) return;
    static std::mutex mutex;
    static auto* logged = new std::unordered_set<std::string>;  // used by decoding threads until the end
    {
        std::lock_guard lock(mutex);
        if (!logged->insert(photoName).second) return;
    }
    log(LogLevel::Warning, "“" + photoName + "” is shown as sRGB: its colour profile cannot be used (" +
                               outcome.reason + ")");
}

}  // namespace pf
