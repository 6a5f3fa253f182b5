// The brush control capability of a feature screen, over the clarity feature with test stand-ins
// for the parts of the brush subsystem the screen only hands data to (control behaviour, overlay
// data creator and drawer): the brush items, the target's brush, the sample stroke panel and its
// layouts, and a screen with both capabilities released.

#include "tests/app/feature/FeatureCapabilitiesTestSupport.h"

namespace {
namespace QVFeatureViewControllerBrushControlsTests_ {

using namespace QVFeatureViewControllerCapabilitiesTestSupport_;

const char* const kBrushKeys = "<key>hasBrushControls</key><true/><key>hasBrushControlOverlay</key><true/>";

const pf::Color kWideBackground = pf::Color::rgba(0.2, 0.4, 0.6, 1);
const pf::Color kTallBackground = pf::Color::rgba(0.6, 0.4, 0.2, 1);

// A target over a round brush with adjust models for size, flow and hardness, and an overlay model
// that multiplies, with a wide layout 60 points high and a tall one 80 points high.
std::shared_ptr<BrushTarget> makeBrushTarget() {
    auto target = std::make_shared<BrushTarget>();
    target->brush = MVBrush::make<MVRoundBrush>();
    target->models = pf::Array{pf::Value(std::make_shared<AdjustModel>("brushSize", "scale", 0.01, 10.0)),
                               pf::Value(std::make_shared<AdjustModel>("brushFlow", "flow", 0.01, 1.0)),
                               pf::Value(std::make_shared<AdjustModel>("brushHardness", "hardness", 0.0, 1.0))};
    target->setBrushOverlayModel(overlayModel(
        {overlayLayout({1.5, 4.0 / 3}, 60, kWideBackground), overlayLayout({0.6, 0.75}, 80, kTallBackground)},
        QVBrushBlendMode(QVBrushBlendModeMultiply)));
    return target;
}

void performBrushHandler(QVFeatureViewController& screen, const std::string& name) {
    ASSERT_TRUE(screen.respondsTo(name)) << name;
    qv_safePerformSelector(screen, name);
}

// The capability comes with brush controls or a mask mode and a bound brushes subsystem; a mask
// feature without the subsystem still opens, without brush controls.
TEST_F(QVFeatureViewControllerCapabilitiesTest, BrushControlsAreAddedOnlyWhenTheModelAsks) {
    struct Case {
        const char* name;
        const char* keys;
        bool maskMode, bound, expected;
    };
    const Case cases[] = {
        {"brush controls", kBrushKeys, false, true, true},
        {"mask mode", "", true, true, true},
        {"neither", "", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bound) pf::Injector::defaultInjector()->removeModule(brushModule);
        brushFactory->behaviors.clear();
        screen = makeScreen(c.keys, "QVClarityProcessor", c.maskMode);
        open();
        EXPECT_EQ(screen->brushControlBehavior() != nullptr, c.expected);
        // The initial call makes one behaviour, the canvas's first framebuffer another.
        EXPECT_EQ(brushFactory->behaviors.size(), c.expected ? 2u : 0u);
        for (const auto& behavior : brushFactory->behaviors)
            EXPECT_TRUE(behavior->models.isNil()) << "no provider, no adjust models";
        window->setRootViewController(nullptr);
        screen.reset();
        if (!c.bound) pf::Injector::defaultInjector()->addModule(brushModule);
    }
    // A mask's sliders edit the brush controls: without the brushes subsystem the screen cannot
    // be built, and says why.
    pf::Injector::defaultInjector()->removeModule(brushModule);
    screen = makeScreen("", "QVClarityProcessor", true);
    EXPECT_CONTAINS(painttest::reasonOf<MVInternalInconsistencyException>([&] { (void)screen->view(); }),
                    "the brushes subsystem has bound no factory");
    screen.reset();
    pf::Injector::defaultInjector()->addModule(brushModule);
}

// A provider's adjust models rebuild the behaviour, which keeps the target set before; the brush
// items drive the target's brush, and the reset handlers put the behaviour's defaults back (brush
// spacing has none: its item resets as a value).
TEST_F(QVFeatureViewControllerCapabilitiesTest, BrushItemsDriveTheTargetsBrush) {
    screen = makeScreen(kBrushKeys, "QVClarityProcessor");
    open();
    auto target = makeBrushTarget();
    EXPECT_THROW(screen->setBrushControlTargetObject(std::make_shared<Decal>()), MVInvalidArgumentException);
    screen->setBrushControlTargetObject(target);
    EXPECT_EQ(screen->brushControlTargetObject(), target);
    const std::size_t made = brushFactory->behaviors.size();
    screen->setBrushParameterAdjustModelProvider(target);
    auto behavior = std::dynamic_pointer_cast<BrushBehavior>(screen->brushControlBehavior());
    ASSERT_NE(behavior, nullptr);
    EXPECT_EQ(brushFactory->behaviors.size(), made + 1);
    EXPECT_EQ(behavior->models, target->models);
    EXPECT_EQ(behavior->targetObject(), target) << "the target survives the rebuild";
    auto behaviorByKey = screen->valueForKeyPath("brushControlBehavior");
    ASSERT_TRUE(behaviorByKey.ok());
    EXPECT_EQ(behaviorByKey->objectAs<pf::Object>(), behavior) << "items reach the behaviour by key path";

    auto& brush = dynamic_cast<MVRoundBrush&>(*target->brush);
    behavior->setBrushHardness(0.25);
    behavior->setBrushSize(1.0);
    behavior->setBrushFlow(0.0);
    EXPECT_DOUBLE_EQ(brush.hardness(), 0.25);
    EXPECT_DOUBLE_EQ(brush.scale(), 10.0) << "the top of the slider is the top of the range";
    EXPECT_DOUBLE_EQ(brush.flow(), 0.01);
    performBrushHandler(*screen, "brushHardnessReset");
    performBrushHandler(*screen, "brushSizeReset");
    performBrushHandler(*screen, "brushFlowReset");
    EXPECT_DOUBLE_EQ(brush.hardness(), brush.defaultHardness());
    EXPECT_DOUBLE_EQ(brush.scale(), brush.defaultScale());
    EXPECT_DOUBLE_EQ(brush.flow(), brush.defaultFlow());
    behavior->setBrushFeather(0.9);
    behavior->setBrushEdgeAvoidance(0.9);
    performBrushHandler(*screen, "brushFeatherReset");
    performBrushHandler(*screen, "brushEdgeAvoidanceReset");
    EXPECT_DOUBLE_EQ(behavior->brushFeather(), 0.5);
    EXPECT_DOUBLE_EQ(behavior->brushEdgeAvoidance(), 0.5);
    EXPECT_FALSE(screen->respondsTo("brushSpacingReset"));
    for (const char* key :
         {"brushSize", "brushSpacing", "brushFlow", "brushHardness", "brushFeather", "brushEdgeAvoidance"})
        for (const char* suffix : {"Selected", "Deselected", "ValueChanged:"})
            EXPECT_TRUE(screen->respondsTo(std::string(key) + suffix)) << key << suffix;

    // New models from the provider: a new behaviour over the same target.
    target->setModels(pf::Array{pf::Value(std::make_shared<AdjustModel>("brushSize", "scale", 1.0, 2.0))});
    ASSERT_EQ(brushFactory->behaviors.size(), made + 2);
    EXPECT_EQ(screen->brushControlBehavior(), brushFactory->behaviors.back());
    EXPECT_EQ(screen->brushControlTargetObject(), target);
    screen->brushControlBehavior()->setBrushSize(0.5);
    EXPECT_DOUBLE_EQ(brush.scale(), 1.5);
}

// Which parameters the target's brush has: hardness and feather for round brushes, edge avoidance
// for edge-avoiding ones; observers hear of a new target.
TEST_F(QVFeatureViewControllerCapabilitiesTest, TheTargetsBrushTellsWhichParametersItHas) {
    screen = makeScreen(kBrushKeys, "QVClarityProcessor");
    open();
    struct Case {
        const char* name;
        std::shared_ptr<MVBrush> brush;
        bool hardness, edgeAvoidance;
    };
    const Case cases[] = {
        {"edge avoiding", MVBrush::make<MVEdgeAvoidingBrush>(), true, true},
        {"round", MVBrush::make<MVRoundBrush>(), true, false},
        {"plain", MVBrush::make<MVBrush>(), false, false},
        {"none", nullptr, false, false},
    };
    int notified = 0;
    auto observation =
        qv_observe(*screen, "supportsBrushEdgeAvoidance", [&](const pf::Value&, const pf::Value&) { ++notified; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = std::make_shared<BrushTarget>();
        target->brush = c.brush;
        const int before = notified;
        const bool had = screen->brushControls().supportsBrushEdgeAvoidance();
        screen->setBrushControlTargetObject(target);
        EXPECT_EQ(notified > before, had != c.edgeAvoidance) << "observers hear each change";
        EXPECT_EQ(screen->brushControls().visualizableBrushOverlayBrush(), c.brush);
        EXPECT_EQ(screen->brushControls().supportsBrushHardness(), c.hardness);
        EXPECT_EQ(screen->brushControls().supportsBrushFeather(), c.hardness);
        EXPECT_EQ(screen->brushControls().supportsBrushEdgeAvoidance(), c.edgeAvoidance);
        auto byKey = screen->valueForKey("supportsBrushEdgeAvoidance");
        ASSERT_TRUE(byKey.ok());
        EXPECT_EQ(byKey->boolValue(), c.edgeAvoidance);
    }
}

// The panel is built once the canvas has a framebuffer: a background as wide as the framebuffer
// and as tall as the layout and the value slider, the layout for the canvas's aspect ratio, the
// strokes placed below the slider, tinted in the feature's colour; the first drawer waits
// invisible and without brush. Selecting a brush item fades it in over 0.05 s with the target's
// brush, selecting again restarts the fade, leaving removes it on the next frame.
TEST_F(QVFeatureViewControllerCapabilitiesTest, TheSampleStrokePanelFadesWithTheBrushItems) {
    screen = makeScreen(kBrushKeys, "QVClarityProcessor");
    auto target = makeBrushTarget();
    screen->loadViewIfNeeded();
    screen->setBrushOverlayModelProvider(target);
    screen->setBrushParameterAdjustModelProvider(target);
    screen->setBrushControlTargetObject(target);
    EXPECT_TRUE(brushFactory->drawers.empty()) << "no drawer before the canvas has a framebuffer";
    open();
    ASSERT_EQ(brushFactory->drawers.size(), 1u);
    auto drawer = brushFactory->drawers.front();
    EXPECT_EQ(screen->brushOverlayDrawer(), drawer);
    const auto& canvas = *screen->mvView();
    const cv::Size2d framebuffer = canvas.framebufferSize();
    const double scale = canvas.contentScaleFactor();
    const double slider = qv_valueSliderHeight(*window->screen());
    EXPECT_EQ(drawer->overlaySize(), cv::Size2d(std::ceil(framebuffer.width), std::ceil((80 + slider) * scale)))
        << "the tall layout for a portrait canvas";
    const double canvasRatio = canvas.frame().size.width / canvas.frame().size.height;
    ASSERT_LT(canvasRatio, 1) << "a portrait canvas";
    const auto tall = target->brushOverlayModel()->layoutModels().at(1);
    ASSERT_FALSE(brushFactory->layouts.empty());
    EXPECT_EQ(brushFactory->layouts.back(), tall.get());
    EXPECT_EQ(target->brushOverlayModel()->layoutModelForAspectRatio(canvasRatio), tall);
    ASSERT_FALSE(brushFactory->placements.empty());
    const QVBrushOverlayConversionData placed = brushFactory->placements.back();
    EXPECT_DOUBLE_EQ(placed.scale, framebuffer.width / drawer->overlaySize().width);
    EXPECT_TRUE(rectNear(placed.rect, pf::Rect{{0, slider * scale},
                                               {framebuffer.width, drawer->overlaySize().height - slider * scale}}));
    EXPECT_EQ(drawer->strokes(), (pf::Value(pf::Array{pf::Value(2), pf::Value(2)}))) << "the creator's strokes";
    EXPECT_EQ(drawer->seeds, (std::vector<std::uint64_t>{7, 8}));
    ASSERT_TRUE(drawer->blendMode);
    EXPECT_EQ(drawer->blendMode->value(), std::uint64_t(QVBrushBlendModeMultiply));
    EXPECT_TRUE(drawer->tinted);
    const MVVector4 category = mv_mvVector(*qv_colorForCategory(screen->model()->featureCategory()));
    ASSERT_TRUE(drawer->tint);
    EXPECT_EQ(*drawer->tint, (MVVector3{category.x, category.y, category.z}));
    EXPECT_EQ(drawer->opacity(), 0);
    EXPECT_EQ(drawer->brush(), nullptr);
    EXPECT_FALSE(screen->shouldDrawBrushOverlay());

    performBrushHandler(*screen, "brushSizeSelected");
    EXPECT_EQ(drawer->brush(), target->brush);
    frame();
    EXPECT_TRUE(screen->shouldDrawBrushOverlay());
    EXPECT_EQ(drawer->opacity(), 0) << "the fade starts at the drawer's opacity";
    frame();
    const double partway = drawer->opacity();
    EXPECT_GT(partway, 0);
    EXPECT_LT(partway, 1);
    // Selected again in the middle: a new fade from where the panel is.
    performBrushHandler(*screen, "brushFlowSelected");
    frame();
    EXPECT_DOUBLE_EQ(drawer->opacity(), partway);
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_DOUBLE_EQ(drawer->opacity(), 1);
    EXPECT_TRUE(screen->shouldDrawBrushOverlay());

    // A value change hands the drawer the brush as it now is.
    auto replaced = MVBrush::make<MVEdgeAvoidingBrush>();
    target->brush = replaced;
    qv_safePerformSelector(*screen, "brushFlowValueChanged:", pf::Value(0.3));
    EXPECT_EQ(drawer->brush(), replaced);

    // Leaving in the middle of a fade-in removes the panel on the next frame.
    performBrushHandler(*screen, "brushHardnessSelected");
    frame();
    frame();
    performBrushHandler(*screen, "brushHardnessDeselected");
    frame();
    EXPECT_FALSE(screen->shouldDrawBrushOverlay());
    EXPECT_EQ(drawer->opacity(), 0);
}

// A framebuffer change of this canvas rebuilds the behaviour and the drawer, which keeps the brush
// and opacity of the one it replaces; a change of another canvas changes nothing.
TEST_F(QVFeatureViewControllerCapabilitiesTest, AFramebufferChangeRebuildsThePanel) {
    screen = makeScreen(kBrushKeys, "QVClarityProcessor");
    auto target = makeBrushTarget();
    screen->loadViewIfNeeded();
    screen->setBrushOverlayModelProvider(target);
    screen->setBrushParameterAdjustModelProvider(target);
    screen->setBrushControlTargetObject(target);
    open();
    performBrushHandler(*screen, "brushSizeSelected");
    for (int i = 0; i < 6; ++i) frame();
    auto first = screen->brushOverlayDrawer();
    auto behavior = screen->brushControlBehavior();
    ASSERT_NE(first, nullptr);
    ASSERT_DOUBLE_EQ(first->opacity(), 1);

    QVEventBus::post(QVFrameBufferSizeChangeEvent::mvView(MVView::make(pf::Rect{{0, 0}, {10, 10}}), pf::Size{20, 20}));
    EXPECT_EQ(screen->brushOverlayDrawer(), first);
    EXPECT_EQ(screen->brushControlBehavior(), behavior);

    QVEventBus::post(QVFrameBufferSizeChangeEvent::mvView(screen->mvView(), pf::Size{20, 20}));
    auto second = screen->brushOverlayDrawer();
    EXPECT_NE(second, first);
    EXPECT_NE(screen->brushControlBehavior(), behavior);
    EXPECT_EQ(screen->brushControlTargetObject(), target);
    EXPECT_DOUBLE_EQ(second->opacity(), 1);
    EXPECT_EQ(second->brush(), target->brush);
    EXPECT_FALSE(second->strokes().isNull());

    // Another overlay model whose layout has an equal background (another object) keeps the drawer
    // and hands it the new model's settings: no blend mode.
    auto same = overlayModel({overlayLayout({1}, 80, kTallBackground)}, std::nullopt);
    ASSERT_NE(same->layoutModels()[0]->backgroundModel(),
              target->brushOverlayModel()->layoutModels()[1]->backgroundModel());
    auto secondDrawer = std::dynamic_pointer_cast<OverlayDrawer>(second);
    ASSERT_NE(secondDrawer, nullptr);
    secondDrawer->blendModeSet = false;
    target->setOverlay(same);
    EXPECT_EQ(screen->brushOverlayDrawer(), second);
    EXPECT_TRUE(secondDrawer->blendModeSet);
    EXPECT_FALSE(secondDrawer->blendMode);
    // Another background makes a new drawer, which keeps the panel as it was.
    target->setOverlay(overlayModel({overlayLayout({1}, 80, kWideBackground)}, std::nullopt));
    auto third = screen->brushOverlayDrawer();
    EXPECT_NE(third, second);
    EXPECT_DOUBLE_EQ(third->opacity(), 1);
    EXPECT_EQ(third->brush(), target->brush);
}

// The panel is drawn into the bound framebuffer at the top, over the whole width, with the
// scissor test off whatever the canvas left on, and the state is as it was afterwards; nothing is
// drawn while the panel is not shown.
TEST_F(QVFeatureViewControllerCapabilitiesTest, ThePanelIsDrawnIntoTheBoundFramebuffer) {
    screen = makeScreen(kBrushKeys, "QVClarityProcessor");
    auto target = makeBrushTarget();
    screen->loadViewIfNeeded();
    screen->setBrushOverlayModelProvider(target);
    screen->setBrushControlTargetObject(target);
    open();
    auto drawer = brushFactory->drawers.at(0);
    const cv::Size2d panel = drawer->overlaySize();
    const cv::Size2d framebuffer = screen->mvView()->framebufferSize();

    auto target_texture = MVTexture::textureWithSize(framebuffer, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    target_texture->clearWithColor(MVVector4{0, 0, 0, 1});
    auto fbo = MVFbo::fboWithTexture(target_texture);
    auto draw = [&] {
        fbo->bindAndDraw([&] {
            auto& gl = *MVGLContext::currentContext();
            gl.setScissorTestEnabled(true);
            gl.setScissorBox(cv::Rect2d(0, 0, 1, 1));
            screen->brushControls().drawOverlay();
            EXPECT_TRUE(gl.scissorTestEnabled()) << "the pass puts the scissor test back";
            EXPECT_EQ(gl.scissorBox(), cv::Rect2d(0, 0, 1, 1));
            gl.setScissorTestEnabled(false);
        });
    };
    draw();
    EXPECT_TRUE(drawer->drawnRects.empty()) << "not drawn before a brush item is selected";
    double lowest = 0, highest = 0;
    cv::minMaxLoc(target_texture->image().reshape(1), &lowest, &highest);
    EXPECT_EQ(highest, 255) << "only alpha";

    performBrushHandler(*screen, "brushSizeSelected");
    frame();
    for (int i = 0; i < 4; ++i) frame();
    // The canvas's own overlay pass draws it: the band lies across the top of the canvas.
    EXPECT_FALSE(drawer->drawnRects.empty());
    auto shot = window->renderImage();
    ASSERT_TRUE(shot.ok());
    qvtest::saveScreenshot((*shot)->mat(), "feature_screen_brush_panel");
    const cv::Mat screenPixels = (*shot)->mat();
    const double pixelsPerPoint = double(screenPixels.cols) / window->bounds().size.width;
    const pf::Rect canvasFrame = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
    const auto screenPixel = [&](double x, double y) {
        return screenPixels.at<cv::Vec4b>(int(y * pixelsPerPoint), int(x * pixelsPerPoint));
    };
    const double bandPoints = panel.height / screen->mvView()->contentScaleFactor();
    const cv::Vec4b shownMagenta = screenPixel(canvasFrame.minX() + 2, canvasFrame.minY() + bandPoints / 2);
    EXPECT_GT(shownMagenta[0], 200);
    EXPECT_LT(shownMagenta[1], 40);
    EXPECT_GT(shownMagenta[2], 200);
    const cv::Vec4b below = screenPixel(canvasFrame.midX(), canvasFrame.midY());
    EXPECT_FALSE(below[0] > 200 && below[1] < 40 && below[2] > 200) << "the photo shows below the band";

    drawer->drawnRects.clear();
    draw();
    ASSERT_EQ(drawer->drawnRects.size(), 1u);
    EXPECT_EQ(drawer->drawnRects.front(), cv::Rect2d(cv::Point2d(0, 0), panel));
    ASSERT_TRUE(drawer->scissorWhileDrawing);
    EXPECT_FALSE(*drawer->scissorWhileDrawing);
    const cv::Mat pixels = target_texture->image();
    const int rows = int(panel.height);
    ASSERT_LT(rows, pixels.rows);
    const cv::Vec4b magenta(255, 0, 255, 255), black(0, 0, 0, 255);
    for (const cv::Point p : {cv::Point(0, 0), cv::Point(pixels.cols - 1, 0), cv::Point(pixels.cols / 2, rows - 1)})
        EXPECT_EQ(pixels.at<cv::Vec4b>(p), magenta) << p;
    for (const cv::Point p : {cv::Point(0, rows), cv::Point(pixels.cols - 1, pixels.rows - 1)})
        EXPECT_EQ(pixels.at<cv::Vec4b>(p), black) << p;
}

// A layout must give as many seeds as key frames, and limits its sample points only on a straight
// segment of two key frames with one limit per stroke; the background is required.
TEST_F(QVFeatureViewControllerCapabilitiesTest, OverlayLayoutsAreChecked) {
    screen = makeScreen(kBrushKeys, "QVClarityProcessor");
    open();
    using Frames = std::optional<std::vector<std::vector<MVVector2>>>;
    using Counts = std::optional<std::vector<std::uint64_t>>;
    const std::vector<MVVector2> segment{{0, 0}, {1, 1}};
    const Frames twoStrokes = std::vector<std::vector<MVVector2>>{segment, segment};
    const Frames threeStrokes = std::vector<std::vector<MVVector2>>{segment, segment, segment};
    const Counts two = std::vector<std::uint64_t>{1, 2}, three = std::vector<std::uint64_t>{1, 2, 3};
    struct Case {
        const char* name;
        Frames frames;
        Counts seeds, samplePoints;
        const char* message;
    };
    const Case cases[] = {
        {"valid", twoStrokes, two, std::nullopt, nullptr},
        {"valid with sample points", twoStrokes, two, two, nullptr},
        {"no key frames", std::nullopt, two, std::nullopt, "model.keyFrames"},
        {"no seeds", twoStrokes, std::nullopt, std::nullopt, "model.brushRandomStateSeeds"},
        {"seed count", threeStrokes, two, std::nullopt, "model.keyFrames.count == model.brushRandomStateSeeds.count"},
        {"empty seeds", twoStrokes, std::vector<std::uint64_t>{}, std::nullopt,
         "model.keyFrames.count == model.brushRandomStateSeeds.count"},
        {"sample points on three key frames", threeStrokes, three, three,
         "Limiting number of sample points but key frames do not specify a linear segment."},
        {"sample point count", twoStrokes, two, three,
         "model.numberOfSamplePoints.count == model.brushRandomStateSeeds.count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVBrushOverlayLayoutModel layout;
        layout.setKeyFrames(c.frames);
        layout.setBrushRandomStateSeeds(c.seeds);
        layout.setNumberOfSamplePoints(c.samplePoints);
        if (!c.message) {
            EXPECT_NO_THROW(QVFeatureBrushControls::verifyValidityOfModel(layout));
            continue;
        }
        try {
            QVFeatureBrushControls::verifyValidityOfModel(layout);
            ADD_FAILURE() << "expected: " << c.message;
        } catch (const MVInternalInconsistencyException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }

    auto target = makeBrushTarget();
    auto bare = overlayLayout({1}, 60, kWideBackground);
    bare->setBackgroundModel(nullptr);
    target->setBrushOverlayModel(overlayModel({bare}, std::nullopt));
    EXPECT_THROW(screen->setBrushOverlayModelProvider(target), MVInternalInconsistencyException);
}

// Neither capability keeps the screen alive: a screen dropped in the middle of a fade, with an
// object selected, goes, and the animation it left stops without touching it.
TEST_F(QVFeatureViewControllerCapabilitiesTest, AScreenWithBothCapabilitiesIsReleased) {
    screen = makeScreen(std::string(kObjectKeys) + kBrushKeys);
    auto target = makeBrushTarget();
    screen->loadViewIfNeeded();
    screen->setBrushOverlayModelProvider(target);
    screen->setBrushParameterAdjustModelProvider(target);
    screen->setBrushControlTargetObject(target);
    open();
    auto decal = std::make_shared<Decal>();
    processor().handler->setList({decal});
    objectFactory->behavior->selectObject(decal);
    performBrushHandler(*screen, "brushSizeSelected");
    frame();
    ASSERT_TRUE(screen->shouldDrawBrushOverlay());
    EXPECT_TRUE(objectFactory->behavior->highlighting->isHidden()) << "the panel hides the object frame";
    std::weak_ptr<QVFeatureViewController> weak = screen;
    window->setRootViewController(nullptr);
    screen.reset();
    EXPECT_TRUE(weak.expired());
    frame();
    frame();
}

}  // namespace QVFeatureViewControllerBrushControlsTests_
}  // namespace
