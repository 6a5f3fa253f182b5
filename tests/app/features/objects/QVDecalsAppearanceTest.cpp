// The Decals screen's perspective, colour and blend items in an offscreen window over a real
// photograph: a corner dragged by a finger in perspective mode moves alone and is one undo step,
// resetting perspective puts the sticker back in the insertion region, and the accepted photo
// shows the sticker's file as librsvg rasterises it, warped onto the sticker's quad by OpenCV,
// recoloured through the colour picker and blended onto the photo by the W3C formula of the mode
// picked in the toolbar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/controls/QVColorPickerViewController.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/objects/QVObjectInteractionFactory.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/features/objects/QVDecalsViewController.h"
#include "app/features/objects/QVObjectsFeatureClasses.h"
#include "app/interaction/facade/QVObjectInteractionDefaultFactory.h"
#include "app/interaction/insertion/QVObjectInsertionRegionProvider.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "app/vg/control/QVVGControlObject.h"
#include "app/vg/control/QVVGProcessorObjectsHandler.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/objects/QVVGObject.h"
#include "app/vg/rendering/QVVGFeatureProcessor.h"
#include "app/vg/shapes/QVVGShape.h"
#include "MVEngine/view/MVView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/SVGReader.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/ToolbarTestSupport.h"

namespace {
namespace QVDecalsAppearanceTest_ {

class DecalsAppearanceObjectModule : public pf::InjectorModule {
public:
    void configure() override { bind<QVObjectInteractionFactory>(std::make_shared<QVObjectInteractionDefaultFactory>()); }
};

class AcceptedTextures : public QVFeatureViewControllerDelegate {
public:
    void featureViewControllerRejectedChanges(QVFeatureViewController&) override {}
    void featureViewControllerAcceptedChanges(QVFeatureViewController&, const std::shared_ptr<MVTexture>& texture,
                                              bool changed) override {
        accepted.push_back(texture);
        changes.push_back(changed);
    }
    std::vector<std::shared_ptr<MVTexture>> accepted;
    std::vector<bool> changes;
};

// W3C compositing: the blended colour of a backdrop and a source channel.
double w3cBlendOf(std::uint64_t mode, double b, double s) {
    auto multiply = [](double b, double s) { return b * s; };
    auto screen = [](double b, double s) { return b + s - b * s; };
    auto hardLight = [&](double b, double s) { return s <= 0.5 ? multiply(b, 2 * s) : screen(b, 2 * s - 1); };
    switch (mode) {
        case QVVGObjectBlendModeNormal: return s;
        case QVVGObjectBlendModeDarken: return std::min(b, s);
        case QVVGObjectBlendModeMultiply: return multiply(b, s);
        case QVVGObjectBlendModeHardLight: return hardLight(b, s);
        case QVVGObjectBlendModeSoftLight: {
            if (s <= 0.5) return b - (1 - 2 * s) * b * (1 - b);
            const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
            return b + (2 * s - 1) * (d - b);
        }
        case QVVGObjectBlendModeLighten: return std::max(b, s);
        case QVVGObjectBlendModeScreen: return screen(b, s);
        case QVVGObjectBlendModeColorBurn:
            if (b >= 1) return 1;
            if (s <= 0) return 0;
            return 1 - std::min(1.0, (1 - b) / s);
        case QVVGObjectBlendModeOverlay: return hardLight(s, b);
        case QVVGObjectBlendModePlusLighter: return std::min(1.0, b + s);
        case QVVGObjectBlendModePlusDarker: return std::max(0.0, b + s - 1);
    }
    return s;
}

// The drawing's box in the file's own coordinates: where the sticker's unit square lies.
pf::Rect stickerDrawingBox(const std::filesystem::path& file) {
    auto document = pf::SVGReader::readFile(file);
    EXPECT_TRUE(document.ok());
    if (!document.ok()) return pf::Rect::null();
    auto tree = QVVGShape::layerTreeFromSVGNode(document.value().root);
    qv_flattenLayerTree(*tree);
    QVVGShape::removeNonShapeLayers(*tree);
    QVVGShape::setFrameToNecessaryDimensions(*tree);
    return tree->frame();
}

// rsvg-convert's coverage (alpha) of the file at the zoom; empty when the tool is missing.
cv::Mat rsvgCoverage(const std::filesystem::path& file, double zoom, const qvtest::TemporaryDirectory& folder) {
    const auto png = folder.path() / (file.stem().string() + ".png");
    const std::string command = "rsvg-convert --zoom=" + std::to_string(zoom) + " -o '" + png.string() + "' '" +
                                file.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    const cv::Mat bgra = cv::imread(png.string(), cv::IMREAD_UNCHANGED);
    if (bgra.empty() || bgra.channels() != 4) return {};
    cv::Mat alpha;
    cv::extractChannel(bgra, alpha, 3);
    return alpha;
}

class QVDecalsAppearanceTest : public qvtest::FeatureScreenTest<QVDecalsViewController> {
protected:
    void SetUp() override {
        QVObjectsFeaturesRegisterClasses();
        qvtest::FeatureScreenTest<QVDecalsViewController>::SetUp();
        pf::Injector::defaultInjector()->addModule(objectModule);
    }
    void TearDown() override {
        qvtest::FeatureScreenTest<QVDecalsViewController>::TearDown();
        pf::Injector::defaultInjector()->removeModule(objectModule);
    }
    cv::Size photoSize() const override { return cv::Size(401, 301); }
    void open() {
        screen = std::make_shared<QVDecalsViewController>(session);
        window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>()));
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        frame();
        frame();
    }
    void frame() { advance(1.0 / 60); }
    QVFeatureItemPtr item(const std::string& keyPath) const {
        auto found = screen->model()->itemForKeyPath(keyPath);
        EXPECT_TRUE(found) << keyPath;
        return found;
    }
    void select(const std::vector<std::string>& keyPaths) {
        for (const auto& keyPath : keyPaths) {
            screen->toolbarsViewController()->selectItem(item(keyPath), true, true);
            frame();
            // The toolbars take no selection while a collection slides in, as they take no tap.
            for (int k = 0; k < 120 && screen->toolbarsViewController()->collectionTransitionAnimationInProgress(); ++k)
                frame();
        }
    }
    // A sticker picked from the toolbar, loaded and landed.
    bool place(const std::string& sticker) {
        select({"Decals", "Decals." + sticker});
        const bool landed = pf::RunLoop::main()->runUntil([&] { return !screen->vgObjectRequestOperation(); }, 20);
        frame();
        return landed && screen->selectedVGObject();
    }
    // The history's position. Read, not replayed: an undo or redo deselects the sticker, as it
    // does for a user, and the Appearance items act on the selected sticker only.
    std::size_t steps() const {
        const auto& engine = screen->featureUndoBehavior()->playbackEngine();
        EXPECT_TRUE(engine);
        EXPECT_FALSE(engine && engine->canRedo());
        return engine ? engine->nextStepIndex() : 0;
    }
    // The screen's only sticker, selected or not.
    std::shared_ptr<QVVGObject> onlySticker() const {
        const auto objects = processor()->vgObjectsHandler()->objects();
        EXPECT_EQ(objects.size(), 1u);
        auto control = objects.empty() ? nullptr : std::dynamic_pointer_cast<QVVGControlObject>(objects.front());
        return control ? control->vgObject() : nullptr;
    }
    std::shared_ptr<QVVGFeatureProcessor> processor() const { return screen->featureProcessor(); }
    pf::Point windowPointOfContent(pf::Point content) const {
        return screen->mvView()->convertPointToView(convertPointFromContentToView(*screen->mvView(), content), nullptr);
    }
    // The photo the screen hands over on accept, rows top-down like the photo.
    cv::Mat accepted() {
        auto log = std::make_shared<AcceptedTextures>();
        screen->setDelegate(log);
        screen->featureTopBarDidAcceptChanges(*screen->topBar());
        EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return !log->accepted.empty(); }, 20));
        screen->setDelegate(nullptr);
        if (log->accepted.empty() || !log->accepted[0]) return {};
        EXPECT_TRUE(log->changes[0]);
        return log->accepted[0]->image();
    }
    std::shared_ptr<DecalsAppearanceObjectModule> objectModule = std::make_shared<DecalsAppearanceObjectModule>();
};

// The colour items as a finger taps them in the toolbar: a tap opens the picker for its item and
// the picker recolours the sticker after the toolbar has let go of the item; a tap on another
// colour item, in the same bar or another one, moves the open picker to that item; a second tap on
// the item the picker shows closes it.
TEST_F(QVDecalsAppearanceTest, ATapOnAColourItemOpensThePickerForItAndASecondTapClosesIt) {
    open();
    ASSERT_TRUE(place("Ring"));
    pf::TouchSynthesizer touches(window);
    auto tap = [&](const std::string& keyPath) {
        qvtest::tapToolbarItem(*screen->toolbarsViewController(), touches, item(keyPath), keyPath);
        for (int k = 0; k < 6; ++k) frame();
    };
    // The picker's item, or "" while the picker is closed.
    auto pickerItem = [&]() -> std::string {
        auto picker = screen->colorPicker();
        if (!picker || picker->hidden()) return "";
        return screen->activeColorItem() ? screen->activeColorItem()->keyPath() : "(none)";
    };
    auto pick = [&](const pf::Color& colour) {
        auto& picker = *screen->colorPicker();
        screen->colorPickerColorChangeBegan(picker);
        screen->colorPickerColorChanged(picker, colour);
        screen->colorPickerColorChangeEnded(picker);
        frame();
    };
    const struct {
        const char* category;  // selected first when set
        const char* tapped;
        const char* shown;  // the picker's item after the tap, "" for closed
        pf::Color colour;   // picked when the picker is open
    } cases[] = {
        {"Appearance", "Appearance.Fill Color", "Appearance.Fill Color", {0.15, 0.55, 0.85, 1}},
        {nullptr, "Appearance.Stroke Color", "Appearance.Stroke Color", {0.95, 0.85, 0.1, 1}},
        {nullptr, "Appearance.Stroke Color", "", {}},
        {nullptr, "Appearance.Fill Color", "Appearance.Fill Color", {0.2, 0.7, 0.3, 1}},
        {"Shadow", "Shadow.Shadow Color", "Shadow.Shadow Color", {0.1, 0.1, 0.3, 1}},
        {nullptr, "Shadow.Shadow Color", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tapped);
        if (c.category) select({c.category});
        const auto fill = processor()->fillColor(), stroke = processor()->strokeColor();
        const auto shadow = processor()->shadowColor();
        const std::size_t stepsBefore = steps();
        tap(c.tapped);
        ASSERT_EQ(pickerItem(), c.shown);
        EXPECT_FALSE(screen->selectedColorItem()) << "the toolbar lets go of a colour item";
        EXPECT_EQ(steps(), stepsBefore) << "opening or closing the picker changes nothing";
        if (!*c.shown) continue;
        pick(c.colour);
        EXPECT_EQ(steps(), stepsBefore + 1) << "a picker drag is one step";
        const std::string shown = c.shown;
        const auto expect = [&](MVVector3 actual, MVVector3 before, bool picked) {
            const MVVector3 want = picked ? MVVector3{float(c.colour.red), float(c.colour.green), float(c.colour.blue)}
                                          : before;
            EXPECT_NEAR(actual.x, want.x, 1e-6);
            EXPECT_NEAR(actual.y, want.y, 1e-6);
            EXPECT_NEAR(actual.z, want.z, 1e-6);
        };
        expect(processor()->fillColor(), fill, shown == "Appearance.Fill Color");
        expect(processor()->strokeColor(), stroke, shown == "Appearance.Stroke Color");
        expect(processor()->shadowColor(), shadow, shown == "Shadow.Shadow Color");
    }
    EXPECT_EQ(screen->selectedVGObject(), onlySticker()) << "the sticker stays selected";
}

// In perspective mode a finger on a corner drags that corner alone, in one undo step; long
// pressing Perspective resets the sticker to the insertion region as a step of its own.
TEST_F(QVDecalsAppearanceTest, PerspectiveDragsOneCornerAndItsResetReturnsToTheInsertionRegion) {
    open();
    ASSERT_TRUE(place("Heart"));
    auto heart = screen->selectedVGObject();
    const MVQuadCorners before = heart->quad()->corners();
    const std::size_t stepsBefore = steps();

    select({"Appearance", "Appearance.Perspective"});
    ASSERT_TRUE(screen->perspectiveTransform());
    ASSERT_TRUE(screen->selectedObject());
    EXPECT_TRUE(screen->selectedObject()->perspectiveTransform());

    // The top-right corner is dragged 30 points right and 20 down.
    pf::TouchSynthesizer touches(window);
    const pf::Point from = windowPointOfContent(before[1]);
    const pf::Point to{from.x + 30, from.y + 20};
    touches.touchDown(0, from);
    frame();
    for (int step = 1; step <= 6; ++step) {
        touches.touchMove(0, {from.x + 5 * step, from.y + 20.0 * step / 6});
        frame();
    }
    touches.touchUp(0, to);
    frame();
    frame();
    const MVQuadCorners after = screen->selectedVGObject()->quad()->corners();
    const pf::Point expected =
        convertPointFromViewToContent(*screen->mvView(), screen->mvView()->convertPointFromView(to, nullptr));
    EXPECT_NEAR(after[1].x, expected.x, 1.0);
    EXPECT_NEAR(after[1].y, expected.y, 1.0);
    for (int k : {0, 2, 3}) {
        EXPECT_NEAR(after[k].x, before[k].x, 1e-3) << "corner " << k << " stays";
        EXPECT_NEAR(after[k].y, before[k].y, 1e-3) << "corner " << k << " stays";
    }
    EXPECT_EQ(steps(), stepsBefore + 1) << "the drag is one step";

    // Reset: back to the rectangle of the insertion region.
    screen->toolbarViewControllerDidLongPressItem(*screen->toolbarsViewController(), item("Appearance.Perspective"));
    frame();
    auto object = screen->selectedVGObject();
    ASSERT_TRUE(object);
    const pf::Rect region = screen->insertionRegionProvider()->recommendedInsertionRegionForVGObjectOfType(
        object->importModel()->type(), object->aspectRatio());
    const MVQuadCorners reset = object->quad()->corners();
    const MVQuadCorners rect = MVQuad::quadFromRect(region)->corners();
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(reset[k].x, rect[k].x, 1e-3) << "corner " << k;
        EXPECT_NEAR(reset[k].y, rect[k].y, 1e-3) << "corner " << k;
    }
    EXPECT_EQ(steps(), stepsBefore + 2) << "the reset is a step of its own";
    ASSERT_TRUE(screen->featureUndoBehavior()->undo().ok());
    frame();
    auto undone = onlySticker();
    ASSERT_TRUE(undone);
    EXPECT_NEAR(undone->quad()->corners()[1].x, after[1].x, 1e-3) << "undo brings the drag back";

    // Leaving perspective mode turns the corner drags off again.
    screen->toolbarsViewController()->deselectSelectedSubitemInItemCollection(
        std::dynamic_pointer_cast<QVFeatureItemCollection>(item("Appearance")), true);
    frame();
    EXPECT_FALSE(screen->perspectiveTransform());
}

// The ring in perspective, recoloured through the colour picker, then blended by each mode picked
// in the toolbar: the accepted photo is the photo where librsvg leaves the file uncovered, and the
// W3C blend of the photo and the picked colour where it covers it, with the file mapped onto the
// sticker's drawn quad by OpenCV's perspective warp. Antialiased edges are left out.
TEST_F(QVDecalsAppearanceTest, TheAcceptedPhotoIsTheFileWarpedOntoTheQuadRecolouredAndBlended) {
    qvtest::TemporaryDirectory folder("quarvel-decals-rsvg");
    auto file = QVVGShape::vectorFilePathForIdentifier(pf::Bundle::main(), "DecalRing");
    ASSERT_TRUE(file);
    constexpr double kZoom = 4;
    const cv::Mat coverage = rsvgCoverage(*file, kZoom, folder);
    if (coverage.empty()) QV_SKIP_WITHOUT_REFERENCE_TOOL("rsvg-convert (librsvg2-bin) is not installed");

    open();
    ASSERT_TRUE(place("Ring"));
    auto ring = screen->selectedVGObject();
    const MVQuadCorners distorted{pf::Point{120, 70}, pf::Point{300, 95}, pf::Point{285, 250}, pf::Point{105, 220}};
    ASSERT_TRUE(QVQuadModel(distorted).applyToVGObject(*ring).ok());

    // The fill colour picked as the picker reports a drag: one step.
    const std::size_t stepsBefore = steps();
    select({"Appearance", "Appearance.Fill Color"});
    ASSERT_TRUE(screen->colorPicker());
    // The toolbar lets go of the colour item once the picker is open; the picker acts on it.
    ASSERT_EQ(screen->activeColorItem(), item("Appearance.Fill Color"));
    const pf::Color picked{0.15, 0.55, 0.85, 1};
    auto& picker = *screen->colorPicker();
    screen->colorPickerColorChangeBegan(picker);
    screen->colorPickerColorChanged(picker, pf::Color{0.9, 0.2, 0.1, 1});
    screen->colorPickerColorChanged(picker, picked);
    screen->colorPickerColorChangeEnded(picker);
    frame();
    EXPECT_NEAR(processor()->fillColor().x, 0.15, 1e-6);
    EXPECT_NEAR(processor()->fillColor().z, 0.85, 1e-6);
    EXPECT_EQ(steps(), stepsBefore + 1) << "a picker drag is one step";

    // The file's drawing box at the zoom, mapped onto the drawn quad.
    const pf::Rect box = stickerDrawingBox(*file);
    const auto drawnQuad = processor()->renderQuadForVGObject(*screen->selectedVGObject());
    ASSERT_TRUE(drawnQuad);
    std::vector<cv::Point2f> from{{float(box.minX() * kZoom), float(box.minY() * kZoom)},
                                  {float(box.maxX() * kZoom), float(box.minY() * kZoom)},
                                  {float(box.maxX() * kZoom), float(box.maxY() * kZoom)},
                                  {float(box.minX() * kZoom), float(box.maxY() * kZoom)}},
        to;
    for (const auto& c : drawnQuad->corners()) to.emplace_back(float(c.x), float(c.y));
    cv::Mat warped;
    cv::warpPerspective(coverage, warped, cv::getPerspectiveTransform(from, to), photo.size(), cv::INTER_AREA,
                        cv::BORDER_CONSTANT, cv::Scalar(0));
    // Edges: where the warped coverage changes within two pixels.
    cv::Mat gradient, edges;
    cv::morphologyEx(warped, gradient, cv::MORPH_GRADIENT, cv::Mat::ones(3, 3, CV_8U));
    cv::threshold(gradient, edges, 8, 255, cv::THRESH_BINARY);
    cv::dilate(edges, edges, cv::Mat::ones(5, 5, CV_8U));
    const int inside = cv::countNonZero(warped > 250);
    ASSERT_GT(inside, 2000) << "the ring covers a good part of the quad";

    const struct {
        const char* key;
        std::uint64_t mode;
    } modes[] = {{"Normal", QVVGObjectBlendModeNormal},   {"Multiply", QVVGObjectBlendModeMultiply},
                 {"Darken", QVVGObjectBlendModeDarken},   {"Lighten", QVVGObjectBlendModeLighten},
                 {"Screen", QVVGObjectBlendModeScreen},   {"Overlay", QVVGObjectBlendModeOverlay},
                 {"HardLight", QVVGObjectBlendModeHardLight}, {"SoftLight", QVVGObjectBlendModeSoftLight}};
    bool first = true;
    for (const auto& m : modes) {
        SCOPED_TRACE(m.key);
        if (!item("Blending." + std::string(m.key))) continue;
        select(first ? std::vector<std::string>{"Blending", "Blending." + std::string(m.key)}
                     : std::vector<std::string>{"Blending." + std::string(m.key)});
        first = false;
        EXPECT_EQ(processor()->globalBlendMode().value(), m.mode);
        const cv::Mat out = accepted();
        ASSERT_EQ(out.size(), photo.size());
        int compared = 0, wrong = 0, worst = 0;
        for (int y = 0; y < out.rows; ++y)
            for (int x = 0; x < out.cols; ++x) {
                if (edges.at<std::uint8_t>(y, x)) continue;
                const cv::Vec4b b = photo.at<cv::Vec4b>(y, x), o = out.at<cv::Vec4b>(y, x);
                const double a = warped.at<std::uint8_t>(y, x) / 255.0;
                const double source[3] = {picked.red, picked.green, picked.blue};
                int d = 0;
                for (int c = 0; c < 3; ++c) {
                    const double backdrop = b[c] / 255.0;
                    const double e = (1 - a) * backdrop + a * w3cBlendOf(m.mode, backdrop, source[c]);
                    d = std::max(d, std::abs(int(o[c]) - int(std::lround(255 * std::clamp(e, 0.0, 1.0)))));
                }
                ++compared;
                worst = std::max(worst, d);
                if (d > 3) ++wrong;
            }
        EXPECT_GT(compared, out.rows * out.cols / 2);
        EXPECT_EQ(wrong, 0) << "largest difference " << worst;
    }
}

}  // namespace QVDecalsAppearanceTest_
}  // namespace
