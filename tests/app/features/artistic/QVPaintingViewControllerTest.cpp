// The Painting screen in an offscreen window over a real photograph: its model loads with its
// surfaces, styles, colour item and presets; surfaces reset the depth, styles load their strokes
// once and a second tap mirrors them; the canvas colour follows the picker as one undo step.
#include "app/features/artistic/QVPaintingViewController.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/features/artistic/QVArtisticFeatureClasses.h"
#include "app/features/artistic/QVPaintingProcessor.h"
#include "app/icons/QVFeatureIconsLoader.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {
namespace QVPaintingViewControllerTest_ {

// Drives a real screen through its own delegate methods, so each check covers the path from a tap
// to the processor. Helpers end with a frame, and a test calls open() first because they all reach
// through screen.
class QVPaintingScreenTest : public qvtest::FeatureScreenTest<QVPaintingViewController> {
protected:
    // Registration comes before the base set-up, so whatever that creates by class name can
    // already be found.
    void SetUp() override {
        QVArtisticFeaturesRegisterClasses();
        qvtest::FeatureScreenTest<QVPaintingViewController>::SetUp();
    }
    cv::Size photoSize() const override { return cv::Size(240, 160); }
    void open() {
        screen = std::make_shared<QVPaintingViewController>(session);
        window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>()));
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        frame();
        frame();
    }
    // Steps time by one sixtieth of a second; the helpers call it last so that work put off to the
    // next frame is done before the test looks.
    void frame() { advance(1.0 / 60); }
    std::shared_ptr<QVPaintingProcessor> processor() const { return screen->featureProcessor(); }
    // Uses EXPECT because an ASSERT cannot leave a function that returns a value. A wrong key path
    // is recorded with its name, and the caller then gets null.
    QVFeatureItemPtr item(const std::string& keyPath) const {
        auto found = screen->model()->itemForKeyPath(keyPath);
        EXPECT_TRUE(found) << keyPath;
        return found;
    }
    // As the toolbars select it when tapped: the category, the collection, then the item.
    void select(const std::vector<std::string>& keyPaths) {
        // The paths are selected in the order given, outermost first, and a frame passes after the
        // last one rather than between them.
        for (const auto& keyPath : keyPaths) screen->toolbarsViewController()->selectItem(item(keyPath), true, true);
        frame();
    }
    // The ASSERT here leaves this helper and not the test, so after a failure the calling test
    // goes on with its next line.
    void toggleSelected() {
        ASSERT_TRUE(screen->selectedItem());
        screen->toolbarViewControllerDidTapToggleItem(*screen->toolbarsViewController(), screen->selectedItem());
        frame();
    }
    // Goes through the screen's bar handler and not the undo object, so undo and redo are tested
    // as the buttons run them.
    void press(std::uint64_t button) {
        screen->stateBarViewItemPressed(*screen->stateBar(), button);
        frame();
    }
};

// One long session on purpose: the undo count at the end depends on each selection and tap before
// it, so a step added in the middle changes the expected 9.
TEST_F(QVPaintingScreenTest, SurfacesResetTheDepthAndStylesLoadOnceAndMirrorOnEachTap) {
    open();
    ASSERT_TRUE(processor());
    // Compared by value with a default model. The same comparison after the last undo shows that
    // the start was reached again.
    EXPECT_TRUE(processor()->canvas()->isEqual(QVPaintingCanvasModel()));
    select({"CanvasCategory", "CanvasCategory.surface.Linen"});
    EXPECT_EQ(processor()->canvas()->normalTextureName(), "PaintingCanvasLinen.png");
    EXPECT_DOUBLE_EQ(processor()->depth(), 0.5);
    // The user's depth stays when the surface in use is chosen again, and goes back to 0.5 on another.
    processor()->setDepth(0.9);
    // Called on the screen directly, without the toolbars, so it tests the handler's own check for
    // an unchanged surface. It adds nothing to the undo count below.
    screen->surfaceItemSelected(item("CanvasCategory.surface.Linen"));
    EXPECT_DOUBLE_EQ(processor()->depth(), 0.9);
    select({"CanvasCategory", "CanvasCategory.surface.Coarse"});
    EXPECT_DOUBLE_EQ(processor()->depth(), 0.5);

    select({"StyleCategory", "StyleCategory.style.Broad"});
    EXPECT_EQ(processor()->stylization()->samplingTextureName(), "PaintingStrokesBroad.png");
    // Kept to compare with the texture after the same style is chosen again; a second load would
    // give another texture object.
    const auto strokes = processor()->samplingTexture();
    screen->styleItemSelected(item("StyleCategory.style.Broad"));
    EXPECT_EQ(processor()->samplingTexture(), strokes) << "the style in use is not loaded again";
    // Each tap on the selected style mirrors the strokes the next way; four taps come back.
    std::vector<std::uint64_t> seen;
    for (int tap = 0; tap < 4; ++tap) {
        toggleSelected();
        seen.push_back(processor()->samplingTransform().value());
    }
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 2, 3, 0}));
    // A fifth tap leaves the transform at 1. At 0, a style change that keeps the mirroring would
    // look the same as one that resets it.
    toggleSelected();
    // Another style keeps the mirroring.
    select({"StyleCategory", "StyleCategory.style.Fine"});
    EXPECT_EQ(processor()->samplingTransform().value(), 1u);
    EXPECT_EQ(processor()->stylization()->samplingTextureName(), "PaintingStrokesFine.png");

    // Each choice and each tap was one undo step: undo walks back through them to the start.
    std::size_t steps = 0;
    // The limit of 20 ends the loop with a failed count if undo should stay available for ever.
    while (screen->featureUndoBehavior()->canUndo() && steps < 20) {
        press(QVStateBarItemUndo);
        ++steps;
    }
    // Four selections made through the toolbars plus five taps give 9. The direct
    // surfaceItemSelected and styleItemSelected calls repeat the choice in use and leave no step.
    EXPECT_EQ(steps, 9u) << "two surfaces, two styles and five taps (the depth set by hand is no step)";
    EXPECT_TRUE(processor()->canvas()->isEqual(QVPaintingCanvasModel()));
    EXPECT_TRUE(processor()->stylization()->isEqual(QVPaintingStylizationModel()));
    EXPECT_EQ(processor()->samplingTransform().value(), 0u);
    // After nine undos the first redo brings back the oldest step, which is the choice of Linen
    // and not the last style.
    press(QVStateBarItemRedo);
    EXPECT_EQ(processor()->canvas()->normalTextureName(), "PaintingCanvasLinen.png");
}

TEST_F(QVPaintingScreenTest, CanvasColourFollowsThePickerAsOneUndoStep) {
    open();
    // Held by value, so it still has the starting colour after the picker has moved.
    const MVVector3 before = processor()->canvasColor();
    // Without the colour item selected the picker changes nothing.
    screen->colorPickerColorChanged(*screen->colorPicker(), pf::Color::rgba(1, 0, 0));
    EXPECT_EQ(processor()->canvasColor(), before);

    select({"CanvasCategory", "CanvasCategory.canvasColor"});
    // An ASSERT, because without an active colour item the picker's changes are ignored and the
    // checks after it would mean nothing. It also shows that the lookup returns the very item the
    // screen holds.
    ASSERT_EQ(screen->activeColorItem(), item("CanvasCategory.canvasColor"))
        << "the picker shows the canvas colour; selected: "
        << (screen->selectedItem() ? screen->selectedItem()->keyPath() : std::string("none"));
    // Began and Ended bracket the drag. The three colours between them are applied at once but end
    // up as a single undo step.
    screen->colorPickerColorChangeBegan(*screen->colorPicker());
    // Red alone moves while green and blue stay fixed, so the processor has to follow each
    // position and not just the last.
    for (double red : {0.2, 0.5, 0.8}) {
        screen->colorPickerColorChanged(*screen->colorPicker(), pf::Color::rgba(red, 0.3, 0.1));
        // The components are floats, so the double is narrowed first: 0.2 as a double is not the
        // same number as 0.2 as a float.
        EXPECT_FLOAT_EQ(processor()->canvasColor().x, float(red));
        // The colour item reaches the processor by the key canvasColor, so the keyed value has to
        // agree with the getter during the drag too.
        EXPECT_EQ(processor()->objectForKeyedSubscript("canvasColor"), valueWithMVVector3(processor()->canvasColor()));
    }
    screen->colorPickerColorChangeEnded(*screen->colorPicker());
    frame();
    EXPECT_FLOAT_EQ(processor()->canvasColor().y, 0.3f);
    ASSERT_TRUE(screen->featureUndoBehavior()->canUndo());
    press(QVStateBarItemUndo);
    EXPECT_EQ(processor()->canvasColor(), before) << "the whole drag is one step";
    // With one undo used up nothing is left, so neither the ignored change before the selection
    // nor the selection itself made a step.
    EXPECT_FALSE(screen->featureUndoBehavior()->canUndo());
    screen->canvasColorDeselected();
    EXPECT_FALSE(screen->activeColorItem()) << "deselecting the colour item hides the picker";
}

// The feature model, read by Python's plistlib beside our reader: the collections' values are the
// painting models, the sliders name processor keys, the presets hold stored input models.
TEST(QVPaintingFeatureModelTest, ModelFileHoldsItsCollectionsSlidersAndPresets) {
    // The plist gives its models by class name, so the classes are registered before it is read.
    QVArtisticFeaturesRegisterClasses();
    const auto path = pf::Bundle::main().pathForResource("QVPaintingFeatureModel", "plist");
    ASSERT_TRUE(path);
    auto feature = QVFeature::loadFeatureFromPlist(*path);
    ASSERT_TRUE(feature.ok()) << feature.error().localizedDescription();

    // The load by our own reader has been checked by now, so a machine without Python still runs
    // that half of the test.
    if (std::system("/usr/bin/python3 -c 'import plistlib' >/dev/null 2>&1") != 0)
        QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    // A folder of its own, removed with the script and its output.
    const qvtest::TemporaryDirectory scratch("painting_model");
    const std::string stem = (scratch.path() / "painting_model").string();
    const std::string script = stem + ".py", out = stem + ".out";
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete on disk before Python starts. A failed assert in it gives a non-zero exit, and its
    // three printed lines are sliders, preset count and images without a file.
    std::ofstream(script) << "import plistlib, sys, os\n"
                             "m = plistlib.load(open(sys.argv[1], 'rb'))\n"
                             "assert m['featureProcessorClass'] == 'QVPaintingProcessor'\n"
                             "assert m['hasMaskMode'] and m['hasColorPicker'] and m['hasUndoFunctionality']\n"
                             "items = [i for c in m['categories'] for i in c.get('items', [])]\n"
                             "byKey = {i['key']: i for i in items}\n"
                             "for key, kind in (('surface', 'QVPaintingCanvasModel'), ('style', 'QVPaintingStylizationModel')):\n"
                             "    c = byKey[key]\n"
                             "    assert c['isOneOfManyCollection']\n"
                             "    for s in c['items']: assert s['value']['type'] == kind, s\n"
                             "assert byKey['canvasColor']['type'] == 'QVFeatureColorItem'\n"
                             "assert byKey['canvasColor']['targetObjectValueKeyPath'] == 'canvasColor'\n"
                             "assert any(c.get('type') == 'QVFeatureMaskCategory' for c in m['categories'])\n"
                             "sliders = sorted(i['targetObjectValueKeyPath'] for i in items if i['type'] == 'QVFeatureValueItem')\n"
                             "presets = [i for c in m['categories'] if c.get('type') == 'QVFeaturePresetsCategory' for i in c['items']]\n"
                             "res = os.path.dirname(sys.argv[1])\n"
                             "def images(node):\n"
                             "    if isinstance(node, dict):\n"
                             "        if 'imageName' in node: yield node['imageName']\n"
                             "        for v in node.values(): yield from images(v)\n"
                             "    elif isinstance(node, list):\n"
                             "        for v in node: yield from images(v)\n"
                             "drawn = sorted({n for n in images(m) if not any(os.path.exists(os.path.join(res, n + e)) for e in ('', '.png'))})\n"
                             "assert all(c.get('imageName') for c in m['categories'] if c.get('type') != 'QVFeatureMaskCategory')\n"
                             "print(' '.join(sliders))\n"
                             "print(len(presets))\n"
                             "print(' '.join(drawn))\n";
    // Error output goes to the same file as the results, so a Python traceback lands there while
    // the non-zero status stops the test.
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + path->string() + " > " + out + " 2>&1").c_str()), 0);
    std::ifstream result(out);
    std::string sliders, presets, drawn;
    // Read in the order the script prints them; a new print has to be matched here.
    std::getline(result, sliders);
    std::getline(result, presets);
    std::getline(result, drawn);
    // Every image a cell names that is not a file of the bundle is one the icon loader draws.
    auto icons = QVFeatureIconsLoader::withSize({40, 40}, pf::Color::white(), pf::Color::white(), 1.5);
    std::istringstream drawnNames(drawn);
    for (std::string name; drawnNames >> name;) EXPECT_TRUE(icons->iconNamed(name, false)) << name;
    // The script sorts the names, so their order in the plist does not matter, but a key used by
    // two sliders would appear twice and fail.
    EXPECT_EQ(sliders, "balance brightness colorVariation contrast depth exposure hue lightDirection offset realism "
                       "samplingIntensity saturation shininess");
    EXPECT_EQ(presets, "4");
}

// A model inside the file that does not read is the load error, naming where it is.
TEST(QVPaintingFeatureModelTest, ABadModelInTheFileIsALoadErrorNamingItsKeyPath) {
    QVArtisticFeaturesRegisterClasses();
    const auto path = pf::Bundle::main().pathForResource("QVPaintingFeatureModel", "plist");
    ASSERT_TRUE(path);
    std::ifstream in(*path);
    // The extra brackets around the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last style item's model: its dictionary comes just before its type's name.
    const std::size_t at = text.rfind("<string>QVPaintingStylizationModel</string>");
    ASSERT_NE(at, std::string::npos);
    // Searching backwards from the type's name finds the nearest radius before it, which belongs
    // to that last style and not to an earlier one.
    const std::size_t radius = text.rfind("<key>radius</key>", at);
    ASSERT_NE(radius, std::string::npos);
    const std::size_t real = text.find("<real>", radius);
    const std::size_t end = text.find("</real>", real);
    // The 7 is the length of the closing tag, so the whole element goes: for <real>0.5</real> the
    // count is 9 + 7 = 16. The XML stays well formed, so the error has to come from reading the
    // model.
    text.replace(real, end + 7 - real, "<string>wide</string>");
    const qvtest::TemporaryDirectory scratch("painting_model_bad");
    const std::string bad = (scratch.path() / "QVPaintingFeatureModelBad.plist").string();
    std::ofstream(bad) << text;
    auto feature = QVFeature::loadFeatureFromPlist(bad);
    // An ASSERT, since error() is read next and has a meaning only when the load failed.
    ASSERT_FALSE(feature.ok());
    EXPECT_NE(feature.error().localizedDescription().find("style"), std::string::npos)
        << feature.error().localizedDescription();
}

}  // namespace QVPaintingViewControllerTest_
}  // namespace
