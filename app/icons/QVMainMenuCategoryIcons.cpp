/*
 * Builds the vector artwork of the main menu's category icons and publishes it as one drawing
 * module. Each table entry pairs an icon name with a list of shapes, and each shape carries its
 * own fill. Path coordinates lie between 0 and 1 with y growing downwards, and a later shape in a
 * list covers the earlier ones, so the order of shapes is part of the drawing. The module is made
 * on the first request from the names and the addresses of the artworks, so the table must outlive
 * it and stay unchanged.
 */
#include "app/icons/QVMainMenuCategoryIcons.h"

#include <string>
#include <utility>
#include <vector>

#include "app/icons/QVIconArtwork.h"
#include "app/icons/QVPaintCodeModule.h"

namespace {

using namespace QVIconShorthand;

// Fill colours, grouped by icon, with components from 0 to 1; a fourth component is the opacity.
// The numbers in the names are only labels and may skip (kCanvas has 1, 4, 6 and 7). One colour
// can fill several shapes: kArtistic3 fills both the rounded panel and the shape along its foot,
// so a change here recolours both.
const pf::Color kArtistic1 = rgba(0.435, 0.722, 0.867);
// Shades the half of the icon below the diagonal from (0.18, 0.18) to (0.82, 0.82). The triangle's
// corners are also points of the scalloped kArtistic1 outline, so the two paths have to be moved
// together.
const pf::Color kArtistic2 = rgba(0.243, 0.549, 0.702);
const pf::Color kArtistic3 = rgba(0.733, 0.91, 1);
const pf::Color kArtistic4 = rgba(0.153, 0.349, 0.451);
const pf::Color kArtistic5 = rgba(0.31, 0.671, 0.851);
// Fills the whole letter, whose path has a second closed part for the opening in the middle. That
// part runs the opposite way round to the outline, so the opening stays empty under both the
// even-odd and the nonzero fill rule. Reversing either part would fill it under nonzero.
const pf::Color kText1 = rgba(0.231, 0.784, 0.839);
// This shape comes after the letter and covers the right part of its opening as well as the
// stroke, so the visible opening is narrower than the triangle in the letter's path.
const pf::Color kText2 = rgba(0.192, 0.506, 0.541);
const pf::Color kText3 = rgba(0.678, 0.973, 1);
const pf::Color kCanvas1 = rgba(0.337, 0.467, 0.91);
// The darker tone for the two legs, among others. Each leg is listed twice with the same outline,
// first whole in kCanvas1, then in this colour clipped to kCanvasBand, so an edit to a leg's path
// must be made in both places.
const pf::Color kCanvas4 = rgba(0.22, 0.31, 0.62);
// Fills the board from y 0.22 to 0.62. The legs start at y 0.5 and come earlier in the list, so
// the board hides their upper ends.
const pf::Color kCanvas6 = rgba(0.749, 0.808, 1);
// The same red, green and blue as kCanvas1 at opacity 0.4, laid over half of the kCanvas6 board.
// Red there becomes 0.337 × 0.4 + 0.749 × 0.6, about 0.584, so the shade depends on both colours.
const pf::Color kCanvas7 = rgba(0.337, 0.467, 0.91, 0.4);
const pf::Color kImage1 = rgba(0.8, 0.867, 1);
// kImage3 at half opacity, laid over kImage1 along the left and bottom edges. Red there becomes
// (0.298 + 0.8) / 2 = 0.549, so the edge follows any change to kImage1.
const pf::Color kImage2 = rgba(0.298, 0.502, 0.902, 0.5);
const pf::Color kImage3 = rgba(0.298, 0.502, 0.902);
const pf::Color kImage7 = rgba(0.192, 0.322, 0.58);
// The first three filter colours fill three equal discs of radius 0.22, centred on (0.5, 0.39),
// (0.37, 0.62) and (0.63, 0.62).
const pf::Color kFilters1 = rgba(0.753, 0.863, 1);
const pf::Color kFilters2 = rgba(0.306, 0.439, 0.6);
const pf::Color kFilters3 = rgba(0.259, 0.541, 0.886);
// The next three colours fill the overlaps of two discs: 4 for the first and second, 5 for the
// second and third, 6 for the first and third. The overlaps are separate opaque paths, not the
// result of blending. Their tips are where the circles cross: (0.58815, 0.59157) is 0.22 from both
// (0.5, 0.39) and (0.37, 0.62). If a disc moves or changes size, these paths must be worked out
// again.
const pf::Color kFilters4 = rgba(0.239, 0.404, 0.608);
const pf::Color kFilters5 = rgba(0.227, 0.455, 0.729);
const pf::Color kFilters6 = rgba(0.204, 0.318, 0.459);
// Fills the area common to all three discs. It must come after the two-disc overlaps, since each
// of them contains it and would otherwise cover it.
const pf::Color kFilters7 = rgba(0.145, 0.247, 0.369);
// Each of the two crossed tools uses both colours, with kTools1 and kTools2 swapping ends between
// them.
const pf::Color kTools1 = rgba(0.235, 0.584, 0.867);
const pf::Color kTools2 = rgba(0.71, 0.875, 1);
const pf::Color kBrushes1 = rgba(0.235, 0.725, 0.871);
// Also shades the top of the handle. The shading's corners lie on the handle's edges, so it must
// be reshaped whenever the handle is.
const pf::Color kBrushes2 = rgba(0.231, 0.435, 0.502);
const pf::Color kBrushes5 = rgba(0.706, 0.914, 0.98);
const pf::Color kFinalize1 = rgba(0.576, 1, 0.984);
// Darkens the lower left half of the toothed kFinalize1 shape, turning its red into 0.169 × 0.4 +
// 0.576 × 0.6, about 0.413. The path repeats the left and bottom teeth of the full outline point
// by point and closes along the diagonal. If the teeth of one path change without the other, the
// shading no longer ends at the edge.
const pf::Color kFinalize2 = rgba(0.169, 0.42, 0.412, 0.4);
const pf::Color kFinalize4 = rgba(0.216, 0.651, 0.635);

// A closed rectangle used to clip the darker copies of the legs to y 0.66667 to 0.75. It is wider
// than both legs at that height (they span about x 0.28 to 0.73), so only its top and bottom edges
// cut them.
constexpr std::string_view kCanvasBand = "M 0.21667 0.66667 L 0.78333 0.66667 L 0.78333 0.75 L 0.21667 0.75 Z";

// The artwork of every icon, in the class's order.
const std::vector<NamedArtwork>& categoryArtworks() {
    // Built once, on the first call, and const from then on. The module keeps pointers to the
    // artworks inside these entries, which stay valid because the vector never grows or moves its
    // elements.
    static const std::vector<NamedArtwork> table = {
        {"MainMenuCategoryIconArtistic",
         {P("M 0.18 0.18 C 0.212 0.14 0.308 0.14 0.34 0.18 C 0.372 0.14 0.468 0.14 0.5 0.18 C 0.532 0.14 0.628 0.14 "
            "0.66 0.18 C 0.692 0.14 0.788 0.14 0.82 0.18 C 0.86 0.212 0.86 0.308 0.82 0.34 C 0.86 0.372 0.86 0.468 "
            "0.82 0.5 C 0.86 0.532 0.86 0.628 0.82 0.66 C 0.86 0.692 0.86 0.788 0.82 0.82 C 0.788 0.86 0.692 0.86 0.66 "
            "0.82 C 0.628 0.86 0.532 0.86 0.5 0.82 C 0.468 0.86 0.372 0.86 0.34 0.82 C 0.308 0.86 0.212 0.86 0.18 0.82 "
            "C 0.14 0.788 0.14 0.692 0.18 0.66 C 0.14 0.628 0.14 0.532 0.18 0.5 C 0.14 0.468 0.14 0.372 0.18 0.34 C "
            "0.14 0.308 0.14 0.212 0.18 0.18 Z")
              .filledWith(kArtistic1),
          P("M 0.18 0.18 L 0.18 0.82 L 0.82 0.82 Z").filledWith(kArtistic2),
          P("M 0.3 0.26 L 0.7 0.26 C 0.72 0.26 0.74 0.28 0.74 0.3 L 0.74 0.7 C 0.74 0.72 0.72 0.74 0.7 0.74 L 0.3 0.74 "
            "C 0.28 0.74 0.26 0.72 0.26 0.7 L 0.26 0.3 C 0.26 0.28 0.28 0.26 0.3 0.26 Z")
              .filledWith(kArtistic3),
          P("M 0.38 0.5 L 0.62 0.5 L 0.64 0.68 L 0.36 0.68 Z").filledWith(kArtistic4),
          P("M 0.5 0.33 C 0.57 0.33 0.6 0.39 0.6 0.46 C 0.6 0.52 0.56 0.56 0.54 0.57 L 0.54 0.64 L 0.46 0.64 L 0.46 "
            "0.57 C 0.44 0.56 0.4 0.52 0.4 0.46 C 0.4 0.39 0.43 0.33 0.5 0.33 Z")
              .filledWith(kArtistic5),
          P("M 0.36 0.66 C 0.35 0.5 0.34 0.3 0.5 0.3 C 0.66 0.3 0.65 0.5 0.64 0.66 L 0.6 0.66 C 0.61 0.5 0.61 0.38 0.5 "
            "0.38 C 0.39 0.38 0.39 0.5 0.4 0.66 Z")
              .filledWith(kArtistic4),
          P("M 0.28 0.74 C 0.3 0.66 0.38 0.63 0.5 0.63 C 0.62 0.63 0.7 0.66 0.72 0.74 Z").filledWith(kArtistic3)}},
        {"MainMenuCategoryIconText",
         {P("M 0.2 0.8 L 0.42 0.2 L 0.58 0.2 L 0.8 0.8 L 0.62 0.8 L 0.58 0.68 L 0.42 0.68 L 0.38 0.8 Z M 0.45 0.56 L "
            "0.55 0.56 L 0.5 0.4 Z")
              .filledWith(kText1),
          P("M 0.5 0.2 L 0.58 0.2 L 0.6 0.36 L 0.54 0.56 L 0.58 0.68 L 0.52 0.68 Z").filledWith(kText2),
          P("M 0.58 0.2 L 0.74 0.74 L 0.8 0.74 L 0.8 0.8 L 0.6 0.8 L 0.62 0.74 L 0.5 0.36 Z").filledWith(kText3)}},
        {"MainMenuCategoryIconCanvas",
         {R({0.45, 0}, {0.15, 0}, {0.55, 0}, {0.85, 0}).filledWith(kCanvas1),
          P("M 0.42 0.5 L 0.48 0.5 L 0.3 0.85 L 0.22 0.85 Z").filledWith(kCanvas1),
          P("M 0.52 0.5 L 0.58 0.5 L 0.785 0.85 L 0.7 0.85 Z").filledWith(kCanvas1),
          P("M 0.42 0.5 L 0.48 0.5 L 0.3 0.85 L 0.22 0.85 Z").filledWith(kCanvas4).clippedTo(1, kCanvasBand),
          P("M 0.52 0.5 L 0.58 0.5 L 0.785 0.85 L 0.7 0.85 Z").filledWith(kCanvas4).clippedTo(1, kCanvasBand),
          P("M 0.15 0.22 L 0.85 0.22 L 0.85 0.62 L 0.15 0.62 Z").filledWith(kCanvas6),
          P("M 0.15 0.22 L 0.85 0.62 L 0.15 0.62 L 0.15 0.22 Z").filledWith(kCanvas7),
          R({0.45333, -0.1}, {0.66667, 0}, {0.55333, -0.1}, {0.75, 0.5}).filledWith(kCanvas4)}},
        {"MainMenuCategoryIconImage",
         {P("M 0.16667 0.25 L 0.5 0.25 L 0.83333 0.25 L 0.83333 0.5 L 0.83333 0.75 L 0.5 0.75 L 0.16667 0.75 Z")
              .filledWith(kImage1),
          P("M 0.16667 0.25 L 0.21667 0.3 L 0.21667 0.7 L 0.78333 0.7 L 0.83333 0.75 L 0.16667 0.75 Z")
              .filledWith(kImage2),
          R({0.21667, 0}, {0.3, 0.5}, {0.78333, 0}, {0.7, 0.5}).filledWith(kImage3),
          P("M 0.25 0.7 L 0.42 0.4 L 0.5 0.54 L 0.56 0.7 Z").filledWith(kImage1),
          P("M 0.46 0.7 L 0.62 0.46 L 0.76 0.7 Z").filledWith(kImage1), P("O 0.66 0.38 0.05 0.05").filledWith(kImage1),
          P("M 0.42 0.4 L 0.36 0.7 L 0.25 0.7 Z").filledWith(kImage7)}},
        {"MainMenuCategoryIconFilters",
         {P("O 0.5 0.39 0.22 0.22").filledWith(kFilters1), P("O 0.37 0.62 0.22 0.22").filledWith(kFilters2),
          P("O 0.63 0.62 0.22 0.22").filledWith(kFilters3),
          P("M 0.58815 0.59157 C 0.57921 0.52294 0.5385 0.46253 0.47825 0.42848 C 0.41801 0.39442 0.34525 0.3907 "
            "0.28185 0.41843 C 0.29079 0.48706 0.3315 0.54747 0.39175 0.58152 C 0.45199 0.61558 0.52475 0.6193 0.58815 "
            "0.59157 Z")
              .filledWith(kFilters4),
          P("M 0.5 0.79748 C 0.55657 0.75605 0.59 0.69012 0.59 0.62 C 0.59 0.54988 0.55657 0.48395 0.5 0.44252 C "
            "0.44343 0.48395 0.41 0.54988 0.41 0.62 C 0.41 0.69012 0.44343 0.75605 0.5 0.79748 Z")
              .filledWith(kFilters5),
          P("M 0.71815 0.41843 C 0.65475 0.3907 0.58199 0.39442 0.52175 0.42848 C 0.4615 0.46253 0.42079 0.52294 "
            "0.41185 0.59157 C 0.47525 0.6193 0.54801 0.61558 0.60825 0.58152 C 0.6685 0.54747 0.70921 0.48706 0.71815 "
            "0.41843 Z")
              .filledWith(kFilters6),
          P("M 0.5 0.44252 C 0.54852 0.47806 0.58038 0.53192 0.58815 0.59157 C 0.53195 0.61614 0.46805 0.61614 0.41185 "
            "0.59157 C 0.41962 0.53192 0.45148 0.47806 0.5 0.44252 Z")
              .filledWith(kFilters7)}},
        {"MainMenuCategoryIconTools",
         {P("M 0.3 0.2 L 0.52 0.42 C 0.54 0.44 0.54 0.47 0.52 0.49 L 0.49 0.52 C 0.47 0.54 0.44 0.54 0.42 0.52 L 0.2 "
            "0.3 C 0.25 0.28 0.28 0.25 0.3 0.2 Z")
              .filledWith(kTools1),
          P("M 0.5 0.45 L 0.85 0.8 C 0.88 0.83 0.85 0.86 0.82 0.83 L 0.47 0.48 Z").filledWith(kTools2),
          P("M 0.78 0.117 C 0.81 0.12 0.84 0.15 0.88333 0.19 L 0.56 0.52 L 0.5 0.46 Z").filledWith(kTools2),
          P("M 0.5 0.5 L 0.56 0.56 L 0.32 0.8 C 0.28 0.84 0.25 0.852 0.22 0.83 C 0.21667 0.8 0.23 0.77 0.26 0.74 Z")
              .filledWith(kTools1)}},
        {"MainMenuCategoryIconBrushes",
         {P("M 0.42333 0.81667 C 0.43 0.85 0.45667 0.88333 0.49 0.88333 C 0.52333 0.88333 0.55 0.85 0.55667 0.81667 L "
            "0.54 0.46667 L 0.44 0.46667 L 0.42667 0.75667 L 0.42333 0.81667 Z")
              .filledWith(kBrushes1),
          P("M 0.54667 0.62 L 0.54 0.46667 L 0.44 0.46667 L 0.43667 0.53333 L 0.54667 0.62 Z").filledWith(kBrushes2),
          R({0.21667, 0}, {0.33333, 0.5}, {0.78333, 0}, {0.4, 0.5}).filledWith(kBrushes2),
          P("M 0.78333 0.43667 C 0.78333 0.45333 0.77 0.46667 0.75333 0.46667 L 0.24667 0.46667 C 0.23 0.46667 0.21667 "
            "0.45333 0.21667 0.43667 L 0.21667 0.38333 L 0.78333 0.38333 L 0.78333 0.43667 Z")
              .filledWith(kBrushes1),
          P("M 0.37333 0.15 L 0.35 0.24 L 0.31667 0.15 L 0.29667 0.15 L 0.27 0.31333 L 0.24333 0.15 L 0.21667 0.15 L "
            "0.21667 0.35 L 0.78333 0.35 L 0.78333 0.15 L 0.37333 0.15 Z")
              .filledWith(kBrushes5)}},
        {"MainMenuCategoryIconFinalize",
         {P("M 0.16667 0.16667 L 0.21429 0.19667 L 0.26191 0.16667 L 0.30953 0.19667 L 0.35714 0.16667 L 0.40476 "
            "0.19667 L 0.45238 0.16667 L 0.5 0.19667 L 0.54762 0.16667 L 0.59524 0.19667 L 0.64286 0.16667 L 0.69047 "
            "0.19667 L 0.73809 0.16667 L 0.78571 0.19667 L 0.83333 0.16667 L 0.80333 0.21429 L 0.83333 0.26191 L "
            "0.80333 0.30953 L 0.83333 0.35714 L 0.80333 0.40476 L 0.83333 0.45238 L 0.80333 0.5 L 0.83333 0.54762 L "
            "0.80333 0.59524 L 0.83333 0.64286 L 0.80333 0.69047 L 0.83333 0.73809 L 0.80333 0.78571 L 0.83333 0.83333 "
            "L 0.78571 0.80333 L 0.73809 0.83333 L 0.69047 0.80333 L 0.64286 0.83333 L 0.59524 0.80333 L 0.54762 "
            "0.83333 L 0.5 0.80333 L 0.45238 0.83333 L 0.40476 0.80333 L 0.35714 0.83333 L 0.30953 0.80333 L 0.26191 "
            "0.83333 L 0.21429 0.80333 L 0.16667 0.83333 L 0.19667 0.78571 L 0.16667 0.73809 L 0.19667 0.69047 L "
            "0.16667 0.64286 L 0.19667 0.59524 L 0.16667 0.54762 L 0.19667 0.5 L 0.16667 0.45238 L 0.19667 0.40476 L "
            "0.16667 0.35714 L 0.19667 0.30953 L 0.16667 0.26191 L 0.19667 0.21429 Z")
              .filledWith(kFinalize1),
          P("M 0.16667 0.16667 L 0.19667 0.21429 L 0.16667 0.26191 L 0.19667 0.30953 L 0.16667 0.35714 L 0.19667 "
            "0.40476 L 0.16667 0.45238 L 0.19667 0.5 L 0.16667 0.54762 L 0.19667 0.59524 L 0.16667 0.64286 L 0.19667 "
            "0.69047 L 0.16667 0.73809 L 0.19667 0.78571 L 0.16667 0.83333 L 0.21429 0.80333 L 0.26191 0.83333 L "
            "0.30953 0.80333 L 0.35714 0.83333 L 0.40476 0.80333 L 0.45238 0.83333 L 0.5 0.80333 L 0.54762 0.83333 L "
            "0.59524 0.80333 L 0.64286 0.83333 L 0.69047 0.80333 L 0.73809 0.83333 L 0.78571 0.80333 L 0.83333 0.83333 "
            "Z")
              .filledWith(kFinalize2),
          R({0.3, 0.5}, {0.3, 0.5}, {0.7, 0.5}, {0.7, 0.5}).filledWith(kFinalize1),
          R({0.3, 0.5}, {0.3, 0.5}, {0.46667, 0.5}, {0.7, 0.5}).filledWith(kFinalize4),
          R({0.5, 0.5}, {0.3, 0}, {0.7, 0.5}, {0.48333, 0.5}).filledWith(kFinalize4),
          R({0.5, 0.5}, {0.51667, 0.5}, {0.7, 0.5}, {0.7, 0}).filledWith(kFinalize4)}},
    };
    return table;
}

}  // namespace

const QVPaintCodeModule& QVMainMenuCategoryIcons::paintCodeModule() {
    // The initialiser runs once, even when several threads ask first at the same time. It builds
    // the artwork table before the module is finished, so at exit the module is destroyed before
    // the table it points into.
    static const QVPaintCodeModule module = [] {
        std::vector<std::pair<std::string, const QVIconArtwork*>> icons;
        // The loop variable must stay a reference: the address of a copy's artwork would dangle
        // after each pass.
        for (const NamedArtwork& entry : categoryArtworks()) icons.emplace_back(entry.name, &entry.artwork);
        // The module can't be copied, so it has to be returned as an unnamed temporary that is
        // built directly in the static. The Frame signature makes "MainMenuCategoryIconText"
        // answer to "drawMainMenuCategoryIconTextWithFrame:".
        return QVPaintCodeModule("QVMainMenuCategoryIcons", QVPaintCodeModule::Signature::Frame, std::move(icons));
    }();
    return module;
}
