// Every icon of the four drawing classes, as the feature models, the main menu and the tutorials
// catalog name them, drawn through a loader at the sizes and scales the screens use.

#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "app/icons/QVFeatureIcons.h"
#include "app/icons/QVMainMenuCategoryIcons.h"
#include "app/icons/QVMainMenuToolIcons.h"
#include "app/icons/QVTutorialsDifficultyIcons.h"
#include "tests/app/icons/IconTestSupport.h"

namespace {

using qvtest::inkCount;

// The names the feature models, the main-menu model and the catalog ask for, in each class's order.
const std::vector<std::string> kFeatureIconNames = {
    "FeatureIconBorder",     "FeatureIconLightLeaks", "FeatureIconVignette",   "FeatureIconBasic",
    "FeatureIconFilm",       "FeatureIconCrop",       "FeatureIconRotate",     "FeatureIconVFlip",
    "FeatureIconHFlip",      "FeatureIconErase",      "FeatureIconAdd",        "FeatureIconBlending",
    "FeatureIconSketch1",    "FeatureIconSketch2",    "FeatureIconSketch3",    "FeatureIconDetails",
    "AdjustIconColor",       "FeatureIconSplitTone",  "FeatureIconCurves",     "FeatureIconPatch",
    "FeatureIconHeal",       "FeatureIconFeather",    "FeatureIconRefine",     "FeatureIconReshape",
    "FeatureIconBloat",      "FeatureIconPushLeft",   "FeatureIconRestore",    "FeatureIconAbstraction",
    "FeatureIconStyle",      "FeatureIconSurface",    "FeatureIconPartition",
    "FeatureIconSurfaceFlat", "FeatureIconSurfaceLinen", "FeatureIconSurfaceCoarse", "FeatureIconSurfacePaper",
    "FeatureIconTexture",
    "FeatureIconFilter",     "FeatureIconSelect",     "FeatureIconRadial",     "FeatureIconLinear",
    "FeatureIconMirror",     "FeatureIconInvert",     "FeatureIconBrush",      "FeatureIconFill",
    "FeatureIconClear",      "FeatureIconBlur",       "FeatureIconColor",      "FeatureIconPattern",
    "FeatureIconStroke",     "FeatureIconShadow",     "FeatureIconTransform",  "FeatureIconRatio",
    "FeatureIconSpacing",    "AdjustIconColorPick",   "FeatureIconCurvesRed",  "FeatureIconCurvesGreen",
    "FeatureIconCurvesBlue", "FeatureIconBrushes",    "FeatureIconBlackBrush", "FeatureIconWhiteBrush",
    "MemeIconBasic",         "FeatureIconBubble",     "FeatureIconTroll",      "FeatureIconStick",
    "FeatureIconLighting",   "FeatureIconFit",        "FeatureIconVary",       "FeatureIconTopText",
    "FeatureIconBottomText", "FeatureIconSetBrush",   "FeatureIconHatching",   "FeatureIconPosition",
    // The shared mask category's items and its brush controls.
    "MaskApply",             "MaskWipe",              "MaskFill",              "MaskClear",
    "MaskBrush",             "BrushSize",             "BrushFeather",          "BrushEdgeAvoidance",
    "BrushStrength",
};

std::vector<std::string> toolIconNames() {
    std::vector<std::string> names;
    for (const char* word : {"Border",    "Adjust",  "Analog",   "Crop",    "Heal",       "Reshape",  "Paint", "Skew",
                             "Refit",     "Clarity", "Target",   "BW",      "Duo",        "Painting", "Urban", "Sketch",
                             "TiltShift", "Doodle",  "Effects",  "History", "Mixer",      "Artwork",  "Type",  "Path",
                             "Meme",      "Frame",   "Vavezido", "Collage", "WaterColor", "Decals"})
        names.push_back(std::string("MainMenuToolIcon") + word);
    return names;
}

const std::vector<std::string> kCategoryIconNames = {
    "MainMenuCategoryIconArtistic", "MainMenuCategoryIconText",     "MainMenuCategoryIconCanvas",
    "MainMenuCategoryIconImage",    "MainMenuCategoryIconFilters",  "MainMenuCategoryIconTools",
    "MainMenuCategoryIconBrushes",  "MainMenuCategoryIconFinalize",
};

const std::vector<std::string> kDifficultyIconNames = {"TutorialDifficultyIconMedium", "TutorialDifficultyIconAdvanced",
                                                       "TutorialDifficultyIconEasy"};

// A drawing class with the colour and line width its loader passes (none and −1 for the classes
// that draw in their own colours).
struct IconSet {
    const char* label;
    const QVPaintCodeModule* module;
    std::vector<std::string> names;
    std::optional<pf::Color> color;
    double lineWidth;
};

std::vector<IconSet> iconSets() {
    return {
        {"feature", &QVFeatureIcons::paintCodeModule(), kFeatureIconNames, pf::Color::rgba(0.1, 0.1, 0.15), 1.5},
        {"tool", &QVMainMenuToolIcons::paintCodeModule(), toolIconNames(), pf::Color::rgba(0.1, 0.1, 0.15), 1.5},
        {"category", &QVMainMenuCategoryIcons::paintCodeModule(), kCategoryIconNames, std::nullopt, -1},
        {"difficulty", &QVTutorialsDifficultyIcons::paintCodeModule(), kDifficultyIconNames, std::nullopt, 0},
    };
}

TEST(QVIconSetsTest, EveryClassHasExactlyTheNamesAskedFor) {
    for (const IconSet& set : iconSets()) {
        SCOPED_TRACE(set.label);
        EXPECT_EQ(set.module->iconNames(), set.names);
        for (const std::string& name : set.names) {
            // Each icon has exactly the one operation shape of its class.
            const bool stroked = set.lineWidth > 0;
            EXPECT_TRUE(set.module->respondsToSelector(
                QVPaintCodeLoader::selectorForIconNamed(name, set.color, set.lineWidth)));
            EXPECT_FALSE(set.module->respondsToSelector(QVPaintCodeLoader::selectorForIconNamed(
                name, stroked ? std::nullopt : std::optional(pf::Color::black()), stroked ? -1 : 1)));
            EXPECT_FALSE(set.module->respondsToSelector("draw" + name + "WithFrame:color:"));
            EXPECT_FALSE(set.module->respondsToSelector("draw" + name + "WithFrame:lineWidth:"));
        }
    }
}

// Each icon at two sizes and two screen scales: an image of the loader's size, with ink inside the
// icon's box and none beyond it. The box sits in the middle of an image three times its size, so
// that artwork placed outside its frame shows.
TEST(QVIconSetsTest, EveryIconDrawsInsideItsBoxAtEverySizeAndScale) {
    for (double scale : {1.0, 2.0}) {
        qvtest::ScreenScaleScope scope(scale);
        for (double size : {24.0, 44.0}) {
            for (const IconSet& set : iconSets()) {
                auto loader =
                    QVPaintCodeLoader::withPaintCodeModule(set.module, {size * 3, size * 3}, set.color, set.lineWidth);
                auto whole = QVPaintCodeLoader::withPaintCodeModule(set.module, {size, size}, set.color, set.lineWidth);
                for (const std::string& name : set.names) {
                    SCOPED_TRACE(name + " at " + std::to_string(size) + " points, scale " + std::to_string(scale));
                    auto image = whole->iconNamed(name);
                    ASSERT_TRUE(image);
                    EXPECT_EQ(image->pixelWidth(), int(size * scale));
                    EXPECT_EQ(image->pixelHeight(), int(size * scale));
                    EXPECT_DOUBLE_EQ(image->size().width, size);

                    auto placed =
                        loader->iconNamed(name, pf::Rect::make(size, size, size, size), set.color, set.lineWidth);
                    ASSERT_TRUE(placed);
                    const cv::Mat& pixels = placed->mat();
                    const int box = int(size * scale);
                    const int ink = inkCount(pixels, cv::Rect(box, box, box, box), false, 32);
                    EXPECT_GT(ink, 2 * box) << "the icon is (almost) blank";
                    // Strokes reach half a line width past their points, a mitred corner more.
                    const int margin = int(std::ceil((set.lineWidth > 0 ? 2 * set.lineWidth : 0) * scale)) + 1;
                    const cv::Rect allowed(box - margin, box - margin, box + 2 * margin, box + 2 * margin);
                    EXPECT_EQ(inkCount(pixels, allowed, true), 0) << "ink outside the icon's box";
                }
            }
        }
    }
}

// All icons together, for a person to look at: ui-screenshots/icons-contact-sheet.png next to the
// other screenshots.
TEST(QVIconSetsTest, ContactSheetOfAllIcons) {
    qvtest::ScreenScaleScope scope(2);
    const int cell = 100, columns = 12;
    std::vector<std::pair<cv::Mat, bool>> tiles;  // image, starts a new row
    for (const IconSet& set : iconSets()) {
        auto loader = QVPaintCodeLoader::withPaintCodeModule(set.module, {40, 40}, set.color, set.lineWidth);
        bool first = true;
        for (const std::string& name : set.names) {
            auto image = loader->iconNamed(name);
            ASSERT_TRUE(image) << name;
            tiles.emplace_back(image->mat(), first);
            first = false;
        }
    }
    int rows = 0, column = columns;
    for (const auto& tile : tiles) {
        if (tile.second || column == columns) {
            ++rows;
            column = 0;
        }
        ++column;
    }
    cv::Mat sheet(rows * cell, columns * cell, CV_8UC4, cv::Scalar(255, 255, 255, 255));
    int row = -1;
    column = columns;
    for (const auto& tile : tiles) {
        if (tile.second || column == columns) {
            ++row;
            column = 0;
        }
        const cv::Mat& icon = tile.first;
        cv::Mat target = sheet(cv::Rect(column * cell + (cell - icon.cols) / 2, row * cell + (cell - icon.rows) / 2,
                                        icon.cols, icon.rows));
        // Over white: colour × alpha + white × (1 − alpha).
        for (int y = 0; y < icon.rows; ++y)
            for (int x = 0; x < icon.cols; ++x) {
                const cv::Vec4b s = icon.at<cv::Vec4b>(y, x);
                cv::Vec4b& d = target.at<cv::Vec4b>(y, x);
                for (int c = 0; c < 3; ++c) d[c] = cv::saturate_cast<uchar>((s[c] * s[3] + 255 * (255 - s[3])) / 255);
            }
        cv::rectangle(sheet, cv::Rect(column * cell, row * cell, cell, cell), cv::Scalar(220, 220, 220, 255));
        ++column;
    }
    const std::filesystem::path dir = std::filesystem::current_path() / "ui-screenshots";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "icons-contact-sheet.png";
    cv::Mat bgra;
    cv::cvtColor(sheet, bgra, cv::COLOR_RGBA2BGRA);
    ASSERT_TRUE(cv::imwrite(file.string(), bgra));
    const cv::Mat back = cv::imread(file.string(), cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back.cols, columns * cell);
    EXPECT_EQ(back.rows, 12 * cell);  // 77 feature icons in 7 rows, 30 tool icons in 3, one row each for the rest
}

}  // namespace
