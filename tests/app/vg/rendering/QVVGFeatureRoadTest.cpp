// The road of a vector screen in the launched application: a feature screen of the tests, over
// the vector feature processor and the screens' undo duties, opened over a real photograph. A
// sticker arrives through a background load and a text at once; the fingers select, drag, turn
// and pinch the sticker with snapping, and drag a copy out of reach (the quad validator holds it
// at the visible content's edge); the toolbars recolour, stroke, shadow, fade and blend it; the
// copy is deleted. Every step is undone and redone through the screen's in-feature history (the
// state bar's Undo and Redo), and the accepted photo is the objects composited over the photograph
// by Cairo.

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVView.h"
#include "app/controls/QVColorPickerDataSource.h"
#include "app/controls/QVColorPickerViewController.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/features/objects/QVDecalsViewController.h"
#include "app/features/objects/QVObjectsFeatureClasses.h"
#include "app/library/assets/QVFilePath.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "app/vg/control/QVVGControlObject.h"
#include "app/vg/control/QVVGProcessorObjectsHandler.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/objects/QVVGObject.h"
#include "app/vg/rendering/QVVGFeatureProcessor.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "tests/app/vg/rendering/QVVGRenderingTestSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace {
namespace vg_feature_road_tests {

using namespace vgrendertest;

// The test's vector feature: the Decals screen's model and duties, plus a text typeset at once on
// the main thread and recorded as an added object, as a screen adds an object it has at hand.
class QVVGRoadFeatureViewController : public QVDecalsViewController {
    PF_CLASS(QVVGRoadFeatureViewController, QVDecalsViewController)
public:
    using QVDecalsViewController::QVDecalsViewController;

    // The text `width` content pixels wide with its top left corner at `origin`; false when the
    // font gives no object.
    bool addTextNow(const std::string& text, pf::Point origin, double width) {
        auto model = std::make_shared<QVVGObjectModel>(
            std::make_shared<QVVGTextImportModel>("Arial", text, 0, 0, 1), nullptr, nullptr);
        auto object = loadObjectNow(*model);
        if (!object) return false;
        object->setQuad(MVQuad::quadFromRect(pf::Rect::make(origin.x, origin.y, width, width / object->aspectRatio())));
        addVGObject(object);
        vgUndoBehavior()->vgObjectAddedWithModel(object->model(), nullptr);
        selectLastObject();
        return true;
    }

    static void describe(pf::ClassDescription<QVVGRoadFeatureViewController>& d) {
        d.initializer(
            [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
                return std::make_shared<QVVGRoadFeatureViewController>(session, navigationState);
            });
    }
};

constexpr double kSettleSeconds = 30;

class QVVGFeatureRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVObjectsFeaturesRegisterClasses();
        QVVGRoadFeatureViewController::staticClass();
        qvtest::ApplicationRoadTest::SetUp();
    }
    static bool waitFor(const std::function<bool()>& condition, double timeout = kSettleSeconds) {
        return pf::RunLoop::main()->runUntil(condition, timeout);
    }
    // Until what the last step did is drawn and nothing on screen moves.
    static void frame() { EXPECT_TRUE(qvtest::waitForStillScreen(kSettleSeconds)) << "the screen comes to rest"; }

    std::shared_ptr<QVVGFeatureProcessor> processor() const { return screen->featureProcessor(); }
    // The vector objects in the handler's (drawing) order.
    std::vector<std::shared_ptr<QVVGObject>> objects() const {
        std::vector<std::shared_ptr<QVVGObject>> out;
        for (const auto& object : processor()->vgObjectsHandler()->objects())
            out.push_back(std::dynamic_pointer_cast<QVVGControlObject>(object)->vgObject());
        return out;
    }
    pf::Point windowPoint(pf::Point content) const {
        return screen->mvView()->convertPointToView(convertPointFromContentToView(*screen->mvView(), content), nullptr);
    }
    // Content pixels per window point at the canvas's zoom.
    double contentPerPoint() const {
        return 100 / pf::distance(windowPoint({0, 0}), windowPoint({100, 0}));
    }
    std::uint64_t steps() const { return screen->featureUndoBehavior()->playbackEngine()->nextStepIndex(); }
    QVFeatureItemPtr item(const std::string& keyPath) const {
        auto found = screen->model()->itemForKeyPath(keyPath);
        EXPECT_TRUE(found) << keyPath;
        return found;
    }
    // Toolbar items chosen by finger taps where they show, each once the toolbars have stopped
    // sliding.
    void select(pf::TouchSynthesizer& touches, const std::vector<std::string>& keyPaths) {
        auto& toolbars = *screen->toolbarsViewController();
        for (const auto& keyPath : keyPaths) {
            qvtest::chooseToolbarItems(*screen, touches, {keyPath}, kSettleSeconds);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            frame();
            if (keyPath.find('.') == std::string::npos)
                ASSERT_EQ(std::static_pointer_cast<QVFeatureItem>(screen->selectedCategory()), item(keyPath));
            else
                ASSERT_EQ(screen->selectedItem(), item(keyPath));
        }
        ASSERT_TRUE(waitFor([&] { return !toolbars.collectionTransitionAnimationInProgress(); }));
    }
    // A finger's tap on a toolbar item's cell, once the toolbars have stopped sliding.
    void tapItem(pf::TouchSynthesizer& touches, const std::string& keyPath) {
        auto& toolbars = *screen->toolbarsViewController();
        ASSERT_TRUE(waitFor([&] { return !toolbars.collectionTransitionAnimationInProgress(); })) << keyPath;
        qvtest::tapToolbarItem(toolbars, touches, item(keyPath), keyPath);
        touches.endInputFrame();
        frame();
    }
    // A colour item tapped, which opens the picker for it, and a system swatch of the picker's
    // strip tapped: the swatch's colour, as the palette holds it.
    pf::Color pickColour(pf::TouchSynthesizer& touches, const std::string& keyPath, long swatch) {
        tapItem(touches, keyPath);
        EXPECT_TRUE(waitFor([&] {
            return screen->colorPicker() && !screen->colorPicker()->hidden() &&
                   std::static_pointer_cast<QVFeatureItem>(screen->activeColorItem()) == item(keyPath);
        })) << "the tap on " << keyPath << " opens the picker for it";
        // The toolbar lets go of the colour item once the picker is open (it is an action item).
        EXPECT_TRUE(waitFor([&] { return !screen->selectedColorItem(); })) << keyPath;
        if (::testing::Test::HasFailure()) return {};
        EXPECT_EQ(std::static_pointer_cast<QVFeatureItem>(screen->activeColorItem()), item(keyPath));
        auto& picker = *screen->colorPicker();
        const pf::IndexPath path = pf::IndexPath::make(swatch, QVColorPickerDataSource::SystemColorsSection);
        const auto colour = picker.dataSource()->colorAtIndexPath(path);
        EXPECT_TRUE(colour) << "the palette has no swatch " << swatch;
        auto cell = picker.colorsView()->cellForItemAtIndexPath(path);
        EXPECT_TRUE(cell) << "swatch " << swatch << " is not in the strip on screen";
        if (!colour || !cell) return {};
        EXPECT_TRUE(qvtest::waitUntilTakesTheFinger(*cell, std::nullopt, kSettleSeconds))
            << "swatch " << swatch << " is at rest under the finger";
        qvtest::tapView(touches, *cell, std::nullopt, 0);
        touches.endInputFrame();
        frame();
        return *colour;
    }
    // One finger from `from` to `to` (window points) in small moves, an input frame each.
    // `down` puts the finger down first, `up` lifts it at the end.
    void drag(pf::TouchSynthesizer& touches, pf::Point from, pf::Point to, int moves = 30, bool up = true,
              bool down = true) {
        if (down) {
            const pf::Point p = screen->mvView()->convertPointFromView(from, nullptr);
            ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*screen->mvView(), pf::Rect{{p.x - 1, p.y - 1}, {2, 2}},
                                                        kSettleSeconds))
                << "the canvas is at rest under the finger";
            touches.touchDown(1, from);
            touches.endInputFrame();
            wait(0.05);
        }
        for (int i = 1; i <= moves; ++i) {
            touches.touchMove(1, from + (to - from) * (double(i) / moves));
            touches.endInputFrame();
            wait(1.0 / 30);
        }
        if (!up) return;
        touches.touchUp(1);
        touches.endInputFrame();
        ASSERT_TRUE(qvtest::waitForStillScreen(kSettleSeconds)) << "the screen comes to rest after the drag";
    }
    // Two fingers, placed by `fingers(t)` for t from 0 to 1 in small moves.
    void twoFingers(pf::TouchSynthesizer& touches, const std::function<std::pair<pf::Point, pf::Point>(double)>& fingers,
                    int moves = 16) {
        const auto start = fingers(0);
        (void)touches.touchesDown({{1, start.first}, {2, start.second}});
        touches.endInputFrame();
        wait(0.05);
        for (int i = 1; i <= moves; ++i) {
            const auto at = fingers(double(i) / moves);
            touches.touchesMove({{1, at.first}, {2, at.second}});
            touches.endInputFrame();
            wait(1.0 / 30);
        }
        touches.touchesUp({1, 2});
        touches.endInputFrame();
        ASSERT_TRUE(qvtest::waitForStillScreen(kSettleSeconds)) << "the screen comes to rest after the gesture";
    }
    // A finger's tap on a button of the state bar once it shows, enabled and at rest under the
    // finger; then until the screen rests.
    void press(pf::TouchSynthesizer& touches, std::uint64_t stateBarItem) {
        auto button = screen->stateBar()->buttonForItem(stateBarItem);
        ASSERT_TRUE(button) << "state bar item " << stateBarItem;
        ASSERT_TRUE(waitFor([&] { return button->isEnabled() && button->alpha() > 0.99 && qvtest::takesTheFinger(*button); }))
            << "state bar item " << stateBarItem << " is not there to tap";
        qvtest::tapView(touches, *button, std::nullopt, 0);
        touches.endInputFrame();
        frame();
    }

    // Everything a step changes: each object's saved model as JSON text, in drawing order, and the
    // layer's blend mode and opacity.
    std::vector<std::string> state() const {
        std::vector<std::string> out;
        for (const auto& model : screen->objectModels()) {
            auto json = model->JSONValue();
            EXPECT_TRUE(json.ok());
            auto text = json.ok() ? pf::Json::write(json.value()) : pf::Result<std::string>(std::string());
            out.push_back(text.ok() ? text.value() : std::string("?"));
        }
        out.push_back("blend " + std::to_string(processor()->globalBlendMode().value()) + " opacity " +
                      std::to_string(processor()->globalOpacity()));
        return out;
    }
    // Checks that the last action made exactly one step, and keeps the state after it.
    void recordStep(const std::string& what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(steps(), history.size()) << what << " is one step";
        names.push_back(what);
        history.push_back(state());
    }

    std::shared_ptr<QVVGRoadFeatureViewController> screen;
    std::vector<std::vector<std::string>> history;  // the state after step i - 1 at i; at 0 the start
    std::vector<std::string> names;
};

pf::Rect boundsOf(const MVQuadCorners& corners) {
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const auto& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return pf::Rect::make(minX, minY, maxX - minX, maxY - minY);
}

double quarterDeviation(const MVQuadCorners& c) {
    const double angle = std::atan2(c[1].y - c[0].y, c[1].x - c[0].x);
    const double quarter = std::numbers::pi / 2;
    return std::abs(angle - std::round(angle / quarter) * quarter);
}

TEST_F(QVVGFeatureRoadTest, ADecalAndATextAreMovedRestyledClonedDeletedUndoneRedoneAndAccepted) {
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened).ok());
    auto session = main()->session();
    ASSERT_TRUE(session);
    const cv::Mat photoImage = session->mainScreenTexture()->image();
    const double W = photoImage.cols, H = photoImage.rows;

    // The feature comes up over the photo as a pressed feature's screen does.
    main()->presentFeatureOfClass(QVVGRoadFeatureViewController::staticClass());
    auto root = delegate->rootViewController();
    ASSERT_TRUE(waitFor([&] {
        auto found = std::dynamic_pointer_cast<QVVGRoadFeatureViewController>(root->presentedViewController());
        return found && !found->isBeingPresented() && !found->transitionCoordinator() && found->featureProcessor();
    })) << "the test feature's screen comes up";
    screen = std::dynamic_pointer_cast<QVVGRoadFeatureViewController>(root->presentedViewController());
    ASSERT_EQ(main()->featureViewController(), screen);
    ASSERT_TRUE(qvtest::waitForStillScreen(kSettleSeconds));
    pf::TouchSynthesizer touches(delegate->window());
    history.push_back(state());
    names.push_back("the start");
    EXPECT_EQ(steps(), 0u);
    EXPECT_TRUE(screen->objectModels().empty());

    // A sticker from the toolbar: it loads through a request operation and lands selected.
    if (screen->selectedCategory() != item("Decals")) select(touches, {"Decals"});
    ASSERT_TRUE(waitFor([&] { return qvtest::toolbarsAtRest(*screen->toolbarsViewController()); }));
    ASSERT_TRUE(qvtest::scrollToolbarItemIntoSight(*screen->toolbarsViewController(), touches, item("Decals.Heart"),
                                                   "Decals.Heart"));
    qvtest::tapToolbarItem(*screen->toolbarsViewController(), touches, item("Decals.Heart"), "Decals.Heart");
    touches.endInputFrame();
    EXPECT_TRUE(screen->vgObjectRequestOperation()) << "the sticker loads in the background";
    EXPECT_TRUE(objects().empty()) << "and is not there before it has loaded";
    ASSERT_TRUE(waitFor([&] { return !screen->vgObjectRequestOperation() && screen->selectedVGObject(); }));
    frame();
    ASSERT_EQ(objects().size(), 1u);
    recordStep("the Heart added");
    // Another sticker picked while it is selected takes its place.
    ASSERT_TRUE(waitFor([&] { return qvtest::toolbarsAtRest(*screen->toolbarsViewController()); }));
    ASSERT_TRUE(qvtest::scrollToolbarItemIntoSight(*screen->toolbarsViewController(), touches, item("Decals.Ring"),
                                                   "Decals.Ring"));
    qvtest::tapToolbarItem(*screen->toolbarsViewController(), touches, item("Decals.Ring"), "Decals.Ring");
    touches.endInputFrame();
    EXPECT_TRUE(screen->vgObjectRequestOperation());
    ASSERT_TRUE(waitFor([&] {
        return !screen->vgObjectRequestOperation() && screen->selectedVGObject() &&
               screen->selectedVGObject()->importModel()->identifier() == "DecalRing";
    }));
    frame();
    ASSERT_EQ(objects().size(), 1u);
    recordStep("the Heart replaced by the Ring");
    auto ring = objects()[0];

    // A text, loaded at once, below the sticker.
    ASSERT_TRUE(screen->addTextNow("Quarvel", {0.08 * W, 0.72 * H}, 0.4 * W));
    frame();
    ASSERT_EQ(objects().size(), 2u);
    auto text = objects()[1];
    EXPECT_EQ(screen->selectedVGObject(), text);
    recordStep("the text added");

    // A tap on the Ring selects it and brings it to the front: a change of the drawing order.
    touches.tap(windowPoint(ring->quad()->center()));
    touches.endInputFrame();
    ASSERT_TRUE(waitFor([&] { return screen->selectedVGObject() == ring; })) << "the tap selects the Ring";
    EXPECT_TRUE(waitFor([&] { return objects().back() == ring && qvtest::screenStill(); }));
    EXPECT_EQ(objects().back(), ring) << "in front";
    recordStep("the Ring selected");

    // Dragged onto the vertical centre line, where it snaps.
    const double k = contentPerPoint();
    {
        const pf::Point centre = ring->quad()->center();
        const pf::Point from = windowPoint(centre);
        // Out sideways past the line's reach first, then back to two pixels beside it.
        const pf::Point aside = from + pf::Point{40, -10 / k};
        drag(touches, from, aside, 15, false);
        drag(touches, aside, from + pf::Point{(W / 2 + 2 - centre.x) / k, -20 / k}, 20, true, false);
        EXPECT_TRUE(waitFor([&] { return std::abs(ring->quad()->center().x - W / 2) <= 1e-4; }))
            << "the released Ring rests on the centre line";
        EXPECT_NEAR(ring->quad()->center().x, W / 2, 1e-4) << "snapped onto the centre line";
        EXPECT_NEAR(ring->quad()->center().y, centre.y - 20, 1.5);
        recordStep("the Ring dragged");
    }
    // Turned by nearly a quarter about the fingers' middle: it lands on the quarter turn.
    {
        const pf::Point pivot = windowPoint(ring->quad()->center());
        twoFingers(touches, [&](double t) {
            const double a = 87.0 * t * std::numbers::pi / 180;
            const pf::Point arm{40 * std::cos(a), 40 * std::sin(a)};
            return std::make_pair(pivot - arm, pivot + arm);
        });
        EXPECT_TRUE(waitFor([&] { return quarterDeviation(ring->quad()->corners()) < 1e-5; }))
            << "the released Ring rests on the quarter turn";
        EXPECT_LT(quarterDeviation(ring->quad()->corners()), 1e-5) << "snapped onto the quarter turn";
        const auto& c = ring->quad()->corners();
        EXPECT_GT(std::abs(std::atan2(c[1].y - c[0].y, c[1].x - c[0].x)), 1) << "turned, not left as it was";
        recordStep("the Ring turned");
    }
    // Pinched open by half.
    {
        const double before = ring->quad()->maximalEdgeLength();
        const pf::Point middle = windowPoint(ring->quad()->center());
        twoFingers(touches, [&](double t) {
            const double d = 25 + 12.5 * t;
            return std::make_pair(middle + pf::Point{0, -d}, middle + pf::Point{0, d});
        });
        EXPECT_NEAR(ring->quad()->maximalEdgeLength() / before, 1.5, 0.1);
        recordStep("the Ring pinched");
    }

    // The appearance items: fill, stroke and shadow from the colour picker, opacity from the
    // slider, the blend mode from its items.
    select(touches, {"Appearance"});
    // Swatches of the strip's first screenful (red, yellow, dark grey), each unlike the colour
    // it replaces.
    auto expectColour = [](const MVVector3& shown, const pf::Color& picked, const char* what) {
        EXPECT_NEAR(shown.x, picked.red, 1e-6) << what;
        EXPECT_NEAR(shown.y, picked.green, 1e-6) << what;
        EXPECT_NEAR(shown.z, picked.blue, 1e-6) << what;
    };
    const MVVector3 fillBefore = processor()->fillColor();
    const pf::Color fill = pickColour(touches, "Appearance.Fill Color", 5);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(std::abs(fillBefore.x - fill.red) + std::abs(fillBefore.y - fill.green) + std::abs(fillBefore.z - fill.blue),
              0.1)
        << "the swatch differs from the fill it replaces";
    expectColour(processor()->fillColor(), fill, "the fill takes the tapped swatch");
    recordStep("the fill colour");
    const pf::Color stroke = pickColour(touches, "Appearance.Stroke Color", 7);
    expectColour(processor()->strokeColor(), stroke, "the stroke takes the tapped swatch");
    EXPECT_GT(processor()->strokeWidth(), 0) << "a stroke colour makes the stroke visible";
    recordStep("the stroke colour");
    select(touches, {"Shadow"});
    const pf::Color shadow = pickColour(touches, "Shadow.Shadow Color", 3);
    expectColour(processor()->shadowColor(), shadow, "the shadow takes the tapped swatch");
    EXPECT_GT(processor()->shadowOpacity(), 0) << "a shadow colour makes the shadow visible";
    recordStep("the shadow colour");
    // A second tap on the colour item closes the picker, and the state bar under it shows again.
    tapItem(touches, "Shadow.Shadow Color");
    EXPECT_TRUE(waitFor([&] { return screen->colorPicker()->hidden() && !screen->stateBar()->isHidden(); }))
        << "the second tap on the colour item closes the picker";
    select(touches, {"Appearance", "Appearance.Opacity"});
    {
        // A finger drawn leftwards across the canvas lowers the value.
        const pf::Point middle = qvtest::windowCentreOf(*screen->mvView());
        drag(touches, {middle.x + 30, middle.y}, {middle.x - 30, middle.y}, 8);
    }
    EXPECT_LT(processor()->opacity(), 0.95);
    EXPECT_GT(processor()->opacity(), 0.2);
    recordStep("the opacity");
    select(touches, {"Blending", "Blending.Multiply"});
    EXPECT_EQ(processor()->globalBlendMode(), QVVGObjectBlendMode(QVVGObjectBlendModeMultiply));
    recordStep("the blend mode");
    ASSERT_EQ(screen->selectedVGObject(), ring) << "the Ring stays selected through its appearance";

    // A copy from Add, dragged far down: the validator keeps it touching the visible content
    // inset by a twentieth of its longer side.
    press(touches, QVStateBarItemAdd);
    ASSERT_EQ(objects().size(), 3u);
    auto copy = objects()[2];
    ASSERT_EQ(screen->selectedVGObject(), copy) << "the copy is selected";
    EXPECT_EQ(copy->importModel()->identifier(), "DecalRing");
    recordStep("the Ring copied");
    ASSERT_TRUE(qvtest::waitForStillScreen(kSettleSeconds));
    {
        const pf::Point from = windowPoint(copy->quad()->center());
        drag(touches, from, {from.x, delegate->window()->bounds().maxY() - 10});
        cv::Rect2d visible = screen->mvView()->visibleContentRect() & cv::Rect2d(0, 0, W, H);
        const double inset = std::max(visible.width, visible.height) / 20;
        const pf::Rect box = boundsOf(copy->quad()->corners());
        EXPECT_NEAR(box.minY(), visible.y + visible.height - inset, 1.0) << "held at the edge of reach";
        EXPECT_LT(box.minY(), H) << "still over the photo";
        recordStep("the copy dragged out of reach");
    }
    press(touches, QVStateBarItemTrash);
    ASSERT_EQ(objects().size(), 2u);
    recordStep("the copy deleted");

    // Undone to the start and redone to the end, one step at a time, through the state bar.
    const std::size_t last = history.size() - 1;
    for (std::size_t i = last; i > 0; --i) {
        press(touches, QVStateBarItemUndo);
        ASSERT_EQ(steps(), i - 1) << "undo of " << names[i];
        EXPECT_EQ(state(), history[i - 1]) << "undo of " << names[i];
    }
    EXPECT_TRUE(objects().empty());
    for (std::size_t i = 1; i <= last; ++i) {
        press(touches, QVStateBarItemRedo);
        ASSERT_EQ(steps(), i) << "redo of " << names[i];
        EXPECT_EQ(state(), history[i]) << "redo of " << names[i];
    }
    ASSERT_EQ(objects().size(), 2u);

    // The expected photo: each object drawn alone into a clear layer where the processor places
    // it, the layer blended over the photograph by Cairo with the layer's mode and opacity.
    cv::Mat expected;
    {
        auto layer = MVTexture::textureWithImage(cv::Mat(photoImage.size(), CV_8UC4, cv::Scalar::all(0)));
        for (const auto& object : objects()) {
            object->invalidateCache();
            object->renderIntoTexture(*layer, processor()->renderQuadForVGObject(*object), 1);
        }
        auto target = cairoSurfaceWithImage(photoImage);
        auto source = cairoSurfaceWithImage(layer->image());
        cairo_t* cr = cairo_create(target.get());
        cairo_set_source_surface(cr, source.get(), 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
        cairo_paint_with_alpha(cr, processor()->globalOpacity());
        cairo_destroy(cr);
        expected = imageWithCairoSurface(target.get());
    }

    // Accept from the top bar: the screen goes and the photo is one edit further.
    {
        auto accept = screen->topBar()->acceptButton();
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*accept, std::nullopt, kSettleSeconds));
        qvtest::tapView(touches, *accept, std::nullopt, 0);
    }
    ASSERT_TRUE(waitFor([&] { return !root->presentedViewController() && !main()->featureViewController(); }))
        << "the accepted screen goes away";
    screen.reset();
    ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
    const cv::Mat accepted = session->mainScreenTexture()->image();
    ASSERT_EQ(accepted.size(), photoImage.size());
    const ImageDifference d = imageDifference(accepted, expected, 3);
    EXPECT_LE(d.maximum, 8);
    EXPECT_LE(d.pixelsAbove, static_cast<int>(accepted.total() / 500)) << "of " << accepted.total();
    EXPECT_GT(imageDifference(accepted, photoImage, 16).pixelsAbove, 2000) << "the objects are on the photo";
}

}  // namespace vg_feature_road_tests
}  // namespace
