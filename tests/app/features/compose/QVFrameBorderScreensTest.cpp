// The Frame and Border screens in an offscreen window over a real photograph, and their feature
// models read by Python's plistlib beside our reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/objects/QVObjectInteractionFactory.h"
#include "app/features/brushes/QVMaskBehavior.h"
#include "app/features/brushes/models/QVMaskBehaviorBrushModelProvider.h"
#include "app/foundation/appearance/QVPalette.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVKit/MVColorVector.h"
#include "app/features/common/frames/QVPatternModels.h"
#include "app/features/compose/QVComposeFeatureClasses.h"
#include "app/features/compose/border/QVBorderViewController.h"
#include "app/features/compose/frame/QVFrameViewController.h"
#include "app/interaction/facade/QVObjectInteractionDefaultFactory.h"
#include "app/interaction/validation/QVFeatureContentTransformationValidator.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {
namespace QVFrameBorderScreensTest_ {

// Both models as plistlib reads them: the flags, the processor classes, the 25 bundles in the
// bundle table's order, patterns of the catalogue, the Borders list with the default border first,
// Fit, the colour items and the sliders' key paths; every border image exists and is square (its
// JPEG frame header read by Python), and every title has a string.
TEST(QVFrameBorderFeatureModelsTest, ModelFilesHoldTheirItemsAndEveryImageExists) {
    // The plists name their classes by string, such as QVFrameWithTransformProcessor or
    // QVFeatureItem, so both registrations run before either model is loaded.
    QVFeatureRegisterClasses();
    QVComposeFeaturesRegisterClasses();
    // The program's own reader runs on both models first, so these checks hold even on a machine
    // without Python. A missing file or a failed load ends the test here, before the path or the
    // feature is used.
    for (const char* name : {"QVFrameFeatureModel", "QVBorderFeatureModel"}) {
        const auto path = pf::Bundle::main().pathForResource(name, "plist");
        ASSERT_TRUE(path) << name;
        auto feature = QVFeature::loadFeatureFromPlist(*path);
        ASSERT_TRUE(feature.ok()) << name << ": " << feature.error().localizedDescription();
    }
    // A bare import tells by its exit status whether the interpreter and plistlib can be used.
    // Everything after this line depends on them.
    if (std::system("/usr/bin/python3 -c 'import plistlib' >/dev/null 2>&1") != 0)
        QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    // A folder of its own, removed with the script and its output.
    const qvtest::TemporaryDirectory scratch("frame_border_models");
    const std::string stem = (scratch.path() / "frame_border_models").string();
    const std::string script = stem + ".py", out = stem + ".out";
    std::string bundles;
    // Builds the inside of a Python list literal, for example
    // 'QVFrameBundleCircle','QVFrameBundleHeart', with a trailing comma that Python accepts. The
    // script compares whole lists, so a bundle that is missing, extra or out of order fails it.
    for (const auto& name : QVFrameBaseProcessor::frameBundleNames()) bundles += "'" + name + "',";
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before Python opens it. An assert that fails ends the script with a nonzero status, and walk
    // recurses through nested items, so titles and images inside the pattern bar are checked too.
    // jpeg_size starts after the two opening bytes and steps from segment to segment: a stored
    // length counts its own two bytes but not the two marker bytes, hence 2 + length. In a frame
    // header the height comes before the width.
    std::ofstream(script)
        << "import plistlib, sys, os, json, re, struct\n"
           "res = sys.argv[1]\n"
           "f = plistlib.load(open(os.path.join(res, 'QVFrameFeatureModel.plist'), 'rb'))\n"
           "b = plistlib.load(open(os.path.join(res, 'QVBorderFeatureModel.plist'), 'rb'))\n"
           "patterns = json.load(open(os.path.join(res, 'QVPatternModels.json')))\n"
           "strings = set(re.findall(r'^\"([^\"]+)\"', open(os.path.join(res, 'en.lproj', 'LocalizableFeatures.strings')).read(), re.M))\n"
           "for m, cls in ((f, 'QVFrameWithTransformProcessor'), (b, 'QVBorderWithTransformProcessor')):\n"
           "    assert m['featureProcessorClass'] == cls\n"
           "    assert m['hasMaskMode'] and m['hasObjectInteraction'] and m['hasColorPicker'] and m['hasUndoFunctionality']\n"
           "    assert m['categories'][-1]['type'] == 'QVFeatureMaskCategory'\n"
           "    assert m['title'] in strings, m['title']\n"
           "    def walk(items):\n"
           "        for i in items:\n"
           "            yield i\n"
           "            yield from walk(i.get('items', []))\n"
           "    for i in walk(m['categories']):\n"
           "        assert 'title' not in i or i['title'] in strings, i['title']\n"
           "        for key in ('imageName', 'iconName'):\n"
           "            assert key not in i or i[key] in sys.argv[2].split(',') or os.path.exists(os.path.join(res, i[key] + '.png')), i[key]\n"
           "fc = {c.get('key'): c for c in f['categories']}\n"
           "assert [i['value'] for i in fc['frameBundleName']['items']] == [" << bundles << "]\n"
           "tools = {i['key']: i for i in fc['Tools']['items']}\n"
           "assert all(p['value'] in patterns and p['type'] == 'QVFeatureToggleItem' for p in tools['pattern']['items'])\n"
           "assert tools['fit']['type'] == 'QVFeatureItem'\n"
           "assert tools['frameColor']['type'] == 'QVFeatureColorItem' and tools['frameColor']['targetObjectValueKeyPath'] == 'color'\n"
           "assert [tools[k]['targetObjectValueKeyPath'] for k in ('width', 'maskOpacity', 'patternScale')] == ['widthFactor', 'globalFrameMaskAlpha', 'patternScalingFactor']\n"
           "bc = {c.get('key'): c for c in b['categories']}\n"
           "borders = bc['Borders']['items']\n"
           "assert borders[0]['value'] == {'type': 'QVBorderModel', 'model': {'frontTextureName': 'BorderSolidWhite.jpg', 'backTextureName': 'BorderSolidBlack.jpg', 'frontNearestNeighborInterpolation': True, 'backNearestNeighborInterpolation': True}}\n"
           "btools = {i['key']: i for i in bc['Tools']['items']}\n"
           "assert btools['fit']['type'] == 'QVFeatureItem' and btools['borderColor']['type'] == 'QVFeatureColorItem'\n"
           "assert [btools[k]['targetObjectValueKeyPath'] for k in ('width', 'spread', 'opacity')] == ['width', 'spread', 'opacity']\n"
           "def jpeg_size(path):\n"
           "    data = open(path, 'rb').read()\n"
           "    assert data[:2] == b'\\xff\\xd8'\n"
           "    i = 2\n"
           "    while i < len(data):\n"
           "        marker, length = data[i + 1], struct.unpack('>H', data[i + 2:i + 4])[0]\n"
           "        if marker in (0xC0, 0xC1, 0xC2):\n"
           "            h, w = struct.unpack('>HH', data[i + 5:i + 9])\n"
           "            return w, h\n"
           "        i += 2 + length\n"
           "names = set()\n"
           "for item in borders:\n"
           "    model = item['value']['model']\n"
           "    names |= {model['frontTextureName'], model['backTextureName']}\n"
           "for name in sorted(names):\n"
           "    w, h = jpeg_size(os.path.join(res, name))\n"
           "    assert w == h, (name, w, h)\n"
           "print(len(borders), len(names))\n";
    const std::string resources = pf::Bundle::main().path().string();
    // The script gets the resource folder and a comma-separated list of icon names that need no
    // PNG. Its error output goes into the same file as its result, so a failed assert shows its
    // Python traceback in the test's message.
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + resources + " " + qvtest::drawnIconNames() + " > " + out + " 2>&1").c_str()), 0)
        << std::ifstream(out).rdbuf();
    // The script's one line of output holds the number of borders and the number of distinct image
    // names. Front and back names go into one set, so eight borders could name up to sixteen
    // images but share eight. Adding a border or an image to the model changes this expected line.
    std::string line;
    std::getline(std::ifstream(out) >> std::ws, line);
    EXPECT_EQ(line, "8 8");
}

// Binds the object interaction factory type to one default factory, made when the module is
// configured. The fixture below adds the module to the default injector and takes it out again.
class ObjectModule : public pf::InjectorModule {
public:
    void configure() override { bind<QVObjectInteractionFactory>(std::make_shared<QVObjectInteractionDefaultFactory>()); }
};

// Set-up shared by both screens, with the controller class as the parameter. The base class
// depends on that parameter, so its members must be reached through this-> here; the tests derive
// from concrete aliases and can name them directly.
template <class Screen>
class PhotoInFrameScreenTest : public qvtest::FeatureScreenTest<Screen> {
protected:
    void SetUp() override {
        QVComposeFeaturesRegisterClasses();
        qvtest::FeatureScreenTest<Screen>::SetUp();
        // The module has to be in the injector before open() builds the screen, which is why the
        // tests make the screen themselves after set-up.
        pf::Injector::defaultInjector()->addModule(objectModule);
    }
    void TearDown() override {
        qvtest::FeatureScreenTest<Screen>::TearDown();
        // Removes the same module object that was added, once the base class has finished its own
        // tear-down, so the binding does not stay in the default injector for later tests.
        pf::Injector::defaultInjector()->removeModule(objectModule);
    }
    // The sides differ and are both odd, so the centre falls at 120.5, 80.5, and an exchange of
    // width and height would give a different canvas.
    cv::Size photoSize() const override { return cv::Size(241, 161); }
    // Every test calls this first, since it makes the screen and the window the test works on.
    // Layout runs before and after the window becomes visible, and two frames of 1/60 s then pass
    // before the test looks at anything.
    void open() {
        this->screen = std::make_shared<Screen>(this->session);
        this->window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>()));
        this->window->setRootViewController(this->screen);
        this->window->layoutIfNeeded();
        this->window->makeKeyAndVisible();
        this->window->layoutIfNeeded();
        frame();
        frame();
    }
    void frame() { this->advance(1.0 / 60); }
    // Key paths join the keys of the plist with dots: Tools.pattern.Dots is the Dots item in the
    // pattern item of the Tools category. The tests hand the result straight to the screen's item
    // handlers, with no finger or toolbar between.
    std::shared_ptr<QVFeatureItem> item(const std::string& keyPath) const {
        return this->screen->model()->itemForKeyPath(keyPath);
    }
    // The mask brushes come from the screen's own provider; their preview still paints in the
    // feature category's colour, as the first preview brush did.
    void expectMaskPreviewInTheCategoryColour() {
        auto mask = this->screen->maskBehavior();
        ASSERT_TRUE(mask);
        // Compares the provider itself, not its contents, so the mask behaviour must hold the very
        // provider the screen gives out.
        ASSERT_EQ(mask->customBrushModelProvider(), this->screen->customBrushModelProvider());
        const MVVector4 colour = mv_mvVector(*qv_colorForCategory(this->screen->model()->featureCategory()));
        const MVVector4 tint = mask->visualizableBrush()->intensity();
        // Red, green and blue are compared and the fourth component is left out, so the brush may
        // carry its own alpha without failing here.
        EXPECT_FLOAT_EQ(tint.x, colour.x);
        EXPECT_FLOAT_EQ(tint.y, colour.y);
        EXPECT_FLOAT_EQ(tint.z, colour.z);
    }
    std::shared_ptr<ObjectModule> objectModule = std::make_shared<ObjectModule>();
};

using QVFrameScreenTest = PhotoInFrameScreenTest<QVFrameViewController>;
using QVBorderScreenTest = PhotoInFrameScreenTest<QVBorderViewController>;

// Fit selects the photo, taps on the canvas never do; selecting Fit again changes nothing and
// deselecting with nothing selected does nothing; a reset puts the photo over the whole canvas.
// The validator, the Center and Angle90 snappers and the sigma-1 mask brushes are installed.
TEST_F(QVFrameScreenTest, FitAloneSelectsThePhotoAndItsResetFillsTheCanvas) {
    open();
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    ASSERT_TRUE(screen->validator());
    EXPECT_TRUE(screen->validator()->boundingQuad());
    EXPECT_EQ(screen->defaultSnappers().size(), 2u);
    ASSERT_TRUE(screen->customBrushModelProvider());
    EXPECT_EQ(screen->customBrushModelProvider()->dictionary().get(pf::Value("sigma")).doubleValue(), 1.0);
    expectMaskPreviewInTheCategoryColour();
    auto selection = screen->objectSelectionHandler();
    ASSERT_TRUE(selection);
    // User gestures are ignored by the selection, so it is changed through fitSelected and
    // fitDeselected. The tap below depends on this flag to leave the selection empty.
    EXPECT_TRUE(selection->ignoreUserGestures());

    // The touch synthesizer works in window coordinates, so the view's bounds are converted to the
    // window before the middle is taken.
    const pf::Rect canvas = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
    pf::TouchSynthesizer touches{window};
    touches.tap({canvas.midX(), canvas.midY()});
    // One frame passes after the tap, so a selection made with the next frame would also be seen
    // by the check.
    frame();
    EXPECT_FALSE(selection->hasSelectedObjects());
    // Deselecting comes first, while nothing is selected, to cover the empty case before the
    // normal select and deselect.
    screen->fitDeselected();
    EXPECT_FALSE(selection->hasSelectedObjects());
    screen->fitSelected();
    ASSERT_TRUE(selection->hasSelectedObjects());
    EXPECT_TRUE(selection->isSelectedObject(processor->objects()[0]));
    // A handler that switched the selection over on each call would clear it here.
    screen->fitSelected();
    EXPECT_TRUE(selection->hasSelectedObjects());
    screen->fitDeselected();
    EXPECT_FALSE(selection->hasSelectedObjects());

    // The photo is shrunk to half first. Without that the comparison after the reset could pass
    // even if the reset did nothing.
    processor->setObjects({processor->objects()[0]->copyWithScaling(0.5)});
    screen->fitReset();
    // isEqual compares the corners of the quads by value, so the reset may put in a new quad
    // object.
    EXPECT_TRUE(processor->objects()[0]->isEqual(*processor->defaultImageQuad()));

    // While the photo moves, frames go straight to the screen; the end renders the texture.
    screen->objectTransformationWillBegin();
    // The calls follow the order of a real gesture: will begin, began, transformed, ended. Drawing
    // to the screen is on from began until ended, and the frame inside that span is drawn in this
    // mode.
    screen->objectTransformationBegan();
    EXPECT_TRUE(screen->processToScreen());
    screen->objectTransformed();
    frame();
    screen->objectTransformationEnded();
    EXPECT_FALSE(screen->processToScreen());
}

// Patterns: the current one again changes nothing (its turns, scale and colour stay); a new one
// resets them to no turn, scale 1 and its suggested colour; three toggles give three turns. A
// colour of alpha 0.5 sets the red, green and blue only.
TEST_F(QVFrameScreenTest, PatternItemsAndTheColourPicker) {
    open();
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    screen->patternItemSelected(item("Tools.pattern.Dots"));
    EXPECT_EQ(processor->patternModelName(), "QVFramePatternDots");
    EXPECT_EQ(processor->color(), QVPatternModels::modelForPatternName("QVFramePatternDots")->suggestedColor());
    // Each toggle adds one turn, so the count goes from 0 to 3. The handler is called directly, so
    // no wait between taps is needed.
    for (int i = 0; i < 3; ++i) screen->patternItemToggled(item("Tools.pattern.Dots"));
    EXPECT_EQ(processor->patternRotations(), 3u);
    // The scale and colour are set to values that differ from what a newly chosen pattern gets, so
    // a reset by mistake would show in the checks after the same pattern is selected again.
    processor->setPatternScalingFactor(0.4);
    processor->setColor({0.1f, 0.2f, 0.3f});
    screen->patternItemSelected(item("Tools.pattern.Dots"));
    EXPECT_EQ(processor->patternRotations(), 3u);
    EXPECT_DOUBLE_EQ(processor->patternScalingFactor(), 0.4);
    EXPECT_EQ(processor->color(), (MVVector3{0.1f, 0.2f, 0.3f}));
    // A different pattern takes the other branch: the turns go from 3 to 0, the scale from 0.4 to
    // 1, and the colour becomes the one suggested for Stripes.
    screen->patternItemSelected(item("Tools.pattern.Stripes"));
    EXPECT_EQ(processor->patternRotations(), 0u);
    EXPECT_DOUBLE_EQ(processor->patternScalingFactor(), 1.0);
    EXPECT_EQ(processor->color(), QVPatternModels::modelForPatternName("QVFramePatternStripes")->suggestedColor());

    screen->frameBundleNameItemSelected(item("frameBundleName.Polaroid"));
    EXPECT_EQ(processor->frameBundleName(), "QVFrameBundlePolaroid");

    auto picker = screen->colorPicker();
    ASSERT_TRUE(picker);
    // The alpha must be dropped, not multiplied in: with 0.5 a multiplied red would be 0.125
    // instead of 0.25. All three components are exact in float, so comparing for equality is
    // sound.
    screen->colorPickerColorChanged(*picker, pf::Color::rgba(0.25, 0.5, 0.75, 0.5));
    EXPECT_EQ(processor->color(), (MVVector3{0.25f, 0.5f, 0.75f}));
}

// Borders: the applied border again loads nothing; another loads its tiles; a toggle keeps the
// border model and draws a new look within 1 ... 7.
TEST_F(QVBorderScreenTest, BorderItemsSelectAndShuffle) {
    open();
    expectMaskPreviewInTheCategoryColour();
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    // The screen starts with the default border applied, which makes the selection of Solid below
    // a repeat of the current border.
    EXPECT_TRUE(processor->borderModel()->isEqual(*processor->defaultBorderModel()));
    // Keeps the loaded tile to compare afterwards: an unchanged texture shows that selecting the
    // applied border did not replace it.
    const auto tile = processor->processor()->frontTexture();
    screen->bordersItemSelected(item("Borders.Solid"));
    EXPECT_EQ(processor->processor()->frontTexture(), tile) << "the applied border is not loaded again";
    screen->bordersItemSelected(item("Borders.Dots"));
    EXPECT_EQ(processor->frontTextureName(), "BorderDots.jpg");
    // Taken once before the toggles, so each round is compared with the border as chosen and a
    // change in any round is caught.
    const auto model = processor->borderModel();
    // The look is drawn anew in each round, so the range is checked five times. The rounds are not
    // required to differ, because two draws can give the same look.
    for (int i = 0; i < 5; ++i) {
        screen->bordersItemToggled(item("Borders.Dots"));
        EXPECT_EQ(processor->borderModel(), model);
        EXPECT_GE(processor->backSymmetrization().value(), 1u);
        EXPECT_LE(processor->backSymmetrization().value(), 7u);
    }
    auto picker = screen->colorPicker();
    ASSERT_TRUE(picker);
    // As on the Frame screen, the alpha of 0.3 is left out: the red stays 0.5 and is not scaled to
    // 0.15.
    screen->colorPickerColorChanged(*picker, pf::Color::rgba(0.5, 0.25, 1, 0.3));
    EXPECT_EQ(processor->color(), (MVVector3{0.5f, 0.25f, 1}));
    // Both halves of the selection rule hold here too: gestures on the canvas are ignored, yet Fit
    // can still select the photo.
    EXPECT_TRUE(screen->objectSelectionHandler()->ignoreUserGestures());
    screen->fitSelected();
    EXPECT_TRUE(screen->objectSelectionHandler()->hasSelectedObjects());
}

}  // namespace QVFrameBorderScreensTest_
}  // namespace
