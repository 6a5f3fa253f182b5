// The Refit screen offscreen over a real photograph: its model (read by plistlib beside our
// reader), its start state, the refit and overlay animations on the manual clock, and the saved
// values as the items change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVAnimation.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/behaviors/QVValueAdjustBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/features/brushes/QVMaskBehavior.h"
#include "app/features/geometry/QVGeometryFeatureClasses.h"
#include "app/features/geometry/crop/QVCropAndRefitProcessor.h"
#include "app/features/geometry/crop/QVCropDrawer.h"
#include "app/features/geometry/crop/QVRefitViewController.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {
namespace QVRefitScreenTest_ {

// Checks the feature's model file first, then runs the controller in an offscreen window where
// time moves only when a test advances the clock. Selecting toolbar items moves the screen between
// slider, mask painting and crop; the controller keeps the saved counts while the processor holds
// the live ones that animations run through. Tests set the processor directly or feed the pan
// handler, step frames, and compare the two sets of values. The working texture's generation ID
// tells whether a full-size render has taken place.
TEST(QVRefitFeatureModelTest, ModelNamesItsItemsSliderTargetsAndMaskMode) {
    QVGeometryFeaturesRegisterClasses();
    const auto path = pf::Bundle::main().pathForResource("QVRefitFeatureModel", "plist");
    ASSERT_TRUE(path);
    auto feature = QVFeature::loadFeatureFromPlist(*path);
    ASSERT_TRUE(feature.ok()) << feature.error().localizedDescription();
    EXPECT_TRUE((*feature)->hasMaskMode());
    // Skips just the second reading when the interpreter or its module is absent; the checks made
    // with the application's own reader have already run.
    if (std::system("/usr/bin/python3 -c 'import plistlib' >/dev/null 2>&1") != 0)
        QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    // A folder of its own, removed with the script and its output.
    const qvtest::TemporaryDirectory scratch("refit_model");
    const std::string stem = (scratch.path() / "refit_model").string();
    const std::string script = stem + ".py", out = stem + ".out";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the interpreter opens the script.
    std::ofstream(script)
        << "import plistlib, sys, os\n"
           "m = plistlib.load(open(sys.argv[1], 'rb'))\n"
           "assert m['featureProcessorClass'] == 'QVCropAndRefitProcessor'\n"
           "assert m['hasMaskMode'] and m['hasUndoFunctionality']\n"
           "items = {i['key']: i for c in m['categories'] for i in c.get('items', [])}\n"
           "for c in m['categories']:\n"
           "    for x in [c] + c.get('items', []):\n"
           "        if 'imageName' in x: assert x['imageName'] in sys.argv[2].split(',') or os.path.exists(os.path.join(os.path.dirname(sys.argv[1]), x['imageName'] + '.png')), x['imageName']\n"
           "print(' '.join(sorted(items)))\n"
           "print(items['horizontal']['targetObjectValueKeyPath'], items['vertical']['targetObjectValueKeyPath'])\n";
    // The script gets the model path and a comma-separated list of drawn icon names; an image name
    // must be in that list or have a PNG beside the model. A failed Python assert gives a nonzero
    // exit status, and since both output streams go to the same file, its traceback becomes the
    // failure message.
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + path->string() + " " + qvtest::drawnIconNames() + " > " + out + " 2>&1").c_str()), 0)
        << std::ifstream(out).rdbuf();
    std::ifstream result(out);
    std::string keys, targets;
    std::getline(result, keys);
    std::getline(result, targets);
    // The script sorts the keys, so this order is alphabetical and does not depend on the order in
    // the model.
    EXPECT_EQ(keys, "crop freeze horizontal unfreeze vertical");
    // The two sliders name their targets by key path, matching the count properties that the tests
    // below read and set.
    EXPECT_EQ(targets, "colsToDecimate rowsToDecimate");
}

// Hosts the refit controller in a window of its own, without launching the application. The
// members are built by open(), not by SetUp, so each test must call it before using the screen.
class QVRefitScreenTest : public qvtest::FeatureScreenTest<QVRefitViewController> {
protected:
    void SetUp() override {
        QVGeometryFeaturesRegisterClasses();
        FeatureScreenTest::SetUp();
    }
    // An odd width stays odd as columns go in pairs: 40 per side leaves 301 - 80 = 221.
    cv::Size photoSize() const override { return cv::Size(301, 201); }
    // The controller is installed and laid out before the two frames run, so the first frames
    // already see a sized view.
    void open() {
        screen = std::make_shared<QVRefitViewController>(session);
        window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>()));
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        frame();
        frame();
    }
    void frame() { advance(1.0 / 60); }
    // Steps in sixtieths of a second, so 0.35 s is about 21 frames, beyond the 15 or so that a
    // 0.25 s animation needs.
    void advanceFrames(double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60) frame();
    }
    std::shared_ptr<QVCropAndRefitProcessor> processor() const { return screen->refitProcessor(); }
    // The parent item is selected before its child, as a user would reach it, with both found by
    // key path in the loaded model.
    void select(const std::string& item) {
        auto& toolbars = *screen->toolbarsViewController();
        toolbars.selectItem(screen->model()->itemForKeyPath("Refit"), true, true);
        toolbars.selectItem(screen->model()->itemForKeyPath("Refit." + item), true, true);
    }
};

TEST_F(QVRefitScreenTest, OpensFadedUnnavigableWithTheMaskReadyAndNoOverlay) {
    open();
    ASSERT_TRUE(processor());
    ASSERT_TRUE(screen->maskTexture());
    // These three compare identity, not content: controller and processor must share the same
    // texture objects, so paint on the mask reaches the processor without a copy.
    EXPECT_EQ(processor()->maskTexture(), screen->maskTexture());
    EXPECT_EQ(processor()->inputTexture(), screen->imageProcessorInputTexture());
    EXPECT_EQ(screen->featureTexture(), processor()->outputTexture());
    EXPECT_EQ(screen->handlesState(), QVCropOverlayStateFaded);
    EXPECT_EQ(screen->gridState(), QVCropOverlayStateHidden);
    EXPECT_TRUE(screen->cropOnAccept());
    EXPECT_TRUE(screen->displaysTransparentContent());
    EXPECT_TRUE(screen->isMaskEnabled());
    EXPECT_EQ(screen->mvView()->navigationMode(), 4u);
    EXPECT_EQ(screen->interactionBehavior()->enforcedNavigationMode(), 4u);
    auto mask = screen->maskBehavior();
    ASSERT_TRUE(mask);
    EXPECT_TRUE(mask->isEnabled());
    EXPECT_TRUE(mask->updateScreenOnPaint());
    // Painting starts in unfreeze mode although no item has been chosen yet.
    EXPECT_EQ(mask->brushMode(), QVRefitViewController::kUnfreezeBrushMode);
    EXPECT_DOUBLE_EQ(mask->brushStrength(), 0.6);
    EXPECT_FLOAT_EQ(processor()->maskColor().w, 0.0f) << "the picture opens untinted";
    // hideMask at alpha 0 makes no animation.
    screen->hideMask();
    EXPECT_FALSE(screen->maskAnimation());
}

// From 0 to a saved value of 40 columns and back: whole values only, 0.25 s each way, the crop
// rectangle on the recomposed rectangle at every frame; "crop" at the saved values animates nothing.
TEST_F(QVRefitScreenTest, RefitValuesAnimateBetweenMaskPaintingAndTheSavedValues) {
    open();
    select("horizontal");
    frame();
    // Setting the processor directly stands in for a slider drag; the controller's saved count
    // learns of it when the slider is left.
    processor()->setColsToDecimate(40);
    // Leaving the slider does two things in turn: the live 40 is saved in the controller, then the
    // processor is animated back to 0 so that the mask is painted on the full picture.
    select("freeze");
    EXPECT_DOUBLE_EQ(screen->colsToDecimate(), 40) << "leaving the slider saves its value";
    EXPECT_TRUE(screen->isRefitAnimationRunning());
    EXPECT_EQ(screen->interactionBehavior()->activeBehavior(),
              std::static_pointer_cast<QVFeatureInteractionProvider>(screen->maskBehavior()));
    EXPECT_EQ(screen->maskBehavior()->brushMode(), QVRefitViewController::kFreezeBrushMode);
    EXPECT_FALSE(screen->cropOnAccept());
    // Longer than the 0.25 s animation, so the values checked next are final ones.
    advanceFrames(0.35);
    EXPECT_DOUBLE_EQ(processor()->colsToDecimate(), 0);
    EXPECT_FALSE(screen->isRefitAnimationRunning());
    EXPECT_FLOAT_EQ(processor()->maskColor().w, 0.5f) << "the overlay fades in with mask painting";

    select("crop");
    EXPECT_EQ(screen->handlesState(), QVCropOverlayStateShown);
    std::vector<double> seen;
    // The 30-frame cap, half a second, ends the loop if the animation never finishes; the checks
    // on the last value and the count then fail.
    for (int i = 0; i < 30 && screen->isRefitAnimationRunning(); ++i) {
        frame();
        const double cols = processor()->colsToDecimate();
        seen.push_back(cols);
        EXPECT_EQ(cols, std::round(cols));
        const MVRect r = processor()->cropRectangle();
        EXPECT_NEAR(r.x, cols, 1e-3);
        // Columns leave both sides equally. At 10 the rectangle starts at 10 and is 281 wide; at
        // 40 it starts at 40 and is 221 wide.
        EXPECT_NEAR(r.width, 301 - 2 * cols, 1e-3);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_DOUBLE_EQ(seen.back(), 40);
    // 0.25 s at 60 frames is 15, and the bounds allow three frames either way.
    EXPECT_GE(seen.size(), 12u) << "about 0.25 s at 60 frames a second";
    EXPECT_LE(seen.size(), 18u);
    // The values may repeat, because they are rounded to whole numbers, but must not step back.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_FLOAT_EQ(processor()->maskColor().w, 0.0f) << "leaving mask painting fades the overlay out";

    // Already at the saved values: no new animation and the rectangle stays.
    auto last = screen->refitAnimation();
    // A rectangle a user might have chosen, well inside the recomposed picture: it spans 60 to 180
    // across, where 40 to 261 is available. A needless animation would put it back on the full
    // recomposed rectangle, which the last check would catch.
    processor()->setCropRectangle(MVRect{60, 20, 120, 120});
    const MVRect chosen = processor()->cropRectangle();
    select("horizontal");
    select("crop");
    // Compares the animation objects themselves, so even a new animation between equal values
    // would be noticed.
    EXPECT_EQ(screen->refitAnimation(), last);
    EXPECT_EQ(processor()->cropRectangle(), chosen);
}

// Covers the moment when live and saved counts differ. The 30 is saved, the run towards 0 is
// interrupted by going back to the slider, and the slider is left again mid-run. Saving the live
// value at that point would replace 30 with some number in between.
TEST_F(QVRefitScreenTest, LeavingTheSliderDuringARefitAnimationKeepsTheSavedValue) {
    open();
    select("vertical");
    frame();
    processor()->setRowsToDecimate(30);
    select("unfreeze");
    EXPECT_DOUBLE_EQ(screen->rowsToDecimate(), 30);
    EXPECT_EQ(screen->maskBehavior()->brushMode(), QVRefitViewController::kUnfreezeBrushMode);
    advanceFrames(0.1);
    // Fatal if the value has not moved yet: with the live count still at 30, a wrongly saved value
    // could not be told from the right one.
    ASSERT_LT(processor()->rowsToDecimate(), 30);
    // Back to the slider while the values still run towards 0, and away again at once.
    select("vertical");
    EXPECT_TRUE(screen->isRefitAnimationRunning());
    select("horizontal");
    EXPECT_DOUBLE_EQ(screen->rowsToDecimate(), 30) << "a running animation's value is not saved";
    // Lets the reversed run finish, so the processor too must end at the saved 30.
    advanceFrames(0.4);
    EXPECT_DOUBLE_EQ(processor()->rowsToDecimate(), 30);
}

// The frames of a refit animation go straight to the screen: the working texture is rendered once,
// by the last frame, at the values reached, as the processor renders them by itself.
TEST_F(QVRefitScreenTest, RefitAnimationFramesDrawTheScreenAndRenderOnceAtTheEnd) {
    open();
    select("horizontal");
    frame();
    processor()->setColsToDecimate(40);
    select("freeze");
    advanceFrames(0.35);
    ASSERT_FALSE(screen->isRefitAnimationRunning());
    EXPECT_FALSE(screen->refitAnimationDrawsScreen());
    // Taken at rest with the count at 0. As long as the ID stays the same, the working texture has
    // not been rendered again.
    const std::string atZero = processor()->workingTexture()->generationID();

    select("crop");
    ASSERT_TRUE(screen->isRefitAnimationRunning());
    int onScreen = 0;
    for (int i = 0; i < 30 && screen->isRefitAnimationRunning(); ++i) {
        frame();
        // The frame that ends the animation is left out of the checks, since that is the one
        // allowed to render the working texture.
        if (!screen->isRefitAnimationRunning()) break;
        EXPECT_TRUE(screen->refitAnimationDrawsScreen());
        EXPECT_EQ(processor()->workingTexture()->generationID(), atZero) << "frame " << i;
        ++onScreen;
    }
    // Guards against a loop that ends at once and so checks nothing; about 15 frames are expected.
    EXPECT_GE(onScreen, 10);
    // One more frame after the end, by which the direct drawing must be switched off.
    frame();
    EXPECT_FALSE(screen->refitAnimationDrawsScreen());
    EXPECT_DOUBLE_EQ(processor()->colsToDecimate(), 40);
    EXPECT_NE(processor()->workingTexture()->generationID(), atZero);
    // A second processor over the same input and mask goes straight to 40 with no animation. The
    // difference must be exactly 0, so the path taken to a value may leave no trace in the
    // picture.
    QVCropAndRefitProcessor direct(processor()->inputTexture(), processor()->maskTexture());
    direct.setColsToDecimate(40);
    direct.process();
    EXPECT_EQ(qvtest::largestDifference(processor()->workingTexture()->image(), direct.workingTexture()->image()), 0);
}

// A slider drag draws every step through the screen pass: the canvas shows the narrowed picture
// while the working texture stays unrendered; the drag's end renders it once at the final value,
// and at rest the canvas shows the picture the drag showed.
TEST_F(QVRefitScreenTest, ASliderDragDrawsTheScreenAndRendersTheWorkingTextureOnceAtTheEnd) {
    open();
    select("horizontal");
    // Lets the changes brought on by the selection finish, so that neither the ID nor the first
    // shot catches the screen halfway.
    advanceFrames(0.3);
    const std::string unrendered = processor()->workingTexture()->generationID();
    // The middle of the picture on the window's pixels, away from the crop handles.
    const auto middle = [&](const cv::Mat& shot) {
        // Goes from picture coordinates to the view, then to the window, and last to the pixels of
        // the shot, which may have more than one pixel per window unit.
        const pf::Rect content = convertRectFromContentToView(*screen->mvView(), pf::Rect::make(100, 60, 100, 80));
        const pf::Rect onWindow = screen->mvView()->convertRectToView(content, nullptr);
        const double scale = shot.cols / window->bounds().width();
        // Rounding goes inwards so that no partly covered edge pixel gets in. At scale 2, a left
        // edge of 10.3 and a width of 50.6 give pixels 21 to 121, inside the true span of 20.6 to
        // 121.8.
        const cv::Rect pixels(static_cast<int>(std::ceil(onWindow.minX() * scale)),
                              static_cast<int>(std::ceil(onWindow.minY() * scale)),
                              static_cast<int>(std::floor(onWindow.width() * scale)) - 1,
                              static_cast<int>(std::floor(onWindow.height() * scale)) - 1);
        // The intersection keeps the region within the shot, and the clone gives the result its
        // own pixels instead of a view into the larger image.
        return cv::Mat(shot(pixels & cv::Rect(0, 0, shot.cols, shot.rows))).clone();
    };
    const auto shot = [&] {
        // The pixels are cloned because the rendered image is released when the lambda returns.
        auto image = window->renderImage();
        EXPECT_TRUE(image.ok());
        return image.ok() ? (*image)->mat().clone() : cv::Mat();
    };
    const cv::Mat before = middle(shot());

    auto& drag = *screen->adjustBehavior();
    // The pan handler is called directly, so no touch recognition comes into play and the order
    // Began, Changed, Ended is up to the test.
    drag.mvViewPanned(pf::GestureRecognizerState::Began, {0, 0});
    EXPECT_TRUE(screen->processToScreen());
    for (int step = 0; step < 3; ++step) {
        drag.mvViewPanned(pf::GestureRecognizerState::Changed, {40, 0});
        // A frame after each change lets that step be drawn before the next one arrives.
        frame();
    }
    const double cols = processor()->colsToDecimate();
    // Makes sure the drag changed the picture enough for the comparison of shots to mean
    // something.
    EXPECT_GT(cols, 5);
    EXPECT_EQ(processor()->workingTexture()->generationID(), unrendered) << "no full-size render during the drag";
    const cv::Mat during = middle(shot());
    ASSERT_EQ(during.size(), before.size());
    EXPECT_GT(qvtest::largestDifference(during, before), 10) << "the drag shows the narrowed picture";

    // Ends with no further movement, so the count read during the drag must also be the final one.
    drag.mvViewPanned(pf::GestureRecognizerState::Ended, {0, 0});
    EXPECT_FALSE(screen->processToScreen());
    advanceFrames(0.3);
    EXPECT_DOUBLE_EQ(processor()->colsToDecimate(), cols);
    EXPECT_NE(processor()->workingTexture()->generationID(), unrendered) << "the end renders the full size";
    // The drag's picture came from the screen pass and this one from the rendered working texture,
    // so a difference of 2 is allowed where the two paths round differently.
    EXPECT_LE(qvtest::largestDifference(middle(shot()), during), 2) << "at rest the canvas shows what the drag showed";
}

}  // namespace QVRefitScreenTest_
}  // namespace
