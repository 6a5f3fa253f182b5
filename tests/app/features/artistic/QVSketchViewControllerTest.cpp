// The Sketch screen in an offscreen window over a real photograph: its model (read by Python's
// plistlib too), the half-size float canvas, papers that turn on each tap, stroke images, darken
// and lighten strokes that change the sketch only where they were painted, and the clear item as
// an undoable step.
#include "app/features/artistic/QVSketchViewController.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVPainter.h"
#include "MVEngine/painting/MVPainterPoint.h"
#include "MVEngine/painting/MVTouchCollector.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "app/feature/model/QVFeature.h"
#include "app/features/artistic/QVArtisticFeatureClasses.h"
#include "app/features/artistic/QVSketchProcessor.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {
namespace QVSketchViewControllerTest_ {

// Puts the sketch screen in a window and works it by direct calls instead of touches. The helpers
// that act on the screen end with a frame, so a test can look at the outcome straight after the
// call.
class QVSketchScreenTest : public qvtest::FeatureScreenTest<QVSketchViewController> {
protected:
    void SetUp() override {
        // The class registration precedes the base set-up, so the names are known before a feature
        // model can be loaded.
        QVArtisticFeaturesRegisterClasses();
        qvtest::FeatureScreenTest<QVSketchViewController>::SetUp();
    }
    // Each test of this fixture calls this first, since the other helpers reach through the
    // screen. The window gets its root controller before it is shown and laid out, and two frames
    // then pass before anything is checked.
    void open() {
        screen = std::make_shared<QVSketchViewController>(session);
        window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>()));
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        frame();
        frame();
    }
    // Time is moved on by hand, one sixtieth of a second per call.
    void frame() { advance(1.0 / 60); }
    std::shared_ptr<QVSketchProcessor> processor() const { return screen->sketchProcessor(); }
    // An unknown key path is recorded as a failure and returned as null; the test is not stopped
    // here.
    QVFeatureItemPtr item(const std::string& keyPath) const {
        auto found = screen->model()->itemForKeyPath(keyPath);
        EXPECT_TRUE(found) << keyPath;
        return found;
    }
    // Selects the key paths in the order given, a category before its item, with one frame after
    // the last. When the category is already open, the item alone is passed, as with "Paper.Grey"
    // below.
    void select(const std::vector<std::string>& keyPaths) {
        for (const auto& keyPath : keyPaths) screen->toolbarsViewController()->selectItem(item(keyPath), true, true);
        frame();
    }
    // Calls the delegate method for a tap on the item already selected. Without a selection the
    // assertion leaves this helper only, so the test itself runs on.
    void toggleSelected() {
        ASSERT_TRUE(screen->selectedItem());
        screen->toolbarViewControllerDidTapToggleItem(*screen->toolbarsViewController(), screen->selectedItem());
        frame();
    }
    // Hands the button's number to the state bar handler directly, so no button has to be visible
    // or enabled for the press.
    void press(std::uint64_t button) {
        screen->stateBarViewItemPressed(*screen->stateBar(), button);
        frame();
    }
    // One finger's stroke through the canvas behaviour's painter, in content pixels.
    void stroke(const std::vector<pf::Point>& points) {
        // The painter receives the calls a touch collector would make: one start, one call for
        // each further point, then one finish. Three points give one start, two collected touches
        // and one finish. The list must not be empty, because its first point is read
        // unconditionally.
        auto painter = screen->canvasBehavior()->painter();
        auto collector = painter->touchDelegateForMVView();
        auto point = [](pf::Point content) {
            auto p = MVPainterPoint::point();
            p->setContentPosition(content);
            p->setZoomScale(1);
            return p;
        };
        painter->mvTouchCollectorStartedStrokeAt(*collector, point(points.front()));
        for (std::size_t i = 1; i < points.size(); ++i) painter->mvTouchCollectorCollectedStrokeTouch(*collector, point(points[i]));
        painter->mvTouchCollectorFinishedStroke(*collector, false);
        frame();
    }
    cv::Mat canvas() const {
        // The texture's memory holds 16-bit floats.
        const cv::Mat raw = screen->canvasTexture()->image();
        cv::Mat values;
        // The header over the texture's memory is temporary, and convertTo fills a separate
        // matrix. Canvases kept by a test therefore stay as they were while later strokes and
        // undos change the texture.
        cv::Mat(raw.size(), CV_16FC1, const_cast<unsigned char*>(raw.data), raw.step).convertTo(values, CV_32F);
        return values;
    }
    cv::Mat result() const {
        // Renders at once with the current settings instead of waiting for the screen to do it.
        // The clone keeps the picture when a later call renders into the texture again.
        processor()->process();
        return screen->featureTexture()->image().clone();
    }
};

TEST(QVSketchCanvasSizeTest, HalfTheInputRoundedUp) {
    // Each side is halved and rounded up on its own: 1001 gives 500.5 and so 501, 751 gives 376,
    // and 3 by 2 gives 2 by 1. Rounding up also keeps a side of 1 at 1, where rounding down would
    // leave an empty canvas.
    for (const auto& [in, out] : std::vector<std::pair<cv::Size2d, cv::Size>>{
             {{1001, 751}, {501, 376}}, {{1000, 750}, {500, 375}}, {{1, 1}, {1, 1}}, {{3, 2}, {2, 1}}})
        EXPECT_EQ(QVSketchViewController::canvasSizeForInputSize(in), out) << in;
}

TEST_F(QVSketchScreenTest, OpensWithTheFirstPaperAndANeutralHalfSizeFloatCanvas) {
    open();
    ASSERT_TRUE(processor());
    EXPECT_EQ(processor()->paperTextureName(), std::optional<std::string>("SketchPaperWhite.png"));
    // By the halving rule, 101 by 68 belongs to an input 201 or 202 pixels wide and 135 or 136
    // high.
    EXPECT_EQ(screen->canvasTexture()->size(), cv::Size2d(101, 68));
    EXPECT_EQ(screen->canvasTexture()->pixelFormat(), MVGLPixelFormat(MVGLPixelFormatR16Float));
    const cv::Mat values = canvas();
    double low = 0, high = 0;
    // When the smallest and the largest value are both 0.5, every pixel is 0.5.
    cv::minMaxLoc(values, &low, &high);
    EXPECT_FLOAT_EQ(float(low), 0.5f);
    EXPECT_FLOAT_EQ(float(high), 0.5f);
    EXPECT_EQ(screen->mode(), QVBrushesBaseViewController::kModeNone);
}

// An undo back to the very start resets the processor through the framework, which names no
// paper: the screen puts the first paper back, so the start looks exactly as it did on opening.
TEST_F(QVSketchScreenTest, AnUndoToTheStartShowsTheFirstPaperAgain) {
    open();
    // The reference is rendered before any choice is made, so it shows the first paper without a
    // stroke image chosen by the test.
    const cv::Mat opened = result();
    select({"Paper", "Paper.Grey"});
    ASSERT_EQ(processor()->paperTextureName(), std::optional<std::string>("SketchPaperGrey.png"));
    select({"Strokes", "Strokes.Ink"});
    ASSERT_TRUE(screen->featureUndoBehavior()->canUndo());
    // Bounded at four presses, so that an undo that never runs out ends in the failed assertion
    // below and not in an endless loop.
    for (int i = 0; i < 4 && screen->featureUndoBehavior()->canUndo(); ++i) press(QVStateBarItemUndo);
    ASSERT_FALSE(screen->featureUndoBehavior()->canUndo()) << "back at the start";
    EXPECT_EQ(processor()->paperTextureName(), std::optional<std::string>("SketchPaperWhite.png"));
    EXPECT_EQ(qvtest::largestDifference(result(), opened), 0) << "the start as it was on opening";
    // One redo from the start brings back the first choice, the grey paper. This shows that
    // restoring the white paper on the way back did not cost the redo steps.
    press(QVStateBarItemRedo);
    EXPECT_EQ(processor()->paperTextureName(), std::optional<std::string>("SketchPaperGrey.png"));
}

TEST_F(QVSketchScreenTest, PapersTurnOnEachTapAndStrokeImagesLoadOnce) {
    open();
    select({"Paper", "Paper.Cream"});
    EXPECT_EQ(processor()->paperTextureName(), std::optional<std::string>("SketchPaperCream.png"));
    EXPECT_EQ(processor()->paperRotation().value(), 0u);
    // The toggles step the turn by one and wrap after 3, from the 0 that a newly chosen paper has.
    for (std::uint64_t expected : {1u, 2u, 3u, 0u}) {
        toggleSelected();
        EXPECT_EQ(processor()->paperRotation().value(), expected);
    }
    // Goes from 0 to 1, so that the check below has a turn that could be lost.
    toggleSelected();
    // The paper in use chosen again keeps its turn; another paper starts upright.
    screen->paperItemSelected(item("Paper.Cream"));
    EXPECT_EQ(processor()->paperRotation().value(), 1u);
    select({"Paper.Grey"});
    EXPECT_EQ(processor()->paperRotation().value(), 0u);
    // A turn is one undo step.
    toggleSelected();
    ASSERT_EQ(processor()->paperRotation().value(), 1u);
    // The turn is the latest step, so a single undo takes it from 1 back to 0.
    press(QVStateBarItemUndo);
    EXPECT_EQ(processor()->paperRotation().value(), 0u);

    select({"Strokes", "Strokes.Charcoal"});
    // The texture itself is kept, not just its name: a reload would leave the name equal but give
    // another object, which the comparison below would notice.
    const auto texture = processor()->sketchTexture();
    EXPECT_EQ(processor()->sketchTextureName(), std::optional<std::string>("SketchStrokesCharcoal.png"));
    screen->strokesItemSelected(item("Strokes.Charcoal"));
    EXPECT_EQ(processor()->sketchTexture(), texture) << "the stroke image in use is not loaded again";
}

TEST_F(QVSketchScreenTest, DarkenAndLightenChangeTheSketchOnlyWhereTheyPaintAndClearingIsUndoable) {
    open();
    select({"Strokes", "Strokes.Pencil"});
    // Rendered after the stroke image is chosen and before any painting, so that later differences
    // come from the canvas alone.
    const cv::Mat unpainted = result();
    select({"Brushes", "Brushes.Darken"});
    EXPECT_EQ(screen->mode(), QVBrushesBaseViewController::kModeBrush);
    // The cast gives null for another kind of brush, and the assertion stops the test before the
    // pointer is used.
    auto brush = std::dynamic_pointer_cast<MVEdgeAvoidingBrush>(processor()->brush());
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->inputTexture(), processor()->edgeAvoidingTexture()) << "the first stroke avoids the edges";
    stroke({{40, 40}, {80, 45}, {120, 50}});
    const cv::Mat darkCanvas = canvas();
    // The comparison yields 255 where the canvas moved away from neutral and 0 elsewhere. A 16-bit
    // float holds 0.5 exactly and has steps of about 0.0005 just above it, so the threshold passes
    // over a change of one or two such steps.
    cv::Mat changed = cv::abs(darkCanvas - 0.5f) > 1e-3f;
    ASSERT_GT(cv::countNonZero(changed), 20) << "the darken brush painted the canvas";
    double low = 1;
    cv::minMaxLoc(darkCanvas, &low);
    EXPECT_LT(low, 0.45) << "below neutral";
    const cv::Mat darkened = result();

    // Outside the painted area (widened by the bilinear footprint) the sketch is the unpainted one.
    cv::Mat area;
    // The mask grows by one canvas pixel on each side, is brought to the size of the result, and
    // grows by two result pixels more. Where the result is twice the canvas, one painted pixel
    // becomes 3 by 3, then 6 by 6, then 10 by 10. Nearest-neighbour scaling keeps the mask at 0
    // and 255.
    cv::dilate(changed, area, cv::Mat::ones(3, 3, CV_8U));
    cv::resize(area, area, unpainted.size(), 0, 0, cv::INTER_NEAREST);
    cv::dilate(area, area, cv::Mat::ones(5, 5, CV_8U));
    cv::Mat outsideNow = darkened.clone(), outsideBefore = unpainted.clone();
    // Blackening the same area in both copies leaves only the outside to differ. The maximum norm
    // of 0 then means that no channel of any outside pixel changed.
    outsideNow.setTo(cv::Scalar::all(0), area);
    outsideBefore.setTo(cv::Scalar::all(0), area);
    EXPECT_EQ(cv::norm(outsideNow, outsideBefore, cv::NORM_INF), 0);
    cv::Mat greyNow, greyBefore;
    cv::cvtColor(darkened, greyNow, cv::COLOR_RGBA2GRAY);
    cv::cvtColor(unpainted, greyBefore, cv::COLOR_RGBA2GRAY);
    // Both means are taken over the painted area only, and the darkened one must be lower by more
    // than 3 grey levels. Over the whole picture the unchanged pixels would thin out the
    // difference.
    EXPECT_LT(cv::mean(greyNow, area)[0], cv::mean(greyBefore, area)[0] - 3) << "darker where painted";

    select({"Brushes.Lighten"});
    // This line runs at height 100, while the darken stroke ran between 40 and 50.
    stroke({{40, 100}, {120, 100}});
    double high = 0;
    cv::minMaxLoc(canvas(), nullptr, &high);
    EXPECT_GT(high, 0.55) << "above neutral";
    // Holds both strokes, whereas darkCanvas holds the first alone; the undo and redo checks below
    // tell their steps apart by these two.
    const cv::Mat bothCanvas = canvas();

    // Clear: neutral everywhere; undo gives the strokes back bit for bit, redo clears again.
    select({"Brushes.ClearBrushes"});
    cv::Mat values = canvas();
    cv::minMaxLoc(values, &low, &high);
    EXPECT_FLOAT_EQ(float(low), 0.5f);
    EXPECT_FLOAT_EQ(float(high), 0.5f);
    // The stroke image and paper are still those of the unpainted render, so an equal picture
    // shows that the clear reset the canvas and left the other settings alone.
    EXPECT_EQ(cv::norm(result(), unpainted, cv::NORM_INF), 0);
    // The steps on the stack are darken, lighten and clear. The first undo gives both strokes, the
    // second the darken stroke alone; the first redo gives both again and the second clears.
    press(QVStateBarItemUndo);
    EXPECT_EQ(cv::norm(canvas(), bothCanvas, cv::NORM_INF), 0);
    press(QVStateBarItemUndo);
    EXPECT_EQ(cv::norm(canvas(), darkCanvas, cv::NORM_INF), 0) << "the lighten stroke undone";
    press(QVStateBarItemRedo);
    EXPECT_EQ(cv::norm(canvas(), bothCanvas, cv::NORM_INF), 0) << "the lighten stroke replays exactly";
    press(QVStateBarItemRedo);
    cv::minMaxLoc(canvas(), &low, &high);
    EXPECT_FLOAT_EQ(float(high), 0.5f);

    // Calls the deselection handler directly, without going through the toolbar.
    screen->lightenDeselected();
    EXPECT_EQ(screen->mode(), QVBrushesBaseViewController::kModeNone) << "back to navigation";
}

// The feature model, read by Python's plistlib beside our reader.
TEST(QVSketchFeatureModelTest, ModelFileHoldsPapersStrokesBrushesSlidersPresetsAndMask) {
    QVArtisticFeaturesRegisterClasses();
    const auto path = pf::Bundle::main().pathForResource("QVSketchFeatureModel", "plist");
    ASSERT_TRUE(path);
    // Our own reader goes first, so a model it cannot load fails the test even where Python is not
    // installed.
    auto feature = QVFeature::loadFeatureFromPlist(*path);
    ASSERT_TRUE(feature.ok()) << feature.error().localizedDescription();

    // Tries the import itself, so a Python without plistlib also leads to the skip. The shell's
    // output is discarded, as only the exit status counts.
    if (std::system("/usr/bin/python3 -c 'import plistlib' >/dev/null 2>&1") != 0)
        QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    // A folder of its own, removed with the script and its output.
    const qvtest::TemporaryDirectory scratch("sketch_model");
    const std::string stem = (scratch.path() / "sketch_model").string();
    const std::string script = stem + ".py", out = stem + ".out";
    // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
    // the script before Python is started. In the script a failed assert or a missing key ends
    // Python with a non-zero status, while success prints two lines: the sorted slider key paths
    // and the number of presets. The images named by papers, strokes and presets are looked for in
    // the folder of the model file.
    std::ofstream(script)
        << "import os, plistlib, sys\n"
           "m = plistlib.load(open(sys.argv[1], 'rb'))\n"
           "bundle = os.path.dirname(sys.argv[1])\n"
           "assert m['featureProcessorClass'] == 'QVSketchProcessor'\n"
           "assert m['hasMaskMode'] and m['hasUndoFunctionality']\n"
           "cats = {c.get('key', c.get('type')): c for c in m['categories']}\n"
           "for key, path in (('Paper', 'paperTextureName'), ('Strokes', 'sketchTextureName')):\n"
           "    c = cats[key]\n"
           "    assert c['isOneOfManyCollection'] and c['targetObjectItemKeyPath'] == path\n"
           "    for i in c['items']: assert os.path.isfile(os.path.join(bundle, i['value'])), i['value']\n"
           "brushes = {i['key']: i for i in cats['Brushes']['items']}\n"
           "assert not cats['Brushes'].get('isOneOfManyCollection')\n"
           "for key, tone in (('Darken', '(0, 0, 0, 1)'), ('Lighten', '(1, 1, 1, 1)')):\n"
           "    b = brushes[key]['value']\n"
           "    assert b['type'] == 'QVBrushWrapperModel'\n"
           "    assert b['model']['brushModel']['brushType'] == 'QVBrushTypeEdgeAvoiding'\n"
           "    assert b['model']['brushModel']['intensity'] == tone\n"
           "assert brushes['ClearBrushes']['type'] == 'QVFeatureActionItem'\n"
           "assert [i['key'] for i in cats['Tools']['items']] == ['Brush']\n"
           "assert 'QVFeatureMaskCategory' in cats\n"
           "items = [i for c in m['categories'] for i in c.get('items', [])]\n"
           "sliders = sorted(i['targetObjectValueKeyPath'] for i in items if i['type'] == 'QVFeatureValueItem')\n"
           "presets = cats['Presets']['items']\n"
           "for p in presets:\n"
           "    for k in ('sketchTextureName', 'paperTextureName'):\n"
           "        assert os.path.isfile(os.path.join(bundle, p['inputModel'][k])), p\n"
           "print(' '.join(sliders))\n"
           "print(len(presets))\n";
    // Error output goes to the same file as the two lines; it is parsed only after a zero exit
    // status, so a traceback is never taken for the slider list.
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + path->string() + " > " + out + " 2>&1").c_str()), 0);
    std::ifstream result(out);
    std::string sliders, presets;
    std::getline(result, sliders);
    std::getline(result, presets);
    // The script sorts the key paths, so their order in the model does not matter. A value item
    // added to, removed from or renamed in the model's categories has to be changed here too, in
    // sorted place.
    EXPECT_EQ(sliders, "colorOverlay contrast crossScaling details edgeContrast edgeDetails edgeIntensity lightness "
                       "paperOpacity rotation rotationThreshold scaling transition");
    // Compared as text, just as the script printed it. It counts the entries standing directly in
    // the Presets category.
    EXPECT_EQ(presets, "4");
}

}  // namespace QVSketchViewControllerTest_
}  // namespace
