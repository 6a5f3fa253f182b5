#pragma once

// The independent references for laid-out text: HarfBuzz's command-line shaper and viewer
// (hb-shape, hb-view from libharfbuzz-bin) run on a font file, and GNU FriBidi's command line
// (libfribidi-bin) for the visual order of a paragraph. Each answers nothing (an empty optional
// or matrix) when its tool is missing, so that the caller can skip or fail through
// QV_SKIP_WITHOUT_REFERENCE_TOOL.

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

namespace qvtest {

inline std::string quotedForShell(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A command's standard output, or nothing when it fails.
inline std::optional<std::string> outputOfCommand(const std::string& command) {
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return output;
}

// One glyph as hb-shape answers it, in font units, in visual order.
struct ReferenceGlyph {
    unsigned glyph;
    unsigned cluster;  // byte index in the shaped text
    double dx, dy, ax;
};

inline std::optional<std::vector<ReferenceGlyph>> hbShapeGlyphs(const std::string& fontFile, const std::string& text,
                                                                 bool ligatures = true, int faceIndex = 0) {
    auto output = outputOfCommand("hb-shape --output-format=json --no-glyph-names --face-index=" +
                                  std::to_string(faceIndex) +
                                  std::string(ligatures ? "" : " --features=-liga,-clig") + " " +
                                  quotedForShell(fontFile) + " " + quotedForShell(text));
    if (!output) return std::nullopt;
    auto json = pf::Json::parse(*output);
    if (!json || !json->asArray()) return std::nullopt;
    std::vector<ReferenceGlyph> glyphs;
    for (const pf::Value& g : *json->asArray())
        glyphs.push_back({static_cast<unsigned>(g["g"].doubleValue()), static_cast<unsigned>(g["cl"].doubleValue()),
                          g["dx"].doubleValue(), g["dy"].doubleValue(), g["ax"].doubleValue()});
    return glyphs;
}

// hb-view's rendering of the text in the face at the size (Cairo filling FreeType's outlines),
// as an 8-bit coverage mask, with a margin around the font's ascent and descent (hb-view cuts
// marks stacked beyond them unless a margin leaves room).
inline cv::Mat hbViewCoverage(const std::string& fontFile, double pointSize, const std::string& text,
                              const std::filesystem::path& folder, bool ligatures = true, int faceIndex = 0,
                              int margin = 0) {
    const auto png = folder / "hb-view.png";
    const std::string command = "hb-view --face-index=" + std::to_string(faceIndex) +
                                " --font-size=" + std::to_string(pointSize) +
                                " --margin=" + std::to_string(margin) +
                                " --background=#00000000 --foreground=#000000ff" +
                                std::string(ligatures ? "" : " --features=-liga,-clig") + " -o " +
                                quotedForShell(png.string()) + " " + quotedForShell(fontFile) + " " +
                                quotedForShell(text) + " >/dev/null";
    if (!outputOfCommand(command)) return {};
    cv::Mat bgra = cv::imread(png.string(), cv::IMREAD_UNCHANGED);
    if (bgra.empty() || bgra.channels() != 4) return {};
    cv::Mat alpha;
    cv::extractChannel(bgra, alpha, 3);
    return alpha;
}

// FriBidi's visual order of one paragraph: for each visual position, the index of the character
// (code point) shown there, with the paragraph's direction taken from its first strong
// character.
inline std::optional<std::vector<int>> fribidiVisualToLogical(const std::string& paragraph,
                                                              const std::filesystem::path& folder) {
    const auto input = folder / "fribidi.txt";
    std::ofstream(input) << paragraph << "\n";
    auto output = outputOfCommand("fribidi --nopad --nobreak --novisual --vtol " + quotedForShell(input.string()));
    if (!output) return std::nullopt;
    std::istringstream words(*output);
    std::vector<int> order;
    for (int i; words >> i;) order.push_back(i);
    return order;
}

// The share of the ink of either mask that both have, each thresholded at half coverage.
inline double inkOverlap(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat inkA, inkB;
    cv::threshold(a, inkA, 127, 255, cv::THRESH_BINARY);
    cv::threshold(b, inkB, 127, 255, cv::THRESH_BINARY);
    const double either = cv::countNonZero(inkA | inkB);
    return either > 0 ? cv::countNonZero(inkA & inkB) / either : 0;
}

// For line art (the emoji face draws hairlines a few pixels wide, where a pixel of rounding at each
// edge weighs more than in letters): the share of each mask's ink that lies within one pixel of
// the other's, the smaller of the two. A glyph missing, mirrored or out of place still fails it.
inline double inkWithinOnePixel(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat inkA, inkB, nearA, nearB;
    cv::threshold(a, inkA, 127, 255, cv::THRESH_BINARY);
    cv::threshold(b, inkB, 127, 255, cv::THRESH_BINARY);
    cv::dilate(inkA, nearA, cv::Mat::ones(3, 3, CV_8U));
    cv::dilate(inkB, nearB, cv::Mat::ones(3, 3, CV_8U));
    const double countA = cv::countNonZero(inkA), countB = cv::countNonZero(inkB);
    if (countA == 0 || countB == 0) return 0;
    return std::min(cv::countNonZero(inkA & nearB) / countA, cv::countNonZero(inkB & nearA) / countB);
}

// The second of two drawings of one text placed anywhere, moved onto the first by the centres of
// their ink (to a fraction of a pixel, bilinearly), so that neither where each was drawn nor the
// sub-pixel phase of a hairline decides a comparison. Empty when either has no ink.
inline cv::Mat centredOnto(const cv::Mat& a, const cv::Mat& b) {
    // Centres of the ink itself (half coverage and more): faint fringes do not pull them.
    cv::Mat inkA, inkB;
    cv::threshold(a, inkA, 127, 255, cv::THRESH_BINARY);
    cv::threshold(b, inkB, 127, 255, cv::THRESH_BINARY);
    const cv::Moments ma = cv::moments(inkA, true), mb = cv::moments(inkB, true);
    if (ma.m00 <= 0 || mb.m00 <= 0) return {};
    const double dx = ma.m10 / ma.m00 - mb.m10 / mb.m00, dy = ma.m01 / ma.m00 - mb.m01 / mb.m00;
    const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
    cv::Mat moved;
    cv::warpAffine(b, moved, shift, a.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    return moved;
}

// inkOverlap of two drawings of one text placed anywhere (see centredOnto).
inline double inkOverlapOfCentredDrawings(const cv::Mat& a, const cv::Mat& b) {
    const cv::Mat moved = centredOnto(a, b);
    return moved.empty() ? 0 : inkOverlap(a, moved);
}

// inkWithinOnePixel of two drawings of line art placed anywhere (see centredOnto).
inline double inkWithinOnePixelOfCentredDrawings(const cv::Mat& a, const cv::Mat& b) {
    const cv::Mat moved = centredOnto(a, b);
    return moved.empty() ? 0 : inkWithinOnePixel(a, moved);
}

}  // namespace qvtest
