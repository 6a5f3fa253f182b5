/*
 * Tests the urban screen without launching the application: a fixture puts the controller in a
 * window, calls its selection, toggle, colour and undo handlers directly, and sends synthesized
 * touches just for strokes. Each helper action is followed by a frame, after which the tests read
 * the threshold mask, the processor's values or the rendered picture. Undo is checked by counting
 * steps back through known states. A separate test without the fixture loads the feature's plist
 * with the application's reader, then has a Python script check the same file independently.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureType.h"
#include "app/features/brushes/models/QVRoundBrushModel.h"
#include "app/features/tone/QVUrbanProcessor.h"
#include "app/features/tone/QVUrbanViewController.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Color.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

// The urban screen driven as the toolbars and the canvas drive it: brush items paint the
// threshold mask, clears and strokes are undo steps, blend and texture items reach the processor.

namespace {
namespace QVUrbanViewControllerTests_ {

// Each test calls open() first; the other helpers use the screen and window it creates.
class QVUrbanViewControllerTest : public qvtest::FeatureScreenTest<QVUrbanViewController> {
protected:
    void open() {
        screen = std::make_shared<QVUrbanViewController>(session);
        window = pf::Window::make(pf::Screen::mainScreen());
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        // Layout is forced before the first frame, so the canvas has its bounds when stroke()
        // works out finger positions.
        window->layoutIfNeeded();
        frame();
    }
    // Advances by one sixtieth of a second. The helpers end with it so that the effect of an
    // action is in place before a test reads it.
    void frame() { advance(1.0 / 60); }
    QVFeatureItemPtr item(const char* keyPath) {
        auto found = screen->model()->itemForKeyPath(keyPath);
        // A missing key path records a failure that names it, but the test goes on with the null
        // item.
        EXPECT_NE(found, nullptr) << keyPath;
        return found;
    }
    void select(const char* category, const char* keyPath) {
        auto& toolbars = *screen->toolbarsViewController();
        // The category is selected before the item inside it, the order a user would follow in the
        // toolbars.
        toolbars.selectItem(item(category), true, true);
        toolbars.selectItem(item(keyPath), true, true);
        frame();
    }
    void toggle(const char* keyPath) {
        // Calls the handler the toolbar would call for a tap on a toggling item, so no button has
        // to be found or touched.
        screen->toolbarViewControllerDidTapToggleItem(*screen->toolbarsViewController(), item(keyPath));
        frame();
    }
    // A one-finger stroke across the middle of the canvas.
    void stroke(double dy = 0) {
        pf::TouchSynthesizer touches(window);
        const pf::Rect canvas = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
        touches.touchDown(0, {canvas.midX() - 60, canvas.midY() + dy});
        frame();
        // Six moves of 20 points take the finger from midX - 60 to midX + 60. A frame after each
        // lets the screen handle the stroke piece by piece rather than as one jump.
        for (int step = 1; step <= 6; ++step) {
            touches.touchMove(0, {canvas.midX() - 60 + 20 * step, canvas.midY() + dy});
            frame();
        }
        touches.touchUp(0);
        frame();
    }
    cv::Mat thresholdMask() { return screen->canvasTexture()->image(); }
    // Takes a plain function pointer, so the grey tests below can be passed by name. Pixels are
    // read as single bytes, which needs an 8-bit mask with one channel.
    static int count(const cv::Mat& grey, bool (*test)(int)) {
        int n = 0;
        for (int y = 0; y < grey.rows; ++y)
            for (int x = 0; x < grey.cols; ++x) n += test(grey.at<std::uint8_t>(y, x));
        return n;
    }
    void undo() {
        // Goes straight to the controller, so these tests do not depend on the state of the undo
        // button.
        screen->undoState();
        frame();
    }
    void redo() {
        screen->redoState();
        frame();
    }
};

// Mid grey of an 8-bit mask lies between 127 and 128, so either rounding is accepted.
bool isMidGrey(int v) { return v == 127 || v == 128; }
// Raised and lowered leave a gap around mid grey: 115 to 126 and 129 to 140 satisfy none of the
// three tests, so soft stroke edges are not counted as paint.
bool isRaised(int v) { return v > 140; }
bool isLowered(int v) { return v < 115; }

TEST_F(QVUrbanViewControllerTest, OpensOverAHalfSizeMidGreyThresholdMask) {
    const pf::Class* cls = QVFeatureType(QVFeatureTypeUrban).featureViewControllerClass();
    // Compares class objects by address: the feature type must lead to this very controller class.
    ASSERT_EQ(cls, &QVUrbanViewController::staticClass());
    open();
    ASSERT_TRUE(screen->featureProcessor());
    EXPECT_EQ(screen->canvasTexture()->size(), cv::Size2d(101, 68)) << "⌈201 / 2⌉ × ⌈135 / 2⌉";
    // The canvas and the processor share one texture object, so a stroke on the canvas reaches the
    // processor without a copy.
    EXPECT_EQ(screen->featureProcessor()->thresholdMaskTexture(), screen->canvasTexture());
    EXPECT_EQ(screen->canvasBehavior()->playbackProviderName(), std::optional<std::string>("UrbanCanvasBehavior"));
    const cv::Mat mask = thresholdMask();
    EXPECT_EQ(count(mask, isMidGrey), mask.rows * mask.cols);
    EXPECT_FALSE(screen->featureUndoBehavior()->canUndo()) << "the first clear is no step";
    // No brush exists until a brush item is selected.
    EXPECT_FALSE(screen->brush());
}

// Both brushes paint the mask, a clear puts it back to mid grey; each is one undo step.
TEST_F(QVUrbanViewControllerTest, BrushesPaintTheThresholdMaskAndClearsAreUndoable) {
    open();
    select("Threshold", "Threshold.Brush1");
    ASSERT_TRUE(screen->brush());
    EXPECT_EQ(screen->interactionBehavior()->activeBehavior(), screen->canvasBehavior());
    auto edges = std::dynamic_pointer_cast<MVEdgeAvoidingBrush>(screen->brush());
    ASSERT_TRUE(edges) << "the model's edge-avoiding brush";
    // The brush must look at the same picture the processor works on.
    EXPECT_EQ(edges->inputTexture(), screen->imageProcessorInputTexture());
    const cv::Mat before = screen->featureTexture()->image();
    stroke();
    // Snapshot with the first stroke alone, used below as the reference for the second undo and
    // for the redo.
    const cv::Mat raised = thresholdMask();
    EXPECT_GT(count(raised, isRaised), 50);
    EXPECT_EQ(count(raised, isLowered), 0);
    EXPECT_GT(qvtest::largestDifference(screen->featureTexture()->image(), before), 10) << "the picture changes";

    select("Threshold", "Threshold.Brush2");
    // Runs 30 points below the first stroke, so the lowered pixels lie beside the raised ones.
    stroke(30);
    EXPECT_EQ(screen->interactionBehavior()->activeBehavior(), screen->canvasBehavior());
    // Calls the deselection handler directly. It takes away the brush and the active behavior,
    // while the paint already in the mask stays, as the count below shows.
    screen->brush2Deselected();
    EXPECT_FALSE(screen->brush()) << "leaving the brush item drops the brush";
    EXPECT_FALSE(screen->interactionBehavior()->activeBehavior());
    EXPECT_GT(count(thresholdMask(), isLowered), 50);
    select("Threshold", "Threshold.ClearColorBrushes");
    EXPECT_EQ(count(thresholdMask(), isMidGrey), raised.rows * raised.cols);

    // Three steps are on the stack: first stroke, second stroke, clear. The three undos meet them
    // in reverse, so selecting and leaving brush items must add no steps of their own.
    undo();
    EXPECT_GT(count(thresholdMask(), isLowered), 50) << "undoing the clear brings the strokes back";
    undo();
    // With the second stroke gone, no lowered pixel may remain, since the first brush only raises.
    EXPECT_EQ(count(thresholdMask(), isLowered), 0);
    EXPECT_LE(qvtest::largestDifference(thresholdMask(), raised), 1) << "the first stroke alone";
    undo();
    EXPECT_EQ(count(thresholdMask(), isMidGrey), raised.rows * raised.cols);
    // One redo from the empty mask brings back just the first stroke; a difference of one grey
    // level is allowed.
    redo();
    EXPECT_LE(qvtest::largestDifference(thresholdMask(), raised), 1) << "the replayed stroke paints the same pixels";
}

TEST_F(QVUrbanViewControllerTest, BlendTextureAndTurnReachTheProcessor) {
    open();
    auto processor = screen->featureProcessor();
    select("BlendCategory", "BlendCategory.Blending.Multiply");
    EXPECT_EQ(processor->blendMode().value(), QVUrbanBlendModeMultiply);
    select("TextureCategory", "TextureCategory.Texture.Concrete");
    EXPECT_EQ(processor->urbanTextureName(), "UrbanConcrete.png");
    // Moved away from 1 so that the reset made by the next texture can be seen.
    processor->setOpacity(0.3);
    select("TextureCategory", "TextureCategory.Texture.Bricks");
    EXPECT_EQ(processor->urbanTextureName(), "UrbanBricks.png");
    EXPECT_DOUBLE_EQ(processor->opacity(), 1) << "a new texture starts at full opacity";
    // Five taps, one more than the full cycle: 90, 180, 270, 0 and 90 again, which proves that the
    // turn wraps around.
    for (std::uint64_t expected :
         {QVUrbanRotation90, QVUrbanRotation180, QVUrbanRotation270, QVUrbanRotation0, QVUrbanRotation90}) {
        toggle("TextureCategory.Texture.Bricks");
        EXPECT_EQ(processor->urbanRotation().value(), expected);
    }
    // Takes back the fifth tap alone, from 90 to 0; a stack that merged the taps would land
    // elsewhere.
    undo();
    EXPECT_EQ(processor->urbanRotation().value(), QVUrbanRotation0) << "each turn is one step";
    // The texture in use chosen again changes nothing, not even the opacity.
    processor->setOpacity(0.5);
    // The handler is called directly with the current texture. Treating it as a new choice would
    // put the opacity back to 1, so 0.5 must survive.
    screen->textureItemSelected(item("TextureCategory.Texture.Bricks"));
    EXPECT_DOUBLE_EQ(processor->opacity(), 0.5);
    screen->blendingItemSelected(item("BlendCategory.Blending.Multiply"));
    EXPECT_EQ(processor->blendMode().value(), QVUrbanBlendModeMultiply);
    select("TextureCategory", "TextureCategory.Texture.NoTexture");
    // Choosing no texture leaves the name unset, and the undo below restores the previous one.
    EXPECT_FALSE(processor->urbanTextureName());
    undo();
    EXPECT_EQ(processor->urbanTextureName(), "UrbanBricks.png");
}

// Brushes from recorded models: a missing model or type is an error; colours set red, green and
// blue of the selected colour item's key only.
TEST_F(QVUrbanViewControllerTest, BrushModelsAndColours) {
    open();
    // The failure comes back as a result carrying an error, and its description has to name the
    // part that is missing.
    auto none = screen->brushWithModel(nullptr);
    ASSERT_FALSE(none.ok());
    EXPECT_NE(none.error().localizedDescription().find("model"), std::string::npos);
    auto untyped = screen->brushWithModel(std::make_shared<QVRoundBrushModel>());
    ASSERT_FALSE(untyped.ok());
    EXPECT_NE(untyped.error().localizedDescription().find("model.brushType"), std::string::npos);

    auto processor = screen->featureProcessor();
    const MVVector3 above = processor->aboveThresholdColor();
    // Sent before a colour item is selected, when there is no key to write to. The upper colour
    // saved above is the witness.
    screen->colorPickerColorChanged(*screen->colorPicker(), pf::Color::rgba(0.2, 0.4, 0.6, 0.5));
    EXPECT_EQ(processor->aboveThresholdColor(), above) << "no colour item selected: nothing changes";
    select("Colors", "Colors.BelowThresholdColor");
    // Began, changed and ended follow the order of a finger on the picker. Processing to the
    // screen is on between the first and the last, and the whole gesture comes back with one undo.
    screen->colorPickerColorChangeBegan(*screen->colorPicker());
    EXPECT_TRUE(screen->processToScreen());
    screen->colorPickerColorChanged(*screen->colorPicker(), pf::Color::rgba(0.2, 0.4, 0.6, 0.5));
    screen->colorPickerColorChangeEnded(*screen->colorPicker());
    EXPECT_FALSE(screen->processToScreen());
    // The alpha of 0.5 is dropped: the processor's colour has three components. The float literals
    // match its precision, so exact equality works.
    EXPECT_EQ(processor->belowThresholdColor(), (MVVector3{0.2f, 0.4f, 0.6f}));
    undo();
    // The undo returns to black, the value before the gesture.
    EXPECT_EQ(processor->belowThresholdColor(), (MVVector3{0, 0, 0}));
}

// The feature model, read by Python's plistlib beside our reader: the handler keys the screen
// answers, eleven blend modes, texture and preset names of images the bundle holds, the colour
// items on the processor's colour keys and sliders only on input-model keys.
TEST(QVUrbanFeatureModelTest, ModelFileHoldsTheHandlersAndNamesBundleImages) {
    // This test has no fixture to prepare the classes, so it registers them itself before the
    // loader reads the plist.
    QVFeatureRegisterClasses();
    QVToneFeaturesRegisterClasses();
    const auto path = pf::Bundle::main().pathForResource("QVUrbanFeatureModel", "plist");
    ASSERT_TRUE(path);
    auto feature = QVFeature::loadFeatureFromPlist(*path);
    ASSERT_TRUE(feature.ok()) << feature.error().localizedDescription();

    // Placed after the check with our own reader, so that part runs even where Python is absent.
    // The probe is silent and only its exit status matters.
    if (std::system("/usr/bin/python3 -c 'import plistlib' >/dev/null 2>&1") != 0)
        QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    // A folder of its own, removed with the script and its output.
    const qvtest::TemporaryDirectory scratch("urban_model");
    const std::string stem = (scratch.path() / "urban_model").string();
    const std::string script = stem + ".py", out = stem + ".out";
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before Python opens it. A failed assert in the script ends it with a nonzero status. Texture
    // items without a value are skipped; the other names, with those from the presets, must be
    // bare file names found beside the plist. The sliders leave out items that name a target
    // object of their own. Both key lists are sorted, so the order in the plist does not matter.
    std::ofstream(script)
        << "import os, plistlib, sys\n"
           "m = plistlib.load(open(sys.argv[1], 'rb'))\n"
           "bundle = os.path.dirname(sys.argv[1])\n"
           "assert m['featureProcessorClass'] == 'QVUrbanProcessor'\n"
           "assert m['hasMaskMode'] and m['hasColorPicker'] and m['hasUndoFunctionality']\n"
           "items = [i for c in m['categories'] for i in c.get('items', [])]\n"
           "byKey = {i['key']: i for i in items}\n"
           "for key in ('Brush1', 'Brush2'):\n"
           "    v = byKey[key]['value']\n"
           "    assert v['type'] == 'QVBrushWrapperModel' and v['model']['brushModel']['brushType'], key\n"
           "assert byKey['ClearColorBrushes']['type'] == 'QVFeatureActionItem'\n"
           "blend = byKey['Blending']\n"
           "assert blend['isOneOfManyCollection'] and len(blend['items']) == 11\n"
           "assert all(i['value']['type'] == 'QVUrbanBlendMode' for i in blend['items'])\n"
           "names = [i['value'] for i in byKey['Texture']['items'] if 'value' in i]\n"
           "presets = [i for c in m['categories'] if c.get('type') == 'QVFeaturePresetsCategory' for i in c['items']]\n"
           "names += [p['inputModel']['urbanTextureName'] for p in presets if 'urbanTextureName' in p['inputModel']]\n"
           "for n in names: assert '/' not in n and os.path.isfile(os.path.join(bundle, n)), n\n"
           "colors = sorted(i['targetObjectValueKeyPath'] for i in items if i['type'] == 'QVFeatureColorItem')\n"
           "sliders = sorted(i['targetObjectValueKeyPath'] for i in items if i['type'] == 'QVFeatureValueItem' "
           "and 'targetObjectKeyPath' not in i)\n"
           "print(' '.join(colors))\n"
           "print(' '.join(sliders))\n"
           "print(len(presets), len(set(names)))\n";
    // Error output goes into the same file as normal output, so a failed assert's traceback
    // appears in the test's message.
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + path->string() + " > " + out + " 2>&1").c_str()), 0)
        << std::ifstream(out).rdbuf();
    std::ifstream result(out);
    std::string colors, sliders, counts;
    // The three lines are read in the order the script prints them: colour keys, slider keys,
    // counts.
    std::getline(result, colors);
    std::getline(result, sliders);
    std::getline(result, counts);
    EXPECT_EQ(colors, "aboveThresholdColor belowThresholdColor");
    EXPECT_EQ(sliders, "opacity realism smoothness threshold");
    // The second number counts distinct names over texture items and presets together: four items
    // and four presets using the same four images give 4, while a preset with an image outside the
    // list would make it 5.
    EXPECT_EQ(counts, "4 4") << "four presets; four textures, each used";
}

}  // namespace QVUrbanViewControllerTests_
}  // namespace
