// The Crop and Skew screens offscreen over a real photograph: their models (read by plistlib
// beside our reader), the selection regions and grid densities as tables, drags and pinches with
// synthetic fingers as undo steps, the fades on the manual clock, Skew's slider cycle and the
// accept that cannot make its texture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "MVEngine/gpu/MVTexture.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/behaviors/QVValueAdjustBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/features/geometry/QVGeometryFeatureClasses.h"
#include "app/features/geometry/crop/QVCropAndPerspectiveProcessor.h"
#include "app/features/geometry/crop/QVCropDarkOverlayProcessor.h"
#include "app/features/geometry/crop/QVCropDrawer.h"
#include "app/features/geometry/crop/QVCropViewController.h"
#include "app/features/geometry/crop/QVSkewViewController.h"
#include "app/interaction/movement/QVObjectMovementBehavior.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/ReferenceTools.h"

#ifndef EXPECT_CONTAINS
// The text is streamed into the message, so a failure shows what was searched. It is evaluated a
// second time then, so the argument should have no side effects.
#define EXPECT_CONTAINS(text, part) EXPECT_NE(std::string(text).find(part), std::string::npos) << (text)
#endif

namespace {
namespace QVCropScreensTest_ {

// ---- Models ----

TEST(QVCropFeatureModelsTest, ModelsReadAndNameTheirHandlersAndProcessorKeys) {
    // The models refer to classes by name, such as the processor class, so the classes are
    // registered before a model is loaded.
    QVGeometryFeaturesRegisterClasses();
    for (const char* name : {"QVCropFeatureModel", "QVSkewFeatureModel"}) {
        SCOPED_TRACE(name);
        const auto path = pf::Bundle::main().pathForResource(name, "plist");
        // The path is an optional and is dereferenced on the next line, so a missing model has to
        // stop the test here.
        ASSERT_TRUE(path);
        auto feature = QVFeature::loadFeatureFromPlist(*path);
        ASSERT_TRUE(feature.ok()) << feature.error().localizedDescription();
    }
    // Only the comparison with plistlib needs python3. Both models have already been loaded by our
    // reader at this point, so that half runs on machines without it as well.
    if (std::system("/usr/bin/python3 -c 'import plistlib' >/dev/null 2>&1") != 0)
        QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    // A folder of its own, removed with the script and its output.
    const qvtest::TemporaryDirectory scratch("crop_models");
    const std::string stem = (scratch.path() / "crop_models").string();
    const std::string script = stem + ".py", out = stem + ".out";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before it is run. It takes the resource folder and a comma-separated list of drawn icon
    // names, asserts the structure of both models, and prints three lines: the ratio names,
    // Straighten's key path in Crop, and four key paths in Skew.
    std::ofstream(script)
        << "import plistlib, sys, os\n"
           "def load(n): return plistlib.load(open(os.path.join(sys.argv[1], n + '.plist'), 'rb'))\n"
           "def items(m): return {i['key']: i for c in m['categories'] for i in c.get('items', [])}\n"
           "def images(m):\n"
           "    for c in m['categories']:\n"
           "        for x in [c] + c.get('items', []):\n"
           "            if 'imageName' in x: assert x['imageName'] in sys.argv[2].split(',') or os.path.exists(os.path.join(sys.argv[1], x['imageName'] + '.png')), x\n"
           "crop, skew = load('QVCropFeatureModel'), load('QVSkewFeatureModel')\n"
           "for m in (crop, skew):\n"
           "    assert m['featureProcessorClass'] == 'QVCropAndPerspectiveProcessor'\n"
           "    assert m['hasUndoFunctionality'] and not m.get('hasMaskMode')\n"
           "    images(m)\n"
           "cats = {c['key']: c for c in crop['categories']}\n"
           "ratios = cats['FixedRatios']\n"
           "assert ratios['isOneOfManyCollection'] and ratios['targetObjectItemKeyPath'] == 'ratioPreset'\n"
           "print(' '.join(i['value']['name'] for i in ratios['items'] if i['value']['type'] == 'QVCropRatio'))\n"
           "ci = items(crop)\n"
           "assert 'Tools' in cats and all(k in ci for k in ('Crop', 'Rotate', 'HFlip', 'VFlip'))\n"
           "print(ci['Straighten']['targetObjectValueKeyPath'])\n"
           "si = items(skew)\n"
           "print(' '.join(si[k]['targetObjectValueKeyPath'] for k in ('Horizontal', 'Vertical', 'Distort', 'Straighten')))\n"
           "assert 'Crop' in si\n";
    // Both models and the icons are looked up in this one folder, found through the Crop model.
    const std::string resources = pf::Bundle::main().pathForResource("QVCropFeatureModel", "plist")->parent_path();
    // A failed assert in Python gives a non-zero status. Errors go to the same file as the output,
    // so the message of this check carries the traceback.
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + resources + " " + qvtest::drawnIconNames() + " > " + out + " 2>&1").c_str()), 0)
        << std::ifstream(out).rdbuf();
    std::ifstream result(out);
    std::string ratios, straighten, skewKeys;
    // The lines are read in the order in which the script prints them. A missing line leaves its
    // string empty and fails the comparison below.
    std::getline(result, ratios);
    std::getline(result, straighten);
    std::getline(result, skewKeys);
    // Comparing the joined names checks their order too, which is the order of the items in the
    // model.
    EXPECT_EQ(ratios, "QVCropRatioFree QVCropRatio1x1 QVCropRatio5x4 QVCropRatio4x3 QVCropRatio3x2 QVCropRatio16x10 "
                      "QVCropRatio16x9 QVCropRatio235x1");
    EXPECT_EQ(straighten, "rotationAngle");
    EXPECT_EQ(skewKeys, "perspectiveHorizontal perspectiveVertical distortion rotationAngle");
}

// ---- Tables ----

TEST(QVCropSelectionTest, RegionsPickTheNearestPartWithinTheVisibleRectangle) {
    const pf::Rect crop = pf::Rect::make(100, 100, 300, 150);   // inner third: x 200…300, y 150…200
    const pf::Rect visible = pf::Rect::make(0, 0, 500, 400);
    struct Case {
        pf::Point point;
        QVCropSelection selection;
    };
    // The crop's thirds split the plane into nine regions, and a point outside the crop still
    // takes the nearest one: {20, 160} is left of it in the middle row, hence Left. Outside the
    // visible rectangle nothing is selected, as with y = -1. {300, 200}, where the inner third
    // ends, already belongs to the bottom right.
    const Case cases[] = {
        {{250, 175}, QVCropSelectionCenter},      {{250, 90}, QVCropSelectionTop},
        {{250, 0}, QVCropSelectionTop},           {{150, 175}, QVCropSelectionLeft},
        {{20, 160}, QVCropSelectionLeft},         {{390, 175}, QVCropSelectionRight},
        {{250, 399}, QVCropSelectionBottom},      {{110, 110}, QVCropSelectionTopLeft},
        {{5, 5}, QVCropSelectionTopLeft},         {{450, 20}, QVCropSelectionTopRight},
        {{50, 300}, QVCropSelectionBottomLeft},   {{499, 399}, QVCropSelectionBottomRight},
        {{600, 175}, QVCropSelectionNone},        {{250, -1}, QVCropSelectionNone},
        {{300, 200}, QVCropSelectionBottomRight},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVCropBaseViewController::selectionForPoint(c.point, crop, visible), c.selection)
            << c.point.x << ", " << c.point.y;
    // A rectangle given with negative sizes selects the same.
    EXPECT_EQ(QVCropBaseViewController::selectionForPoint({250, 175}, pf::Rect::make(400, 250, -300, -150), visible),
              QVCropSelectionCenter);
}

TEST(QVCropSelectionTest, GridDensityIsOddFromThreeToNine) {
    // 131 and 132 sit on either side of the step from 3 to 5. 0 and 2000 show the two ends: the
    // count does not fall below 3 or rise above 9.
    const std::pair<double, std::uint64_t> cases[] = {{320, 9}, {200, 7}, {60, 3}, {100, 3}, {0, 3},
                                                     {131, 3}, {132, 5}, {165, 5}, {231, 7}, {2000, 9}};
    for (auto [points, count] : cases) EXPECT_EQ(QVCropBaseViewController::gridDensityForLength(points), count) << points;
}

// ---- Screens ----

template <class Screen>
class CropScreenTest : public qvtest::FeatureScreenTest<Screen> {
protected:
    using Base = qvtest::FeatureScreenTest<Screen>;
    void SetUp() override {
        // The feature classes are registered before the base fixture sets up, ahead of any screen
        // being made.
        QVGeometryFeaturesRegisterClasses();
        Base::SetUp();
    }
    // Sides of different length make a quarter turn visible in the size, and the expected
    // rectangles in the tests below are worked out from 301x201.
    cv::Size photoSize() const override { return cv::Size(301, 201); }
    // Opening is separate from SetUp, so each test calls it first; the screen, window and
    // processor helpers rely on it. Layout and two frames run before it returns, so the canvas has
    // its size when points are converted.
    void open() {
        // The members are reached through this-> because they belong to a base class that depends
        // on the template parameter, where plain names are not looked up.
        this->screen = std::make_shared<Screen>(this->session);
        this->window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>()));
        this->window->setRootViewController(this->screen);
        this->window->makeKeyAndVisible();
        this->window->layoutIfNeeded();
        frame();
        frame();
    }
    void frame() { this->advance(1.0 / 60); }
    void advanceFrames(double seconds) {
        // Time is advanced frame by frame instead of in one jump, so animations pass through their
        // intermediate states. 0.9 seconds takes about 54 frames.
        for (double t = 0; t < seconds; t += 1.0 / 60) frame();
    }
    std::shared_ptr<QVCropAndPerspectiveProcessor> processor() const { return this->screen->cropProcessor(); }
    // The category is selected before its item, as a user would do it. An empty item selects the
    // category alone.
    void select(const std::string& category, const std::string& item) {
        auto& toolbars = *this->screen->toolbarsViewController();
        toolbars.selectItem(this->screen->model()->itemForKeyPath(category), true, true);
        if (!item.empty()) toolbars.selectItem(this->screen->model()->itemForKeyPath(category + "." + item), true, true);
        frame();
    }
    // Converts through the canvas's current zoom and position, because the synthesizer expects
    // window coordinates.
    pf::Point windowPoint(pf::Point content) const {
        auto& canvas = *this->screen->mvView();
        return canvas.convertPointToView(convertPointFromContentToView(canvas, content), nullptr);
    }
    // One finger from a content point by a content offset, in steps.
    void drag(pf::Point from, pf::Point by) {
        pf::TouchSynthesizer touches{this->window};
        touches.touchDown(0, windowPoint(from));
        frame();
        // Six equal moves with a frame after each, so the recognizers see a movement and not a
        // jump. The last one lands exactly on from + by.
        for (int i = 1; i <= 6; ++i) {
            touches.touchMove(0, windowPoint({from.x + by.x * i / 6, from.y + by.y * i / 6}));
            frame();
        }
        touches.touchUp(0);
        frame();
    }
    void press(std::uint64_t item) {
        // Calls the bar's handler directly, so undo and redo are tested here without a finger on
        // the button.
        this->screen->stateBarViewItemPressed(*this->screen->stateBar(), item);
        frame();
    }
};

using QVCropScreenTest = CropScreenTest<QVCropViewController>;
using QVSkewScreenTest = CropScreenTest<QVSkewViewController>;

TEST_F(QVCropScreenTest, OpensWithHandlesGridAndDarkeningAndTheCropBehaviourActive) {
    open();
    ASSERT_TRUE(processor());
    // The expected mode goes through the processor's own conversion, so the check does not depend
    // on the enum's numeric value.
    EXPECT_EQ(processor()->scaleMode(), QVCropAndPerspectiveProcessor::perspectiveProcessorScaleModeFromMode(1));
    EXPECT_EQ(screen->featureTexture(), processor()->outputTexture());
    EXPECT_EQ(screen->handlesState(), QVCropOverlayStateShown);
    EXPECT_EQ(screen->cropDrawer()->gridOpacity(), 1.0);
    EXPECT_EQ(screen->cropDrawer()->handlesOpacity(), 1.0);
    EXPECT_EQ(screen->cropDrawer()->handlesColor(), (MVVector4{1, 1, 1, 1}));
    ASSERT_TRUE(screen->darkOverlayProcessor());
    EXPECT_DOUBLE_EQ(screen->darkOverlayProcessor()->outsideOpacity(), 0.5);
    // The darkening reads the same texture that the screen shows, so the two cannot drift apart
    // when the crop is processed again.
    EXPECT_EQ(screen->darkOverlayProcessor()->inputTexture(), processor()->outputTexture());
    EXPECT_TRUE(screen->stateBar()->isItemHidden(QVStateBarItemCompare));
    // The behaviour is cast to the provider type so that both sides of the comparison are pointers
    // to the same base.
    EXPECT_EQ(screen->interactionBehavior()->activeBehavior(),
              std::static_pointer_cast<QVFeatureInteractionProvider>(screen->cropBehavior()));
    EXPECT_EQ(screen->mvView()->navigationMode(), 4u) << "no navigation while the crop handles are live";
}

// A corner drag with a synthetic finger resizes the rectangle as one undo step; the grid fades 1 s
// after the finger lifts, over 0.2 s; an edge of a locked rectangle moves the whole of it.
TEST_F(QVCropScreenTest, DragsMoveCornersAndEdgesAsUndoStepsAndTheGridFadesAfterwards) {
    open();
    const MVRect whole = processor()->cropRectangle();
    EXPECT_EQ(whole, (MVRect{0, 0, 301, 201}));
    // Starts 6 pixels inside the bottom right corner of the 301x201 picture, well within the
    // corner's region.
    drag({295, 195}, {-60, -40});
    const MVRect dragged = processor()->cropRectangle();
    // 301 - 60 = 241 and 201 - 40 = 161. The 3 pixels of tolerance cover what the gesture and the
    // conversions may lose.
    EXPECT_NEAR(dragged.width, 241, 3);
    EXPECT_NEAR(dragged.height, 161, 3);
    // The opposite corner is the fixed one, so the left edge stays at 0.
    EXPECT_EQ(dragged.x, 0);
    // The grid stays for a second, then fades out over 0.2 s.
    EXPECT_EQ(screen->cropDrawer()->gridOpacity(), 1.0);
    // 0.9 seconds is still inside the one-second delay. The next 0.2 bring the clock to about 1.1,
    // halfway through the fade, and the last 0.2 to about 1.3, past its end.
    advanceFrames(0.9);
    EXPECT_EQ(screen->cropDrawer()->gridOpacity(), 1.0);
    advanceFrames(0.2);
    EXPECT_GT(screen->cropDrawer()->gridOpacity(), 0.0);
    EXPECT_LT(screen->cropDrawer()->gridOpacity(), 1.0);
    advanceFrames(0.2);
    EXPECT_EQ(screen->cropDrawer()->gridOpacity(), 0.0);

    ASSERT_TRUE(screen->featureUndoBehavior()->canUndo());
    // One press must bring back the whole rectangle, although the drag was made of six moves.
    press(QVStateBarItemUndo);
    EXPECT_EQ(processor()->cropRectangle(), whole);
    press(QVStateBarItemRedo);
    EXPECT_EQ(processor()->cropRectangle(), dragged);

    // Locked 16:9: the rectangle is reset to the ratio; a drag on its top edge moves it whole.
    select("FixedRatios", "16x9");
    EXPECT_EQ(processor()->ratioPreset(), QVCropRatio(QVCropRatio16x9));
    // The handles change from white to this colour while a ratio is locked.
    EXPECT_EQ(screen->cropDrawer()->handlesColor(), (MVVector4{0.4f, 0.4f, 1, 1}));
    MVRect locked = processor()->cropRectangle();
    EXPECT_NEAR(locked.width / locked.height, 16.0 / 9.0, 0.05);
    // Shrink it first with its corner, so that it has room to move.
    drag({locked.x + locked.width - 3, locked.y + locked.height - 3}, {-80, -45});
    locked = processor()->cropRectangle();
    EXPECT_NEAR(locked.width / locked.height, 16.0 / 9.0, 0.05);
    // Halfway along the width and 2 pixels below the top edge, so the point falls in the Top
    // region and not in a corner. With the ratio locked, only the position may change.
    drag({locked.x + locked.width / 2, locked.y + 2}, {0, 20});
    const MVRect moved = processor()->cropRectangle();
    EXPECT_NEAR(moved.width, locked.width, 1e-3);
    EXPECT_NEAR(moved.height, locked.height, 1e-3);
    EXPECT_GT(moved.y, locked.y) << locked.x << "," << locked.y << " " << locked.width << "x" << locked.height;
}

// Covers two rules: the rectangle ignores drags while its handles are hidden, and a quarter turn
// swaps the locked ratio to its inverse.
TEST_F(QVCropScreenTest, WhileHandlesAreHiddenDragsLeaveTheRectangleAndTurnsKeepTheRatio) {
    open();
    select("Tools", "Straighten");
    EXPECT_EQ(screen->handlesState(), QVCropOverlayStateHidden);
    // With the handles hidden the grid stays faintly visible as a guide for straightening.
    EXPECT_EQ(screen->cropDrawer()->gridOpacity(), 0.25);
    EXPECT_NE(screen->interactionBehavior()->activeBehavior(),
              std::static_pointer_cast<QVFeatureInteractionProvider>(screen->cropBehavior()));
    const MVRect before = processor()->cropRectangle();
    // The crop behaviour is inactive here, so its callbacks are called directly. This proves that
    // the screen itself refuses the drag, not just that no touch arrives.
    screen->objectTranslationBeganAtLocation({290, 190});
    screen->objectTranslated({-50, -50}, {240, 140});
    screen->objectTranslationEndedAtLocation({240, 140});
    EXPECT_EQ(processor()->cropRectangle(), before);

    select("FixedRatios", "16x9");
    select("Tools", "Rotate");
    EXPECT_EQ(processor()->rotations(), 1);
    EXPECT_EQ(processor()->size(), (pf::Size{201, 301}));
    const MVRect turned = processor()->cropRectangle();
    // The preset is still 16:9. On the turned picture of 201x301 it is applied upside down, giving
    // 9:16.
    EXPECT_NEAR(turned.width / turned.height, 9.0 / 16.0, 0.05);
    EXPECT_EQ(screen->featureTexture(), processor()->outputTexture());
    // The canvas has to take the turned size as well, or points would be converted against the old
    // 301x201 content.
    EXPECT_EQ(screen->mvView()->contentSize(), cv::Size2d(201, 301));
    // Toggling the ratio switches to its inverse with a reset; selecting it again does not reset.
    processor()->moveCenterTowards({processor()->center().x, processor()->center().y + 5});
    // The rectangle has been moved off its reset position, so a reset caused by the selection
    // below would show as a difference.
    const MVRect shifted = processor()->cropRectangle();
    screen->fixedRatiosItemSelected(screen->model()->itemForKeyPath("FixedRatios.16x9"));
    EXPECT_EQ(processor()->cropRectangle(), shifted);
    screen->fixedRatiosItemToggled(screen->model()->itemForKeyPath("FixedRatios.16x9"));
    // The turn had left the ratio inverted, so the toggle leads back to plain 16:9, now on the
    // upright picture.
    EXPECT_FALSE(processor()->inverseRatio());
    EXPECT_NEAR(processor()->cropRectangle().width / processor()->cropRectangle().height, 16.0 / 9.0, 0.05);
}

// Fades: a state already current starts nothing; a new drag before the fade begins keeps the grid.
TEST_F(QVCropScreenTest, FadesStartOnlyForANewOpacityAndANewDragCancelsAPendingFade) {
    open();
    // The grid is already fully shown after opening, so asking for the same state must not create
    // an animation.
    screen->setGridState(QVCropOverlayStateShown, true, true);
    EXPECT_FALSE(screen->gridAnimation());
    screen->setGridState(QVCropOverlayStateHidden, true, true);
    EXPECT_TRUE(screen->gridAnimation());
    // Half a second falls within the delay before the fade, so the animation exists but the
    // opacity has not begun to drop.
    advanceFrames(0.5);
    screen->objectTranslationBeganAtLocation({150, 100});
    // Two seconds have now passed since the fade was requested, longer than its delay and duration
    // together. Full opacity means that the new drag has cancelled it.
    advanceFrames(1.5);
    EXPECT_EQ(screen->cropDrawer()->gridOpacity(), 1.0);
    // Ends the drag begun above, so that the screen is not torn down in the middle of a gesture.
    screen->objectTranslationEndedAtLocation({150, 100});
}

// Two ways of showing the grid are compared: a bare long press, which must leave the rectangle
// alone, and a slider drag, which ends by fitting the rectangle into the corrected picture.
TEST_F(QVSkewScreenTest, SliderCycleShowsTheGridAndResetsTheRectangleOnTheCorrectedPicture) {
    open();
    ASSERT_TRUE(processor());
    EXPECT_TRUE(screen->displaysTransparentContent());
    EXPECT_EQ(screen->mvView()->navigationMode(), 4u);
    // The interaction behaviour enforces the same mode that the canvas reports.
    EXPECT_EQ(screen->interactionBehavior()->enforcedNavigationMode(), 4u);
    EXPECT_EQ(screen->handlesState(), QVCropOverlayStateFaded);
    EXPECT_EQ(screen->cropDrawer()->gridOpacity(), 0.0);
    EXPECT_TRUE(screen->fullScreenGrid());
    ASSERT_TRUE(screen->longPressRecognizer());
    EXPECT_DOUBLE_EQ(screen->longPressRecognizer()->minimumPressDuration(), 0.05);
    EXPECT_DOUBLE_EQ(screen->darkOverlayOpacity(), 0.5);

    // A long press without a slider shows and hides the grid and resets nothing.
    const MVRect whole = processor()->cropRectangle();
    pf::TouchSynthesizer touches{window};
    touches.touchDown(0, windowPoint({150, 100}));
    // 0.1 seconds is past the minimum press of 0.05, so the recognizer has fired and the darkening
    // is lifted while the finger rests.
    advanceFrames(0.1);
    EXPECT_EQ(screen->cropDrawer()->gridOpacity(), 0.25);
    EXPECT_DOUBLE_EQ(screen->darkOverlayOpacity(), 0.0);
    touches.touchUp(0);
    // Long enough for the grid to fade out and the darkening to return after the finger lifts.
    advanceFrames(0.3);
    EXPECT_EQ(screen->cropDrawer()->gridOpacity(), 0.0);
    EXPECT_DOUBLE_EQ(screen->darkOverlayOpacity(), 0.5);
    EXPECT_EQ(processor()->cropRectangle(), whole);

    // The vertical slider: the grid over the canvas while dragged, then a rectangle on the picture.
    select("Perspective", "Vertical");
    // The slider is driven through its pan callback. Began, Changed and Ended have to come in this
    // order, as the grid appears on the first and the rectangle is reset after the last.
    auto& adjust = *screen->adjustBehavior();
    adjust.mvViewPanned(pf::GestureRecognizerState::Began, {0, 0});
    EXPECT_EQ(screen->cropDrawer()->gridOpacity(), 0.25);
    // Skew's grid covers the full canvas, so its density follows the width of the canvas and not
    // that of the crop rectangle.
    EXPECT_EQ(screen->cropDrawer()->gridColumns(),
              QVCropBaseViewController::gridDensityForLength(screen->mvView()->bounds().width()));
    for (int i = 0; i < 4; ++i) {
        adjust.mvViewPanned(pf::GestureRecognizerState::Changed, {40, 0});
        frame();
    }
    adjust.mvViewPanned(pf::GestureRecognizerState::Ended, {0, 0});
    advanceFrames(0.3);
    EXPECT_GT(std::abs(processor()->perspectiveVertical()), 0.01);
    const MVRect reset = processor()->cropRectangle();
    // The tilt leaves less usable picture than before, so the new rectangle must have a smaller
    // area than the untouched one.
    EXPECT_LT(reset.width * reset.height, whole.width * whole.height);
    // If all four corners lie on the tilted picture, the straight-sided rectangle between them
    // holds no empty area.
    for (pf::Point corner : {processor()->topLeft(), processor()->topRight(), processor()->bottomLeft(),
                             processor()->bottomRight()})
        EXPECT_TRUE(processor()->isPointInTexture(corner)) << corner.x << ", " << corner.y;
    EXPECT_DOUBLE_EQ(screen->darkOverlayOpacity(), 0.5);
    // A single undo has to restore both the slider's value and the rectangle, as the reset belongs
    // to the same step.
    press(QVStateBarItemUndo);
    EXPECT_EQ(processor()->perspectiveVertical(), 0);
    EXPECT_EQ(processor()->cropRectangle(), whole);
}

// An accept whose full-size texture cannot be made keeps the screen open with the message.
class QVSkewStripScreenTest : public QVSkewScreenTest {
protected:
    // A strip 4000 wide and 2 high grows greatly when turned: at 0.3 radians its bounds are about
    // 3822x1184, some 560 times the area of the photo.
    cv::Size photoSize() const override { return cv::Size(4000, 2); }
};

TEST_F(QVSkewStripScreenTest, AnAcceptThatCannotMakeItsTextureLeavesTheScreenOpen) {
    open();
    // The angle is set on the processor directly and processed at once, so the output is up to
    // date before the context's limit is changed.
    processor()->setRotationAngle(0.3);
    processor()->process();
    // Changed only after the screen has opened, so that opening and the first processing run under
    // the usual limit.
    context->setMaxTextureSize(1 << 20);
    // The counter is shared between the test and the delegate, so the test can read it whatever
    // happens to the delegate.
    auto log = std::make_shared<int>(0);
    struct Delegate : QVFeatureViewControllerDelegate {
        std::shared_ptr<int> accepted;
        void featureViewControllerRejectedChanges(QVFeatureViewController&) override {}
        void featureViewControllerAcceptedChanges(QVFeatureViewController&, const std::shared_ptr<MVTexture>&,
                                                  bool) override {
            ++*accepted;
        }
    };
    auto delegate = std::make_shared<Delegate>();
    // Must be set before the accept, because the callback dereferences it. The local pointer also
    // keeps the delegate alive during the call.
    delegate->accepted = log;
    screen->setDelegate(delegate);
    // Calls the accept directly, without the button, and the results are checked with no frame in
    // between.
    screen->acceptChangesWithEditedTexture(screen->featureTexture());
    EXPECT_EQ(*log, 0) << "nothing is handed on";
    EXPECT_CONTAINS(screen->lastAcceptError(), "could not be made");
    EXPECT_TRUE(screen->presentedViewController()) << "the message";
    // The failed accept has to undo its own preparations: the crop is no longer applied, the
    // screen shows the processor's output again, and no snapshot is left over the canvas.
    EXPECT_FALSE(processor()->applyCrop());
    EXPECT_EQ(screen->featureTexture(), processor()->outputTexture());
    EXPECT_FALSE(screen->uncroppedSnapshotView());
    // The checks since the limit was changed are all EXPECTs, so this line is reached even when
    // one of them fails.
    context->setMaxTextureSize(0);
}

}  // namespace QVCropScreensTest_
}  // namespace
