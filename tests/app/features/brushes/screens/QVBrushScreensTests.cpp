// The Doodle and Effects screens in an offscreen window over a real photograph: the brush strip,
// the per-brush memory, the paint colour, the pad scale, the tools and the brush controls, strokes
// through the canvas behaviour (replayed exactly, erased back to the photo, blended by the W3C
// formulas), and a flatten that keeps the brush.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/painting/MVPainter.h"
#include "MVEngine/painting/MVPainterPoint.h"
#include "MVEngine/painting/MVTouchCollector.h"
#include "MVKit/MVException.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/features/brushes/brushes/QVHistoryBrush.h"
#include "app/features/brushes/models/QVBrushModel.h"
#include "app/features/brushes/models/QVBrushParameterAdjustBaseModel.h"
#include "app/features/brushes/models/QVBrushParameterAdjustModelListProvider.h"
#include "app/features/brushes/models/QVBrushWrapperModel.h"
#include "app/features/brushes/models/QVSingleTextureBrushModel.h"
#include "app/features/brushes/processors/QVDirectPaintingProcessor.h"
#include "app/features/brushes/screens/QVBrushScreensFeatureClasses.h"
#include "app/features/brushes/screens/QVDoodleViewController.h"
#include "app/features/brushes/screens/QVEffectsViewController.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {
namespace QVBrushScreensTests_ {

template <class Screen>
class BrushScreenTest : public qvtest::FeatureScreenTest<Screen> {
protected:
    using Base = qvtest::FeatureScreenTest<Screen>;
    void SetUp() override {
        QVBrushScreensFeaturesRegisterClasses();
        savedProfile = *pf::DeviceProfile::current();
        Base::SetUp();
    }
    void TearDown() override {
        Base::TearDown();
        pf::DeviceProfile::setCurrent(savedProfile);
    }
    cv::Size photoSize() const override { return cv::Size(241, 161); }
    void usePad() {
        pf::DeviceProfile p = savedProfile;
        p.idiom = pf::UserInterfaceIdiom::Pad;
        p.screenSize = pf::Size{768, 1024};
        pf::DeviceProfile::setCurrent(p);
    }
    void open() {
        this->screen = std::make_shared<Screen>(this->session);
        this->window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>()));
        this->window->setRootViewController(this->screen);
        this->window->makeKeyAndVisible();
        this->window->layoutIfNeeded();
        frame();
        frame();
    }
    void frame() { this->advance(1.0 / 60); }
    std::shared_ptr<QVDirectPaintingProcessor> processor() const { return this->screen->directPaintingProcessor(); }
    QVFeatureItemPtr item(const std::string& keyPath) const {
        auto found = this->screen->model()->itemForKeyPath(keyPath);
        EXPECT_TRUE(found) << keyPath;
        return found;
    }
    std::shared_ptr<QVBrushWrapperModel> wrapper(const std::string& keyPath) const {
        auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item(keyPath));
        return selectable ? selectable->value().template objectAs<QVBrushWrapperModel>() : nullptr;
    }
    // As the toolbars select them when tapped.
    void select(const std::vector<std::string>& keyPaths) {
        for (const auto& keyPath : keyPaths)
            this->screen->toolbarsViewController()->selectItem(item(keyPath), true, true);
        frame();
    }
    std::optional<std::string> brushIdentifier() const {
        auto model = qv_initialModel(*processor()->brush());
        return model ? model->identifier() : std::nullopt;
    }
    // One finger's stroke through the canvas behaviour's painter, in content pixels.
    void stroke(const std::vector<pf::Point>& points) {
        auto painter = this->screen->canvasBehavior()->painter();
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
    cv::Mat canvas() const { return this->screen->featureTexture()->image().clone(); }
    void press(std::uint64_t button) {
        this->screen->stateBarViewItemPressed(*this->screen->stateBar(), button);
        frame();
    }

    pf::DeviceProfile savedProfile;
};

using QVDoodleScreenTest = BrushScreenTest<QVDoodleViewController>;
using QVEffectsScreenTest = BrushScreenTest<QVEffectsViewController>;

// Doodle opens painting black with the strip's first brush, without a tool item picked; the
// interaction follows the tool mode; every brush of the strip builds.
TEST_F(QVDoodleScreenTest, OpensWithTheFirstBrushInBlackAndTheToolsSetTheMode) {
    open();
    ASSERT_TRUE(processor());
    EXPECT_EQ(screen->mode(), QVBrushesBaseViewController::kModeBrush);
    EXPECT_EQ(brushIdentifier(), std::optional<std::string>("DoodlePen"));
    EXPECT_EQ(processor()->brush()->intensity(), (MVVector4{0, 0, 0, 1}));
    EXPECT_EQ(screen->colorPicker()->color(), pf::Color::black());
    EXPECT_EQ(screen->canvasTexture(), screen->featureTexture()) << "the canvas is the feature texture";
    EXPECT_FALSE(screen->mostRecentlySelectedPaintingItem());
    EXPECT_FALSE(screen->customBrushOverlayModelProvider()) << "no overlay until a brush item is picked";
    EXPECT_EQ(screen->interactionBehavior()->activeInteraction(), screen->canvasBehavior()->interaction());

    select({"Tools", "Tools.Erase"});
    EXPECT_EQ(screen->mode(), QVBrushesBaseViewController::kModeEraser);
    EXPECT_EQ(screen->currentBrush(), processor()->eraser());
    EXPECT_FALSE(screen->brushControlAvailable()) << "no brush controls for the eraser";
    select({"Tools.Brush"});
    EXPECT_EQ(screen->mode(), QVBrushesBaseViewController::kModeBrush);
    EXPECT_EQ(screen->currentBrush(), processor()->brush());
    EXPECT_TRUE(screen->brushControlAvailable());
    screen->brushDeselected();
    EXPECT_EQ(screen->mode(), QVBrushesBaseViewController::kModeNone);
    EXPECT_FALSE(screen->currentBrush());
    EXPECT_EQ(screen->interactionBehavior()->activeInteraction(), screen->noBrushInteraction())
        << "without a tool the canvas only navigates";

    for (const auto& brush : std::dynamic_pointer_cast<QVFeatureItemCollection>(item("Brushes"))->items()) {
        select({"Brushes", brush->keyPath()});
        EXPECT_EQ(brushIdentifier(), wrapper(brush->keyPath())->brushModel()->identifier()) << brush->keyPath();
        EXPECT_EQ(screen->mode(), QVBrushesBaseViewController::kModeBrush);
        EXPECT_TRUE(screen->customBrushOverlayModelProvider());
    }
}

// A brush whose tip image the bundle lacks is left out of the strip when the feature is read, with
// a logged error naming the item; the rest of the feature works. A brush model that cannot be made
// when it is picked leaves the current brush and mode.
TEST_F(QVDoodleScreenTest, ABrushWithoutItsTipImageIsLeftOutAndCannotBePicked) {
    qvtest::TemporaryDirectory bundle{"quarvel-bundle"};
    for (const auto& entry : std::filesystem::directory_iterator(pf::Bundle::main().path()))
        if (entry.path().filename() != "BrushTipStar.png")
            std::filesystem::create_symlink(entry.path(), bundle.path() / entry.path().filename());
    pf::Bundle::setMainPathOverride(bundle.path());
    auto& log = CapturingLogTarget::shared();
    open();
    pf::Bundle::setMainPathOverride(std::nullopt);
    ASSERT_TRUE(processor());
    std::vector<std::string> strip;
    for (const auto& brush : std::dynamic_pointer_cast<QVFeatureItemCollection>(item("Brushes"))->items())
        strip.push_back(brush->key());
    EXPECT_EQ(std::find(strip.begin(), strip.end(), "Stars"), strip.end());
    EXPECT_GE(strip.size(), 3u) << "the other brushes stay";
    bool said = false;
    for (const auto& line : log.lines())
        said =
            said || (line.find("Item left out of the feature") != std::string::npos &&
                     line.find("Brushes.Stars") != std::string::npos && line.find("BrushTipStar") != std::string::npos);
    EXPECT_TRUE(said) << "the error names the item and the missing tip";
    EXPECT_EQ(brushIdentifier(), std::optional<std::string>("DoodlePen"));

    // A model no brush can be made from (its tip is gone) picked while the Pen paints.
    auto tipless = std::make_shared<QVSingleTextureBrushModel>();
    tipless->setBrushType(QVBrushType(QVBrushTypeSingleTexture));
    tipless->setIdentifier(std::string("DoodleGone"));
    tipless->setTipName(std::string("BrushTipGone"));
    auto gone = pf::Model::withDictionary<QVBrushWrapperModel>(
        pf::Dictionary{{"brushModel", pf::Value(std::static_pointer_cast<pf::Object>(tipless))}});
    ASSERT_TRUE(gone) << gone.error().debugDescription();
    auto picked = std::make_shared<QVFeatureSelectableItem>();
    picked->assignValue(pf::Value(std::static_pointer_cast<pf::Object>(*gone)));
    const auto brush = processor()->brush();
    const auto preview = processor()->visualizableBrush();
    bool selected = true;
    EXPECT_NO_THROW(selected = screen->brushesItemSelected(picked));
    EXPECT_FALSE(selected);
    EXPECT_EQ(processor()->brush(), brush);
    EXPECT_EQ(processor()->visualizableBrush(), preview);
    EXPECT_EQ(screen->mode(), QVBrushesBaseViewController::kModeBrush);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines().back().find("BrushTipGone"), std::string::npos) << log.lines().back();
}

// A brush comes back with the settings it was left with; the colour is the user's, whatever the
// brush; on a phone the item models are used as they are.
TEST_F(QVDoodleScreenTest, BrushesComeBackAsTheyWereLeftAndKeepThePaintColour) {
    open();
    select({"Brushes", "Brushes.Marker"});
    const double itemScale = *wrapper("Brushes.Marker")->brushModel()->scale();
    EXPECT_DOUBLE_EQ(processor()->brush()->scale(), itemScale) << "a phone paints the item's own scale";
    processor()->brush()->setScale(2.5);
    processor()->setBrushOpacity(0.4);
    screen->colorPickerColorChanged(*screen->colorPicker(), pf::Color::rgba(0.8, 0.2, 0.1));
    const MVVector4 red{0.8f, 0.2f, 0.1f, 1};
    EXPECT_EQ(processor()->brush()->intensity(), red);

    select({"Brushes", "Brushes.Pencil"});
    EXPECT_EQ(brushIdentifier(), std::optional<std::string>("DoodlePencil"));
    EXPECT_EQ(processor()->brush()->intensity(), red) << "another brush keeps the colour";
    EXPECT_DOUBLE_EQ(processor()->brush()->scale(), *wrapper("Brushes.Pencil")->brushModel()->scale());

    select({"Brushes", "Brushes.Marker"});
    EXPECT_DOUBLE_EQ(processor()->brush()->scale(), 2.5) << "the Marker's size comes back";
    EXPECT_NEAR(processor()->brushOpacity(), 0.4, 1e-9);
    EXPECT_EQ(processor()->brush()->intensity(), red);
    for (const auto& [identifier, model] : screen->currentBrushModels()) EXPECT_EQ(model->identifier(), identifier);
    EXPECT_EQ(screen->currentBrushModels().count("DoodlePen"), 1u);
    EXPECT_EQ(screen->currentBrushModels().count("DoodlePencil"), 1u);
    // The item's model is never touched.
    EXPECT_DOUBLE_EQ(*wrapper("Brushes.Marker")->brushModel()->scale(), itemScale);

    // Resetting the colour item keeps the colour.
    screen->colorReset();
    EXPECT_EQ(processor()->brush()->intensity(), red);
}

// On a pad the item's scale is multiplied by the screen's factor: once, however often the same
// brush is picked, and never in the item's own model.
TEST_F(QVDoodleScreenTest, PadsScaleTheItemOnceByTheDoodleFactor) {
    usePad();
    open();
    const double itemScale = *wrapper("Brushes.Pen")->brushModel()->scale();
    EXPECT_DOUBLE_EQ(processor()->brush()->scale(), itemScale * 1.2);
    for (int pick = 0; pick < 3; ++pick) {
        select({"Brushes", "Brushes.Stars"});
        screen->selectBrushForItem(item("Brushes.Pen"));
        screen->currentBrushModels();
    }
    EXPECT_DOUBLE_EQ(processor()->brush()->scale(), itemScale * 1.2) << "picking again does not compound";
    EXPECT_DOUBLE_EQ(*wrapper("Brushes.Pen")->brushModel()->scale(), itemScale);
    auto fresh = screen->adjustedModel(wrapper("Brushes.Stars")->brushModel());
    EXPECT_NE(fresh, wrapper("Brushes.Stars")->brushModel()) << "a pad gets a new model";
    EXPECT_DOUBLE_EQ(*fresh->scale(), *wrapper("Brushes.Stars")->brushModel()->scale() * 1.2);
}

TEST_F(QVEffectsScreenTest, PadsScaleTheItemByTheEffectsFactor) {
    usePad();
    open();
    const auto model = wrapper("Brushes.Lighten")->brushModel();
    EXPECT_EQ(brushIdentifier(), model->identifier());
    EXPECT_DOUBLE_EQ(processor()->brush()->scale(), *model->scale() * 1.8);
    EXPECT_DOUBLE_EQ(*model->scale(), 1.0);
}

// The slider mappings: one per brush item that has them, named after its brush, made once.
TEST_F(QVDoodleScreenTest, AdjustMappingsCarryTheirBrushesIdentifiersAndAreMadeOnce) {
    open();
    const auto& provider = screen->customAdjustModelProvider();
    ASSERT_TRUE(provider);
    EXPECT_EQ(screen->customAdjustModelProvider(), provider);
    const pf::Value models = provider->brushParameterAdjustmentModels();
    ASSERT_TRUE(models.isArray());
    std::vector<std::string> identifiers;
    for (const auto& value : *models.asArray()) {
        auto adjust = value.objectAs<QVBrushParameterAdjustBaseModel>();
        ASSERT_TRUE(adjust && adjust->identifier());
        identifiers.push_back(*adjust->identifier());
    }
    // Stitches carries no mappings.
    EXPECT_EQ(identifiers, (std::vector<std::string>{"DoodlePen", "DoodleMarker", "DoodlePencil", "DoodleStars",
                                                     "DoodleInk", "DoodlePulse"}));
    EXPECT_FALSE(wrapper("Brushes.Stitches")->brushAdjustWrapperModel());
}

// Opening the brush controls points them at the processor; closing them returns to the painting
// tool used last, and, before any tool item was picked, to the brush tool.
TEST_F(QVDoodleScreenTest, ClosingTheBrushControlsReturnsToThePaintingTool) {
    open();
    ASSERT_FALSE(screen->mostRecentlySelectedPaintingItem());
    select({"Tools"});
    auto& toolbars = *screen->toolbarsViewController();
    // The toolbars' calls for opening and closing the brush controls.
    screen->toolbarViewControllerDidSelectItem(toolbars, item("Tools.BrushControls"));
    EXPECT_EQ(screen->brushControlTargetObject(), processor());
    EXPECT_EQ(screen->brushParameterAdjustModelProvider(), screen->customAdjustModelProvider());
    EXPECT_FALSE(screen->brushOverlayModelProvider()) << "no brush item was picked yet";
    screen->toolbarViewControllerWillDeselectItem(toolbars, item("Tools.BrushControls"));
    frame();
    frame();
    EXPECT_EQ(screen->mostRecentlySelectedPaintingItem(), item("Tools.Brush"))
        << "with no tool picked yet the brush tool is selected";
    EXPECT_EQ(screen->mode(), QVBrushesBaseViewController::kModeBrush);

    screen->brushesItemSelected(item("Brushes.Marker"));
    screen->toolbarViewControllerDidSelectItem(toolbars, item("Tools.BrushControls"));
    EXPECT_EQ(screen->brushOverlayModelProvider(), screen->customBrushOverlayModelProvider());
    EXPECT_TRUE(screen->brushOverlayModelProvider());
}

// A stroke painted live and replayed after undo and redo gives the same pixels; the eraser,
// where its dabs reach full strength, gives back the photo.
TEST_F(QVDoodleScreenTest, StrokesReplayExactlyAndTheEraserRestoresThePhoto) {
    open();
    const cv::Mat before = canvas();
    select({"Brushes", "Brushes.Marker"});
    stroke({{30, 40}, {90, 60}, {150, 70}, {210, 90}});
    const cv::Mat painted = canvas();
    ASSERT_GT(qvtest::largestDifference(painted, before), 50) << "the stroke painted";
    press(QVStateBarItemUndo);
    EXPECT_EQ(qvtest::largestDifference(canvas(), before), 0);
    press(QVStateBarItemRedo);
    EXPECT_EQ(qvtest::largestDifference(canvas(), painted), 0) << "the replay paints the live pixels";

    select({"Tools", "Tools.Erase"});
    for (int pass = 0; pass < 4; ++pass) stroke({{30, 40}, {90, 60}, {150, 70}, {210, 90}});
    const cv::Mat erased = canvas();
    // Along the middle of the path the eraser's dabs overlap fully.
    int checked = 0;
    for (int x = 100; x <= 140; x += 4) {
        const int y = int(std::lround(60 + (x - 90) * 10.0 / 60));
        const cv::Vec4b got = erased.at<cv::Vec4b>(y, x), photo = this->photo.at<cv::Vec4b>(y, x);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], photo[c], 3) << x << "," << y;
        ++checked;
    }
    EXPECT_GT(checked, 5);
}

// After a flatten the new processor keeps the brush, its settings and opacity, and its eraser
// paints the flattened image back.
TEST_F(QVDoodleScreenTest, AFlattenKeepsTheBrushAndTheEraserRestoresTheFlattenedImage) {
    open();
    select({"Brushes", "Brushes.Marker"});
    processor()->brush()->setScale(2.0);
    processor()->setBrushOpacity(0.3);
    stroke({{30, 40}, {200, 100}});
    const auto old = processor();
    screen->flattenPressed();
    frame();
    ASSERT_NE(processor(), old);
    EXPECT_EQ(brushIdentifier(), std::optional<std::string>("DoodleMarker"));
    EXPECT_DOUBLE_EQ(processor()->brush()->scale(), 2.0);
    EXPECT_NEAR(processor()->brushOpacity(), 0.3, 1e-9);
    auto eraser = std::dynamic_pointer_cast<QVHistoryBrush>(processor()->eraser());
    ASSERT_TRUE(eraser);
    EXPECT_EQ(eraser->historyTexture(), screen->flattenedTexture());
    EXPECT_EQ(screen->imageProcessorInputTexture(), screen->flattenedTexture());
}

// Effects dabs over the photo follow the W3C separable blend B(Cb, Cs) composited with the dab's
// coverage a: result = (1 - a) Cb + a B(Cb, Cs). Whatever a the tip gives a pixel, it is the same
// for the three channels, so each channel's estimate of a must agree.
TEST_F(QVEffectsScreenTest, DabsOverThePhotoFollowTheW3CBlendFormulas) {
    open();
    struct Mode {
        const char* item;
        double (*blend)(double cb, double cs);
    };
    const Mode modes[] = {
        {"Brushes.Darken", [](double cb, double cs) { return cb * cs; }},
        {"Brushes.Lighten", [](double cb, double cs) { return cb + cs - cb * cs; }},
    };
    for (const Mode& mode : modes) {
        select({"Brushes", mode.item});
        const MVVector4 cs = processor()->brush()->intensity();
        const cv::Mat backdrop = canvas();
        stroke({{120, 80}, {121, 80}});
        const cv::Mat after = canvas();
        int compared = 0;
        for (int y = 55; y <= 105; ++y) {
            for (int x = 95; x <= 145; ++x) {
                const cv::Vec4b b = backdrop.at<cv::Vec4b>(y, x), r = after.at<cv::Vec4b>(y, x);
                double estimates[3];
                bool usable = true;
                for (int c = 0; c < 3; ++c) {
                    const double cb = b[c] / 255.0, source = (&cs.x)[c];
                    const double span = mode.blend(cb, source) - cb;
                    if (std::abs(span) < 0.12) usable = false;
                    estimates[c] = (r[c] / 255.0 - cb) / span;
                }
                if (!usable || estimates[0] < 0.1) continue;
                ++compared;
                EXPECT_NEAR(estimates[1], estimates[0], 0.05) << mode.item << " at " << x << "," << y;
                EXPECT_NEAR(estimates[2], estimates[0], 0.05) << mode.item << " at " << x << "," << y;
            }
        }
        EXPECT_GT(compared, 20) << mode.item;
    }
}

// Both feature models, as a reader other than ours sees them: the strips cover every brush kind
// the screens offer, the tools and sliders are there, and every named image exists.
TEST(QVBrushScreenModelsTest, FeatureModelsReadByPlistlib) {
    QVFeatureRegisterClasses();
    QVBrushScreensFeaturesRegisterClasses();
    const auto doodle = pf::Bundle::main().pathForResource("QVDoodleFeatureModel", "plist");
    ASSERT_TRUE(doodle);
    for (const char* name : {"QVDoodleFeatureModel", "QVEffectsFeatureModel"}) {
        auto feature = QVFeature::loadFeatureFromPlist(*pf::Bundle::main().pathForResource(name, "plist"));
        ASSERT_TRUE(feature.ok()) << name << ": " << feature.error().localizedDescription();
    }
    if (std::system("/usr/bin/python3 -c 'import plistlib' >/dev/null 2>&1") != 0)
        QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    // A folder of its own, removed with the script and its output.
    const qvtest::TemporaryDirectory scratch("brush_screen_models");
    const std::string stem = (scratch.path() / "brush_screen_models").string();
    const std::string path = stem + ".py", out = stem + ".out";
    const char* script = R"PY(
import plistlib, json, os, sys
root = sys.argv[1]
kinds = set()
for name, color in (("QVDoodleFeatureModel", True), ("QVEffectsFeatureModel", False)):
    with open(os.path.join(root, name + ".plist"), "rb") as f:
        d = plistlib.load(f)
    assert d["featureProcessorClass"] == "QVDirectPaintingProcessor", name
    assert d["hasBrushControls"] and d["hasUndoFunctionality"], name
    assert d.get("hasColorPicker", False) == color, name
    cats = {c["key"]: c for c in d["categories"]}
    brushes = cats["Brushes"]
    assert brushes["isOneOfManyCollection"], name
    ids = []
    for item in brushes["items"]:
        assert item["type"] == "QVFeatureSelectableItem"
        value = item["value"]
        assert value["type"] == "QVBrushWrapperModel"
        model = value["model"]["brushModel"]
        kinds.add(model["brushType"])
        ids.append(model["identifier"])
        names = model.get("tipNames", []) + ([model["tipName"]] if "tipName" in model else [])
        for tip in names + ([item["imageName"]] if "imageName" in item else []):
            assert os.path.exists(os.path.join(root, tip + ".png")), tip
        adjust = value["model"].get("brushAdjustWrapperModel")
        if adjust:
            assert all("identifier" not in m for m in adjust["models"]), item["key"]
        if model["brushType"] == "QVBrushTypeEffects":
            kinds.add(model["blendMode"])
    assert len(set(ids)) == len(ids), name
    tools = {i["key"]: i for i in cats["Tools"]["items"]}
    assert "Brush" in tools and "Erase" in tools, name
    controls = [i for i in tools.values() if i["type"] == "QVFeatureBrushControlItemCollection"]
    assert len(controls) == 1 and controls[0]["availabilityKeyPath"] == "brushControlAvailable", name
    assert ("Color" in tools) == color, name
    assert tools.get("Color", {"type": "QVFeatureColorItem"})["type"] == "QVFeatureColorItem"
for overlay in ("QVDoodleBrushOverlayDefaultModel", "QVEffectsBrushOverlayDefaultModel"):
    json.load(open(os.path.join(root, overlay + ".json")))
wanted = {"QVBrushTypeRound", "QVBrushTypeSingleTexture", "QVBrushTypeMultiTexture", "QVBrushTypeEffects",
          "QVBrushTypeFading", "QVBrushTypeStitches", "QVBrushTypeResizing"}
assert wanted <= kinds, wanted - kinds
assert len([k for k in kinds if k.startswith("QVBrushBlendMode")]) >= 3, kinds
print("ok")
)PY";
    std::ofstream(path) << script;
    const int status = std::system(
        ("/usr/bin/python3 " + path + " " + doodle->parent_path().string() + " > " + out + " 2>&1").c_str());
    std::ifstream result(out);
    const std::string printed((std::istreambuf_iterator<char>(result)), std::istreambuf_iterator<char>());
    ASSERT_EQ(status, 0) << printed;
    EXPECT_EQ(printed, "ok\n");
}

}  // namespace QVBrushScreensTests_
}  // namespace
