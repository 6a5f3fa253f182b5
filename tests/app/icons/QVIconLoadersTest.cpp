/*
 * Tests the way from an icon name to an image. A loader builds a selector from the name and from
 * whichever of colour and line width are valid, the drawing class looks up the operation for it,
 * and the result is an image of the loader's size at the main screen's scale. Some tests record
 * what an operation receives, others read pixels drawn by the real icon classes. Refused arguments
 * are examined through the exception's reason, and missing icons through the shared log, which
 * must be empty when a test that counts its lines begins. ScreenScaleScope changes a global
 * setting, so it is created before anything is drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <cmath>
#include <limits>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "app/icons/QVFeatureIcons.h"
#include "app/icons/QVFeatureIconsLoader.h"
#include "app/icons/QVMainMenuCategoryIcons.h"
#include "app/icons/QVMainMenuIconsLoader.h"
#include "app/icons/QVMainMenuToolIcons.h"
#include "app/icons/QVTutorialsDifficultyIcons.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/app/icons/IconTestSupport.h"

namespace {

using qvtest::inkCount;

// Every ordered comparison with NaN is false, so it has to end up with the invalid sizes and
// widths although it is neither zero nor negative.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const pf::Color kRed = pf::Color::rgba(1, 0, 0);
const pf::Color kBlue = pf::Color::rgba(0, 0, 1);

// Runs `body`, which must fail a parameter assertion, and gives the failure's reason.
template <typename Body>
std::string assertionReason(Body body) {
    // Only this exception type is taken as a parameter assertion; another one passes through and
    // fails the test by itself.
    try {
        body();
    } catch (const MVInvalidArgumentException& e) {
        EXPECT_EQ(e.name(), "NSInvalidArgumentException");
        return e.reason();
    }
    // Reached when the body returns normally. The failure is recorded but the test goes on, since
    // GoogleTest's fatal macros cannot be used in a function that returns a value. The empty
    // reason then fails the caller's comparison too.
    ADD_FAILURE() << "no assertion failed";
    return {};
}

bool endsWith(const std::string& text, const std::string& tail) {
    // The length is compared first because the subtraction is unsigned: a text of 2 characters and
    // a tail of 3 would give a huge start position, and compare would throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A drawing class whose operations record what they were given.
struct Recorded {
    std::string selector;
    QVIconDrawingArguments arguments;
};

// Each operation captures this, so the object has to stay where it was built: a copy's operations
// would still write to the first object's calls. The loaders get a pointer to module, so the tests
// declare the recording before the loader and it is destroyed after it.
class RecordingModule {
public:
    // The four selectors are the four combinations of colour and line width for an icon named Dot,
    // so whichever form the loader picks is found and recorded.
    RecordingModule()
        : module("Recording", {{"drawDotWithFrame:", record("drawDotWithFrame:")},
                               {"drawDotWithFrame:color:", record("drawDotWithFrame:color:")},
                               {"drawDotWithFrame:lineWidth:", record("drawDotWithFrame:lineWidth:")},
                               {"drawDotWithFrame:color:lineWidth:", record("drawDotWithFrame:color:lineWidth:")}}) {}
    std::vector<Recorded> calls;
    QVPaintCodeModule module;

private:
    QVPaintCodeModule::Operation record(std::string selector) {
        // The selector is captured by value because the parameter is gone by the time the loader
        // runs the operation. Filling the whole frame lets the image test count exactly which
        // pixels were reached.
        return [this, selector](pf::BitmapContext& context, const QVIconDrawingArguments& arguments) {
            calls.push_back({selector, arguments});
            context.setFillColor(pf::Color::white());
            context.fillRect(arguments.frame);
        };
    }
};

TEST(QVPaintCodeLoaderTest, SelectorFollowsWhichOfColourAndLineWidthAreValid) {
    struct Case {
        std::optional<pf::Color> color;
        double lineWidth;
        const char* selector;
    };
    // Presence decides for a colour, so a fully clear one still adds its part. A width has to be
    // above zero: 0.01 counts, while −1, 0 and NaN all give the shorter selector.
    const Case cases[] = {
        {std::nullopt, -1, "drawMainMenuToolIconCropWithFrame:"},
        {std::nullopt, 0, "drawMainMenuToolIconCropWithFrame:"},
        {std::nullopt, kNaN, "drawMainMenuToolIconCropWithFrame:"},
        {kRed, 0, "drawMainMenuToolIconCropWithFrame:color:"},
        {std::nullopt, 2, "drawMainMenuToolIconCropWithFrame:lineWidth:"},
        {pf::Color::clear(), 0.01, "drawMainMenuToolIconCropWithFrame:color:lineWidth:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVPaintCodeLoader::selectorForIconNamed("MainMenuToolIconCrop", c.color, c.lineWidth), c.selector);
    // The name goes in exactly as given.
    EXPECT_EQ(QVPaintCodeLoader::selectorForIconNamed("mainMenuToolIconCrop ", std::nullopt, 0),
              "drawmainMenuToolIconCrop WithFrame:");
}

TEST(QVPaintCodeLoaderTest, OperationGetsTheFrameThenOnlyTheValidArguments) {
    qvtest::ScreenScaleScope scope(1);
    RecordingModule recording;
    auto loader = QVPaintCodeLoader::withPaintCodeModule(&recording.module, {20, 10}, std::nullopt, 2);
    ASSERT_TRUE(loader->iconNamed("Dot", kRed));
    ASSERT_TRUE(loader->iconNamed("Dot"));  // own colour none: frame and line width only
    // The form with a frame takes colour and width from the call alone. A width of 0 here means
    // none and does not fall back on the loader's 2, unlike the two shorter calls above, which use
    // the loader's width and its full 20 by 10 frame.
    ASSERT_TRUE(loader->iconNamed("Dot", pf::Rect::make(5, 5, 4, 4), kBlue, 0));
    ASSERT_TRUE(loader->iconNamed("Dot", pf::Rect::make(5, 5, 4, 4), std::nullopt, kNaN));
    ASSERT_EQ(recording.calls.size(), 4u);
    EXPECT_EQ(recording.calls[0].selector, "drawDotWithFrame:color:lineWidth:");
    EXPECT_EQ(recording.calls[0].arguments.frame, pf::Rect::make(0, 0, 20, 10));
    EXPECT_EQ(recording.calls[0].arguments.color, kRed);
    EXPECT_EQ(recording.calls[0].arguments.lineWidth, 2.0);
    EXPECT_EQ(recording.calls[1].selector, "drawDotWithFrame:lineWidth:");
    EXPECT_FALSE(recording.calls[1].arguments.color);
    EXPECT_EQ(recording.calls[1].arguments.lineWidth, 2.0);
    EXPECT_EQ(recording.calls[2].selector, "drawDotWithFrame:color:");
    EXPECT_EQ(recording.calls[2].arguments.color, kBlue);
    EXPECT_FALSE(recording.calls[2].arguments.lineWidth);
    EXPECT_EQ(recording.calls[3].selector, "drawDotWithFrame:");
    EXPECT_FALSE(recording.calls[3].arguments.color);
    EXPECT_FALSE(recording.calls[3].arguments.lineWidth);
}

TEST(QVPaintCodeLoaderTest, ImageHasTheLoaderSizeAtTheScreenScaleAndCutsOffTheFrame) {
    qvtest::ScreenScaleScope scope(3);
    RecordingModule recording;
    auto loader = QVPaintCodeLoader::withPaintCodeModule(&recording.module, {30, 30}, std::nullopt, 0);
    // The frame reaches from (20, 25) to (60, 65) but the image ends at 30, which leaves 10 by 5
    // points. At scale 3 that is a block of 30 by 15 pixels starting at (60, 75).
    auto image = loader->iconNamed("Dot", pf::Rect::make(20, 25, 40, 40), std::nullopt, 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 90);
    EXPECT_EQ(image->pixelHeight(), 90);
    EXPECT_EQ(image->size(), (pf::Size{30, 30}));
    EXPECT_DOUBLE_EQ(image->scale(), 3);
    // The frame's part inside the image is painted, everything else stays transparent.
    EXPECT_EQ(inkCount(image->mat(), cv::Rect(60, 75, 30, 15)), 30 * 15);
    EXPECT_EQ(inkCount(image->mat(), cv::Rect(60, 75, 30, 15), true), 0);
}

TEST(QVPaintCodeLoaderTest, MissingIconIsLoggedEveryTimeAndGivesNoImage) {
    auto loader =
        QVPaintCodeLoader::withPaintCodeModule(&QVMainMenuToolIcons::paintCodeModule(), {30, 30}, std::nullopt, 2);
    auto& log = CapturingLogTarget::shared();
    // With its own colour (none) the loader looks for a shape no drawing class has.
    EXPECT_FALSE(loader->iconNamed("MainMenuToolIconCrop"));
    // The repeated request must log again, so a failed lookup may not be remembered silently.
    EXPECT_FALSE(loader->iconNamed("MainMenuToolIconCrop"));
    // With a colour and no line width, likewise; an empty name through the general form is missing.
    EXPECT_FALSE(loader->iconNamed("MainMenuToolIconCrop", pf::Rect::make(0, 0, 30, 30), kRed, 0));
    // The general form lets an empty name through to the lookup, which gives the selector
    // drawWithFrame:color:lineWidth: and a double space in the message. The shorter forms refuse
    // an empty name with an assertion, as the next test shows.
    EXPECT_FALSE(loader->iconNamed("", pf::Rect::make(0, 0, 30, 30), kRed, 2));
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 4u);
    const std::string expected[] = {
        "Requested icon MainMenuToolIconCrop not found (sel=drawMainMenuToolIconCropWithFrame:lineWidth:)",
        "Requested icon MainMenuToolIconCrop not found (sel=drawMainMenuToolIconCropWithFrame:lineWidth:)",
        "Requested icon MainMenuToolIconCrop not found (sel=drawMainMenuToolIconCropWithFrame:color:)",
        "Requested icon  not found (sel=drawWithFrame:color:lineWidth:)",
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(endsWith(lines[i], expected[i])) << lines[i];
        // The source file's line number follows the colon and is left out, so moving code within
        // the loader does not break this check.
        EXPECT_NE(lines[i].find("[ERROR] [QVPaintCodeLoader.cpp:"), std::string::npos) << lines[i];
    }
    // With colour and line width the same loader finds the icon.
    EXPECT_TRUE(loader->iconNamed("MainMenuToolIconCrop", kRed));
}

TEST(QVPaintCodeLoaderTest, RefusesBadArguments) {
    const QVPaintCodeModule* tools = &QVMainMenuToolIcons::paintCodeModule();
    // The drawing class is checked before the size.
    EXPECT_TRUE(endsWith(assertionReason([] {
                             (void)QVPaintCodeLoader::withPaintCodeModule(nullptr, {0, 0}, std::nullopt, 1);
                         }),
                         "paintCodeModule must be valid"));
    for (pf::Size size : {pf::Size{0, 30}, pf::Size{30, 0}, pf::Size{-1, 30}, pf::Size{30, kNaN}}) {
        const std::string reason =
            assertionReason([&] { (void)QVPaintCodeLoader::withPaintCodeModule(tools, size, std::nullopt, 1); });
        EXPECT_TRUE(endsWith(reason, "size must be valid.")) << reason;
        // Searching backwards from position 0 can match only at the very start, so this tests a
        // prefix.
        EXPECT_EQ(reason.rfind("Parameter assertion failure: ", 0), 0u) << reason;
    }
    auto loader = QVPaintCodeLoader::withPaintCodeModule(tools, {30, 30}, kRed, 1);
    EXPECT_TRUE(endsWith(assertionReason([&] { (void)loader->iconNamed(""); }), "Icon name must be valid"));
    EXPECT_TRUE(endsWith(assertionReason([&] { (void)loader->iconNamed("", kRed); }), "Icon name must be valid"));
    // Colour and line width are stored as given.
    EXPECT_EQ(loader->color(), kRed);
    EXPECT_EQ(loader->paintCodeModule(), tools);
    // The general loader accepts a width of −3 and keeps it; a width that is not positive only
    // means that the selector has no line width part. The feature and main-menu loaders below do
    // refuse such widths.
    auto plain = QVPaintCodeLoader::withPaintCodeModule(tools, {30, 20}, std::nullopt, -3);
    EXPECT_FALSE(plain->color());
    EXPECT_EQ(plain->lineWidth(), -3);
    EXPECT_EQ(plain->size(), (pf::Size{30, 20}));
}

// The colours of the opaque pixels of an image, as a set of distinct values.
std::vector<cv::Vec3b> opaqueColours(const cv::Mat& rgba) {
    std::vector<cv::Vec3b> colours;
    for (int y = 0; y < rgba.rows; ++y)
        for (int x = 0; x < rgba.cols; ++x) {
            const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
            // Leaves out antialiased edge pixels, which are only partly covered. Colours are
            // listed in the order first met, so comparing with a one-element list asserts that the
            // solid ink has exactly that one colour.
            if (p[3] < 250) continue;
            const cv::Vec3b c(p[0], p[1], p[2]);
            if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
        }
    return colours;
}

TEST(QVFeatureIconsLoaderTest, RegularAndHighlightedColours) {
    qvtest::ScreenScaleScope scope(2);
    auto loader = QVFeatureIconsLoader::withSize({30, 30}, kRed, kBlue, 1.5);
    ASSERT_TRUE(loader->paintCodeLoader());
    EXPECT_EQ(loader->paintCodeLoader()->paintCodeModule(), &QVFeatureIcons::paintCodeModule());
    // The inner loader has no colour of its own. The feature loader supplies one with each
    // request, chosen by the highlighted flag.
    EXPECT_FALSE(loader->paintCodeLoader()->color());
    EXPECT_EQ(loader->paintCodeLoader()->lineWidth(), 1.5);
    EXPECT_EQ(loader->paintCodeLoader()->size(), (pf::Size{30, 30}));

    auto regular = loader->iconNamed("FeatureIconHatching", false);
    auto highlighted = loader->iconNamed("FeatureIconHatching", true);
    ASSERT_TRUE(regular);
    ASSERT_TRUE(highlighted);
    EXPECT_EQ(regular->pixelWidth(), 60);
    // The same shape in two colours.
    cv::Mat regularAlpha, highlightedAlpha;
    cv::extractChannel(regular->mat(), regularAlpha, 3);
    cv::extractChannel(highlighted->mat(), highlightedAlpha, 3);
    // The comparison marks each pixel where the two alpha planes differ, and none may. The count
    // after it rules out two empty images.
    EXPECT_EQ(cv::countNonZero(regularAlpha != highlightedAlpha), 0);
    EXPECT_GT(cv::countNonZero(regularAlpha), 100);
    EXPECT_EQ(opaqueColours(regular->mat()), (std::vector<cv::Vec3b>{{255, 0, 0}}));
    EXPECT_EQ(opaqueColours(highlighted->mat()), (std::vector<cv::Vec3b>{{0, 0, 255}}));

    auto& log = CapturingLogTarget::shared();
    EXPECT_FALSE(loader->iconNamed("FeatureIconNoSuchThing", true));
    // Stops the test before the first line is read if nothing was logged, and also shows that the
    // icons found above logged nothing.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(endsWith(log.lines()[0],
                         "\u201cFeatureIconNoSuchThing.png\u201d is missing from the application's files, and there is "
                         "no \u201cFeatureIconNoSuchThing.jpg\u201d in its place; the code draws no icon "
                         "FeatureIconNoSuchThing either"))
        << log.lines()[0];
}

// Names the drawing class lacks come from the drawn icon files (Reshape's tools, Painting's
// categories): at the loader's size and scale, in its two colours, with the file's coverage. The
// file is read by OpenCV; scaling keeps the amount of ink and the place of the drawing.
TEST(QVFeatureIconsLoaderTest, DrawnIconFilesServeTheNamesTheCodeDoesNotDraw) {
    qvtest::ScreenScaleScope scope(2);
    auto loader = QVFeatureIconsLoader::withSize({36, 36}, kRed, kBlue, 1.5);
    auto& log = CapturingLogTarget::shared();
    for (const char* name : {"ReshapeRefine", "ReshapeReshape", "ReshapeBloat", "ReshapePushLeft", "ReshapeRestore",
                             "PaintingPresets", "PaintingStyle", "PaintingCanvas", "PaintingLight", "PaintingTone"}) {
        SCOPED_TRACE(name);
        // Asked with a colour, since the inner loader has a width but no colour: this tests the
        // colour and line width form, the one the feature loader draws with. If it were found, the
        // rest would not be testing the files.
        EXPECT_FALSE(loader->paintCodeLoader()->hasIconNamed(name, kRed)) << "no code draws it";
        auto regular = loader->iconNamed(name, false);
        auto highlighted = loader->iconNamed(name, true);
        ASSERT_TRUE(regular);
        ASSERT_TRUE(highlighted);
        EXPECT_EQ(regular->pixelWidth(), 72);
        EXPECT_EQ(regular->pixelHeight(), 72);
        EXPECT_EQ(regular->scale(), 2);
        EXPECT_EQ(opaqueColours(regular->mat()), (std::vector<cv::Vec3b>{{255, 0, 0}}));
        EXPECT_EQ(opaqueColours(highlighted->mat()), (std::vector<cv::Vec3b>{{0, 0, 255}}));

        const auto path = pf::Bundle::main().pathForResource(name, "png");
        ASSERT_TRUE(path);
        // IMREAD_UNCHANGED keeps the alpha channel, which the default mode drops. OpenCV orders
        // the colours differently from the icon image, but only channel 3 is read, which is alpha
        // in both.
        const cv::Mat file = cv::imread(path->string(), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(file.type(), CV_8UC4);
        cv::Mat fileAlpha, iconAlpha;
        cv::extractChannel(file, fileAlpha, 3);
        cv::extractChannel(regular->mat(), iconAlpha, 3);
        EXPECT_GT(cv::countNonZero(iconAlpha), 100);
        // Mean alpha does not depend on the pixel count, so file and icon can be compared at
        // different sizes. The tolerance of 1.5 is on the scale of 0 to 255.
        EXPECT_NEAR(cv::mean(iconAlpha)[0], cv::mean(fileAlpha)[0], 1.5) << "the same share of ink";
        // Converts file pixels to icon pixels: in a file 144 pixels wide k is 0.5, and an edge at
        // 40 is expected at 20. The same k serves for y, so the files are taken to be square.
        const double k = 72.0 / file.cols;
        // The same threshold on both sides keeps faint pixels, which scaling spreads around an
        // edge, from widening one of the boxes.
        const cv::Rect drawn = cv::boundingRect(fileAlpha > 64), shown = qvtest::inkBounds(regular->mat(), 64);
        EXPECT_NEAR(shown.x, drawn.x * k, 2.5);
        EXPECT_NEAR(shown.y, drawn.y * k, 2.5);
        EXPECT_NEAR(shown.br().x, drawn.br().x * k, 2.5);
        EXPECT_NEAR(shown.br().y, drawn.br().y * k, 2.5);
    }
    EXPECT_TRUE(log.lines().empty()) << "nothing was missing";

    // A name that leaves the bundle's folder is not looked up as a file.
    EXPECT_FALSE(loader->iconNamed("../resources/ReshapeRefine", false));
    EXPECT_FALSE(loader->iconNamed(".ReshapeRefine", false));
    EXPECT_EQ(log.lines().size(), 2u) << "each missing icon is logged once";
}

TEST(QVFeatureIconsLoaderTest, ChecksInOrder) {
    struct Case {
        pf::Size size;
        std::optional<pf::Color> regular, highlighted;
        double lineWidth;
        const char* reason;
    };
    // Rows with several bad arguments fix the order of the checks: size, regular colour,
    // highlighted colour, line width. The third row has no highlighted colour and a width of 0 as
    // well, yet size is reported. That reason has no full stop, unlike the general loader's, so
    // the matching tail also tells which of the two refused.
    const Case cases[] = {
        {{30, 30}, kRed, kBlue, 0, "lineWidth must be valid."},
        {{30, 30}, kRed, kBlue, kNaN, "lineWidth must be valid."},
        {{0, 30}, kRed, std::nullopt, 0, "size must be valid"},
        {{30, 30}, std::nullopt, std::nullopt, 0, "regularColor must be valid."},
        {{30, 30}, kRed, std::nullopt, 0, "highlightedColor must be valid."},
    };
    for (const Case& c : cases) {
        const std::string reason = assertionReason(
            [&] { (void)QVFeatureIconsLoader::withSize(c.size, c.regular, c.highlighted, c.lineWidth); });
        EXPECT_TRUE(endsWith(reason, c.reason)) << reason;
    }
    // The other way in takes its parts as they are.
    auto inner = QVPaintCodeLoader::withPaintCodeModule(&QVFeatureIcons::paintCodeModule(), {10, 10}, std::nullopt, 1);
    // This factory accepts a missing regular colour, which withSize refuses, and keeps the very
    // same inner loader object.
    auto loader = QVFeatureIconsLoader::withPaintCodeLoader(inner, std::nullopt, kBlue);
    EXPECT_EQ(loader->paintCodeLoader(), inner);
    EXPECT_FALSE(loader->regularColor());
    EXPECT_EQ(loader->highlightedColor(), kBlue);
}

TEST(QVMainMenuIconsLoaderTest, ToolIconsWithAColourCategoryIconsWithout) {
    qvtest::ScreenScaleScope scope(2);
    auto loader = QVMainMenuIconsLoader::withSize({30, 30}, 1.5);
    EXPECT_EQ(loader->categoryIconLoader()->paintCodeModule(), &QVMainMenuCategoryIcons::paintCodeModule());
    // The width of −1 together with no colour gives category icons the selector with the frame
    // alone, whatever width the caller chose for the tools.
    EXPECT_EQ(loader->categoryIconLoader()->lineWidth(), -1);
    EXPECT_FALSE(loader->categoryIconLoader()->color());
    EXPECT_EQ(loader->toolIconLoader()->paintCodeModule(), &QVMainMenuToolIcons::paintCodeModule());
    EXPECT_EQ(loader->toolIconLoader()->lineWidth(), 1.5);
    EXPECT_FALSE(loader->toolIconLoader()->color());

    auto& log = CapturingLogTarget::shared();
    auto crop = loader->iconNamed("MainMenuToolIconCrop", kRed);
    ASSERT_TRUE(crop);
    EXPECT_EQ(opaqueColours(crop->mat()), (std::vector<cv::Vec3b>{{255, 0, 0}}));
    auto text = loader->iconNamed("MainMenuCategoryIconText", std::nullopt);
    ASSERT_TRUE(text);
    // The letter's own teal, #3BC8D6, with no colour of the caller's.
    const auto colours = opaqueColours(text->mat());
    EXPECT_NE(std::find(colours.begin(), colours.end(), cv::Vec3b(0x3B, 0xC8, 0xD6)), colours.end());
    EXPECT_TRUE(log.lines().empty());

    // The colour's presence picks the inner loader, not the name. A tool icon without a colour
    // goes to the category loader, so its selector has no width part despite the 1.5. A category
    // icon with a colour goes to the tool loader and asks for both parts.
    EXPECT_FALSE(loader->iconNamed("MainMenuToolIconCrop", std::nullopt));
    EXPECT_FALSE(loader->iconNamed("MainMenuCategoryIconText", kRed));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(endsWith(lines[0], "(sel=drawMainMenuToolIconCropWithFrame:)")) << lines[0];
    EXPECT_TRUE(endsWith(lines[1], "(sel=drawMainMenuCategoryIconTextWithFrame:color:lineWidth:)")) << lines[1];
}

TEST(QVMainMenuIconsLoaderTest, ChecksInOrder) {
    // The width is bad here too, so this shows that size is checked first; the next call has a
    // good size and reaches the width check.
    EXPECT_TRUE(endsWith(assertionReason([] {
                             (void)QVMainMenuIconsLoader::withSize({0, 30}, -1);
                         }),
                         "size must be valid"));
    EXPECT_TRUE(endsWith(assertionReason([] {
                             (void)QVMainMenuIconsLoader::withSize({30, 30}, -1);
                         }),
                         "lineWidth must be valid."));
    auto category =
        QVPaintCodeLoader::withPaintCodeModule(&QVMainMenuCategoryIcons::paintCodeModule(), {5, 5}, std::nullopt, -1);
    auto tool =
        QVPaintCodeLoader::withPaintCodeModule(&QVMainMenuToolIcons::paintCodeModule(), {5, 5}, std::nullopt, 1);
    auto loader = QVMainMenuIconsLoader::withCategoryPaintCodeLoader(category, tool);
    EXPECT_EQ(loader->categoryIconLoader(), category);
    EXPECT_EQ(loader->toolIconLoader(), tool);
}

TEST(QVTutorialsDifficultyIconsTest, CatalogLoaderDrawsEachLevel) {
    qvtest::ScreenScaleScope scope(2);
    // As a catalog cell makes it: 24 × 24 points, no colour, line width 0.
    auto loader = QVPaintCodeLoader::withPaintCodeModule(&QVTutorialsDifficultyIcons::paintCodeModule(), {24, 24},
                                                         std::nullopt, 0);
    for (const char* name :
         {"TutorialDifficultyIconEasy", "TutorialDifficultyIconMedium", "TutorialDifficultyIconAdvanced"}) {
        // With no colour and width 0 the selector is the one with the frame alone, so each level's
        // icon must be registered in that form.
        auto image = loader->iconNamed(name);
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->pixelWidth(), 48);
    }
}

// Every icon that a feature model names (its own, its highlighted form) is found by the option
// cells' loader and draws: no toolbar cell of any model stays empty above its title. Among them the
// painting canvas's surface cell and its four surfaces.
TEST(QVFeatureIconsLoaderTest, EveryIconTheFeatureModelsNameDraws) {
    qvtest::ScreenScaleScope scope(2);
    auto loader = QVFeatureIconsLoader::withSize({36, 36}, kRed, kBlue, 1.5);
    std::vector<std::pair<std::string, std::string>> named;  // model file, image name
    // A std::function, because the lambda has to call itself by name for nested arrays and items.
    // A value that is neither an array nor a dictionary ends the recursion.
    std::function<void(const std::string&, const pf::Value&)> collect = [&](const std::string& file,
                                                                          const pf::Value& value) {
        if (const pf::Array* array = value.asArray()) {
            for (const pf::Value& element : *array) collect(file, element);
            return;
        }
        const pf::Dictionary* item = value.asDictionary();
        if (!item) return;
        // A value item's cell shows its value over its title, not an icon.
        const pf::Value* type = item->find(pf::Value("type"));
        // Only the item's own image names are passed over; its nested items are still collected
        // below, outside this condition.
        const bool valueItem = type && type->asString() && *type->asString() == "QVFeatureValueItem";
        for (const char* key : {"imageName", "highlightedImageName"})
            if (const pf::Value* name = item->find(pf::Value(key));
                !valueItem && name && name->asString() && !name->asString()->empty())
                named.emplace_back(file, *name->asString());
        if (const pf::Value* children = item->find(pf::Value("items"))) collect(file, *children);
    };
    // A category shows as its title in the category bar; the cells show its items.
    auto collectCategories = [&](const std::string& file, const pf::Value& model) {
        // Passes on just the items of each category, so an image name on the category itself is
        // not collected. A file with neither categories nor items adds nothing.
        const pf::Dictionary* root = model.asDictionary();
        if (!root) return;
        const pf::Value* categories = root->find(pf::Value("categories"));
        if (!categories) {
            // A file of one category (the shared mask category).
            if (const pf::Value* items = root->find(pf::Value("items"))) collect(file, *items);
            return;
        }
        if (const pf::Array* array = categories->asArray())
            for (const pf::Value& category : *array)
                if (const pf::Dictionary* c = category.asDictionary())
                    if (const pf::Value* items = c->find(pf::Value("items"))) collect(file, *items);
    };
    std::size_t models = 0;
    for (const auto& entry : std::filesystem::directory_iterator(pf::Bundle::main().path())) {
        const std::string file = entry.path().filename().string();
        // The two full names are needed because neither ends in FeatureModel.plist. The iterator
        // does not enter subfolders, so a model has to lie directly in the bundle's folder to be
        // read.
        const bool model = file.ends_with("FeatureModel.plist") || file == "QVMainFeature.plist" ||
                           file == "QVFeatureMaskCategory.plist";
        if (!model) continue;
        ++models;
        auto read = pf::PropertyList::readFile(entry.path());
        ASSERT_TRUE(read.ok()) << file;
        collectCategories(file, *read);
    }
    // Without this and the surface check below, a wrong folder or an unread level of the models
    // would leave the list short or empty, and the last loop would pass without testing much.
    EXPECT_GE(models, 27u) << "every feature model is read";
    for (const char* surface : {"FeatureIconSurface", "FeatureIconSurfaceFlat", "FeatureIconSurfaceLinen",
                                "FeatureIconSurfaceCoarse", "FeatureIconSurfacePaper"})
        EXPECT_NE(std::find(named.begin(), named.end(), std::pair<std::string, std::string>(
                                                              "QVPaintingFeatureModel.plist", surface)),
                  named.end())
            << "Painting names " << surface;
    for (const auto& [file, name] : named) {
        SCOPED_TRACE(file + ": " + name);
        // Names from both keys are drawn in the regular colour. That is enough here, as the check
        // looks at alpha alone.
        auto icon = loader->iconNamed(name, false);
        EXPECT_TRUE(icon) << "the icon is found";
        // Goes on to the next name, so one run reports every missing icon and the null image is
        // not used.
        if (!icon) continue;
        cv::Mat alpha;
        cv::extractChannel(icon->mat(), alpha, 3);
        // Asks for more than 40 clearly visible pixels out of 72 × 72 = 5184, so an icon that is
        // found but comes out blank or nearly blank fails.
        EXPECT_GT(cv::countNonZero(alpha > 64), 40) << "the icon draws";
    }
}

}  // namespace
