// The Vavezido screen in an offscreen window over a real photograph: it opens with the quad
// selected on a square canvas that cannot be navigated; its items change the ratio, the
// background and the frame; a drag with a synthetic finger moves the quad as one undo step; undo,
// redo and accept hand on the canvas.
#include "app/features/geometry/QVVavezidoViewController.h"

#include <gtest/gtest.h>

#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/behaviors/QVValueAdjustBehavior.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/objects/QVObjectInteractionFactory.h"
#include "app/interaction/facade/QVObjectInteractionDefaultFactory.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/features/geometry/QVGeometryFeatureClasses.h"
#include "app/features/geometry/QVVavezidoProcessor.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/storage/undo/QVProcessorUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "tests/support/FeatureScreenTestSupport.h"

#include <cmath>
#include <numbers>

#include "app/interaction/objects/QVTransformableQuad.h"

namespace {
namespace QVVavezidoViewControllerTest_ {

class AcceptLog : public QVFeatureViewControllerDelegate {
public:
    void featureViewControllerRejectedChanges(QVFeatureViewController&) override {}
    void featureViewControllerAcceptedChanges(QVFeatureViewController&, const std::shared_ptr<MVTexture>& texture,
                                              bool changed) override {
        accepted = texture;
        madeChanges = changed;
    }
    std::shared_ptr<MVTexture> accepted;
    bool madeChanges = false;
};

// The application's object interaction subsystem, as its default module binds it.
class VavezidoObjectModule : public pf::InjectorModule {
public:
    void configure() override { bind<QVObjectInteractionFactory>(std::make_shared<QVObjectInteractionDefaultFactory>()); }
};

class QVVavezidoScreenTest : public qvtest::FeatureScreenTest<QVVavezidoViewController> {
protected:
    void SetUp() override {
        QVGeometryFeaturesRegisterClasses();
        qvtest::FeatureScreenTest<QVVavezidoViewController>::SetUp();
        pf::Injector::defaultInjector()->addModule(objectModule);
    }
    void TearDown() override {
        qvtest::FeatureScreenTest<QVVavezidoViewController>::TearDown();
        pf::Injector::defaultInjector()->removeModule(objectModule);
    }
    std::shared_ptr<VavezidoObjectModule> objectModule = std::make_shared<VavezidoObjectModule>();
    cv::Size photoSize() const override { return cv::Size(301, 201); }
    void open() {
        screen = std::make_shared<QVVavezidoViewController>(session);
        window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>()));
        window->setRootViewController(screen);
        // Laid out before it appears, as a presented screen is: the snappers are made for the
        // canvas's frame when the quad is selected on appearance.
        window->layoutIfNeeded();
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        frame();
        frame();
    }
    void frame() { advance(1.0 / 60); }
    std::shared_ptr<QVVavezidoProcessor> processor() const { return screen->featureProcessor(); }
    pf::Rect quad() const { return processor()->objects().at(0)->boundingRect(); }
    void select(const std::string& category, const std::string& item) {
        auto& toolbars = *screen->toolbarsViewController();
        toolbars.selectItem(screen->model()->itemForKeyPath(category), true, true);
        toolbars.selectItem(screen->model()->itemForKeyPath(category + "." + item), true, true);
        frame();
    }
    void press(std::uint64_t item) {
        screen->stateBarViewItemPressed(*screen->stateBar(), item);
        frame();
    }
    pf::Point windowPoint(pf::Point content) const {
        return screen->mvView()->convertPointToView(convertPointFromContentToView(*screen->mvView(), content),
                                                    nullptr);
    }
    std::shared_ptr<QVTransformableQuad> photoQuad() const {
        return std::dynamic_pointer_cast<QVTransformableQuad>(processor()->objects().at(0));
    }
    // Two fingers at equal distances about a window point, turned by an angle (degrees) and spread
    // by a factor at the end, one frame per step.
    void twoFingerGesture(pf::Point pivot, double radius, double degrees, double spread, int steps = 16) {
        pf::TouchSynthesizer touches{window};
        touches.touchesDown({{1, pivot + pf::Point{-radius, 0}}, {2, pivot + pf::Point{radius, 0}}});
        frame();
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps;
            const double a = degrees * t * std::numbers::pi / 180, r = radius * (1 + (spread - 1) * t);
            const pf::Point arm{r * std::cos(a), r * std::sin(a)};
            touches.touchesMove({{1, pivot - arm}, {2, pivot + arm}});
            frame();
        }
        touches.touchesUp({1, 2});
        frame();
    }
};

double quarterTurnDeviation(double angle) {
    const double quarter = std::numbers::pi / 2;
    return std::abs(angle - std::round(angle / quarter) * quarter);
}

TEST_F(QVVavezidoScreenTest, OpensOnASquareCanvasWithTheQuadSelectedAndNoNavigation) {
    open();
    ASSERT_TRUE(processor());
    EXPECT_EQ(processor()->outputSize(), (pf::Size{1280, 1280}));
    EXPECT_EQ(processor()->maxDimension(), 1280u);
    EXPECT_EQ(screen->canvasTexture(), processor()->output());
    EXPECT_EQ(screen->mvView()->contentSize(), cv::Size2d(1280, 1280));
    // The photo fitted, over its own blur.
    EXPECT_EQ(quad(), pf::Rect::make(0, 212.5, 1280, 855));
    EXPECT_EQ(processor()->backgroundType(), QVVavezidoBackground(QVVavezidoBackgroundContent));
    EXPECT_EQ(screen->interactionBehavior()->enforcedNavigationMode(), 4u);
    EXPECT_EQ(screen->mvView()->navigationMode(), 4u);
    EXPECT_TRUE(screen->stateBar()->isItemHidden(QVStateBarItemCompare));
    ASSERT_TRUE(screen->objectSelectionHandler());
    EXPECT_TRUE(screen->objectSelectionHandler()->hasSelectedObjects());
    ASSERT_TRUE(screen->validator());
    EXPECT_TRUE(screen->validator()->boundingQuad());
    // A tap on the canvas leaves the quad selected.
    pf::TouchSynthesizer touches{window};
    touches.tap(windowPoint({20, 20}));
    frame();
    touches.tap(windowPoint({640, 640}));
    frame();
    EXPECT_TRUE(screen->objectSelectionHandler()->hasSelectedObjects());
}

TEST_F(QVVavezidoScreenTest, RatioItemsRefitThePhotoAndUndoThroughTheFramework) {
    open();
    const auto square = processor()->output();
    select("ratio", "16x9");
    EXPECT_EQ(processor()->aspectRatio(), QVAspectRatio(QVAspectRatio16x9));
    EXPECT_EQ(processor()->outputSize(), (pf::Size{720, 1280}));
    EXPECT_NE(processor()->output(), square);
    EXPECT_EQ(screen->canvasTexture(), processor()->output());
    EXPECT_EQ(screen->mvView()->contentSize(), cv::Size2d(720, 1280));
    EXPECT_EQ(quad(), pf::Rect::make(0, 399.5, 720, 481));
    // The same ratio again keeps a moved quad where it is.
    processor()->setObjects({MVQuad::quadFromRect(pf::Rect::make(10, 10, 300, 200))});
    screen->ratioItemSelected(screen->model()->itemForKeyPath("ratio.16x9"));
    EXPECT_EQ(quad(), pf::Rect::make(10, 10, 300, 200));
    // Toggling inverts and re-fits, twice back to the first orientation.
    auto item = screen->model()->itemForKeyPath("ratio.16x9");
    screen->ratioItemToggled(item);
    EXPECT_EQ(processor()->outputSize(), (pf::Size{1280, 720}));
    EXPECT_EQ(quad(), pf::Rect::make(101, 0, 1078, 720));
    screen->ratioItemToggled(item);
    EXPECT_EQ(processor()->outputSize(), (pf::Size{720, 1280}));
    EXPECT_EQ(quad(), pf::Rect::make(0, 399.5, 720, 481));
    // Undo walks back to the square canvas.
    ASSERT_TRUE(screen->featureUndoBehavior()->canUndo());
    for (int i = 0; i < 8 && screen->featureUndoBehavior()->canUndo(); ++i) press(QVStateBarItemUndo);
    EXPECT_EQ(processor()->aspectRatio(), QVAspectRatio(QVAspectRatio1x1));
    EXPECT_EQ(processor()->outputSize(), (pf::Size{1280, 1280}));
    EXPECT_EQ(screen->canvasTexture(), processor()->output());
    press(QVStateBarItemRedo);
    EXPECT_EQ(processor()->aspectRatio(), QVAspectRatio(QVAspectRatio16x9));
}

TEST_F(QVVavezidoScreenTest, PatternColourAndBlurItemsDriveTheBackground) {
    open();
    auto dots = screen->model()->itemForKeyPath("Background.pattern.Dots");
    ASSERT_TRUE(dots);
    screen->patternItemSelected(dots);
    EXPECT_EQ(processor()->backgroundType(), QVVavezidoBackground(QVVavezidoBackgroundPattern));
    EXPECT_EQ(processor()->patternModelName(), "QVFramePatternDots");
    EXPECT_EQ(processor()->color(), processor()->suggestedPatternColor());
    screen->patternItemToggled(dots);
    screen->patternItemToggled(dots);
    EXPECT_EQ(processor()->patternRotations(), 2u);
    // The pattern already shown keeps its rotations and colour.
    processor()->setColor(MVVector3{0.1f, 0.2f, 0.3f});
    screen->patternItemSelected(dots);
    EXPECT_EQ(processor()->patternRotations(), 2u);
    EXPECT_EQ(processor()->color(), (MVVector3{0.1f, 0.2f, 0.3f}));
    screen->patternItemReset(dots);
    EXPECT_EQ(processor()->patternRotations(), 0u);
    // A colour from the picker without a colour item selected changes nothing.
    screen->colorPickerColorChanged(*screen->colorPicker(), pf::Color::rgba(1, 0, 0));
    EXPECT_EQ(processor()->color(), processor()->suggestedPatternColor());
    // With the background colour item selected it sets the pattern's tint.
    select("Background", "backgroundColor");
    ASSERT_TRUE(screen->selectedColorItem() || screen->activeColorItem());
    screen->colorPickerColorChangeBegan(*screen->colorPicker());
    EXPECT_TRUE(processor()->fastRendering());
    screen->colorPickerColorChanged(*screen->colorPicker(), pf::Color::rgba(1, 0, 0));
    screen->colorPickerColorChangeEnded(*screen->colorPicker());
    EXPECT_FALSE(processor()->fastRendering());
    EXPECT_EQ(processor()->color(), (MVVector3{1, 0, 0}));
    // On the plain pattern the tint is the canvas's colour around the photo.
    processor()->setPatternModelName("QVFramePatternSolid");
    frame();
    processor()->process();
    const MVVector4 corner = processor()->output()->pixelValue({2, 2});
    EXPECT_EQ(corner.x, 1.0f);
    EXPECT_EQ(corner.y, 0.0f);
    EXPECT_EQ(corner.z, 0.0f);
    // Blur returns the pattern to the plain one.
    screen->blurSelected();
    EXPECT_EQ(processor()->backgroundType(), QVVavezidoBackground(QVVavezidoBackgroundContent));
    EXPECT_EQ(processor()->patternModelName(), "QVFramePatternSolid");
    screen->colorSelected();
    EXPECT_EQ(processor()->backgroundType(), QVVavezidoBackground(QVVavezidoBackgroundPattern));
}

TEST_F(QVVavezidoScreenTest, FrameSlidersDrawFastWhileDraggedAndAcceptHandsOnTheCanvas) {
    open();
    select("Frame", "frameWidth");
    ASSERT_EQ(screen->selectedItem(), screen->model()->itemForKeyPath("Frame.frameWidth"));
    // A horizontal drag of the slider's value over the canvas: fast frames while it lasts.
    auto& adjust = *screen->adjustBehavior();
    adjust.mvViewPanned(pf::GestureRecognizerState::Began, {0, 0});
    EXPECT_TRUE(processor()->fastRendering());
    adjust.mvViewPanned(pf::GestureRecognizerState::Changed, {120, 0});
    frame();
    EXPECT_TRUE(processor()->fastRendering());
    adjust.mvViewPanned(pf::GestureRecognizerState::Ended, {0, 0});
    frame();
    EXPECT_FALSE(processor()->fastRendering());
    EXPECT_GT(processor()->frameWidth(), 0.05);
    EXPECT_FALSE(processor()->shouldProcessBorder()) << "the last frame is drawn at full quality";
    EXPECT_EQ(screen->processorUndoBehavior()->openTransactionCount(), 0u);

    auto log = std::make_shared<AcceptLog>();
    screen->setDelegate(log);
    screen->acceptChangesWithEditedTexture(screen->featureTexture());
    ASSERT_TRUE(log->accepted);
    EXPECT_EQ(log->accepted, processor()->output());
    EXPECT_EQ(log->accepted->size(), cv::Size2d(1280, 1280));
    EXPECT_TRUE(log->madeChanges);
}

TEST_F(QVVavezidoScreenTest, DraggingTheQuadMovesItAsOneUndoStep) {
    open();
    const pf::Rect before = quad();
    pf::TouchSynthesizer touches{window};
    const pf::Point from = windowPoint({640, 640}), to = windowPoint({740, 700});
    touches.touchDown(1, from);
    frame();
    for (int i = 1; i <= 12; ++i) {
        touches.touchMove(1, from + (to - from) * (double(i) / 12));
        frame();
    }
    touches.touchUp(1);
    frame();
    const pf::Rect after = quad();
    EXPECT_GT(after.origin.x, before.origin.x + 30);
    EXPECT_GT(after.origin.y, before.origin.y + 15);
    EXPECT_EQ(screen->processorUndoBehavior()->openTransactionCount(), 0u);
    EXPECT_FALSE(screen->processToScreen());
    ASSERT_TRUE(screen->featureUndoBehavior()->canUndo());
    press(QVStateBarItemUndo);
    EXPECT_EQ(quad(), before);
    EXPECT_FALSE(screen->featureUndoBehavior()->canUndo());
    press(QVStateBarItemRedo);
    EXPECT_EQ(quad(), after);
}

// Two fingers on the photo: a small spread keeps it exactly as wide as the canvas (the aspect
// snap), a larger one lets go, and a turn of about 87 degrees lands on the quarter turn; each
// gesture is one undo step, undo walks back to the quad as it opened and redo forward again, and
// the photo still answers the fingers afterwards.
TEST_F(QVVavezidoScreenTest, TurnsAndPinchesSnapToQuarterTurnsAndTheCanvasWidthEachOneUndoStep) {
    open();
    const double side = processor()->output()->size().width;
    ASSERT_EQ(side, 1280);
    auto photo = [&] { return processor()->objects().at(0); };
    const pf::Point centre{side / 2, side / 2};
    ASSERT_NEAR(photo()->center().x, centre.x, 1e-6);
    ASSERT_NEAR(quad().size.width, side, 1e-3) << "the photo opens as wide as the square canvas";
    const MVQuadCorners opened = photo()->corners();
    auto undo = screen->featureUndoBehavior();
    ASSERT_FALSE(undo->canUndo());

    // A spread by 6 % stays inside the snap zone of the canvas's width: the width does not change.
    twoFingerGesture(windowPoint(centre), 60, 0, 1.06);
    EXPECT_NEAR(quad().size.width, side, 1e-3) << "held at the canvas's width";
    EXPECT_NEAR(photo()->center().x, centre.x, 1e-3);
    EXPECT_FALSE(undo->canUndo()) << "a gesture that changed nothing is no step";

    // A spread by 45 % leaves the release zone: the photo grows past the canvas.
    twoFingerGesture(windowPoint(centre), 60, 0, 1.45);
    const double grown = quad().size.width;
    EXPECT_GT(grown, side * 1.3);

    // A turn of 87 degrees lands on the quarter turn.
    twoFingerGesture(windowPoint(photo()->center()), 60, 87, 1.0);
    ASSERT_TRUE(photoQuad()) << "a transformed photo is a transformable quad";
    const double angle = photoQuad()->snappableAngle();
    EXPECT_LT(quarterTurnDeviation(angle), 1e-5) << angle;
    EXPECT_GT(std::abs(angle), 1) << "a quarter turn, not the start";
    const MVQuadCorners turned = photo()->corners();

    // Undo walks back one gesture at a time to the quad as it opened.
    press(QVStateBarItemUndo);
    EXPECT_NEAR(quad().size.width, grown, 1e-3) << "the turn undone";
    press(QVStateBarItemUndo);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(photo()->corners()[i].x, opened[i].x, 1e-3) << "corner " << i;
        EXPECT_NEAR(photo()->corners()[i].y, opened[i].y, 1e-3) << "corner " << i;
    }
    EXPECT_FALSE(undo->canUndo()) << "two changing gestures, two steps";
    for (int i = 0; i < 2; ++i) press(QVStateBarItemRedo);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(photo()->corners()[i].x, turned[i].x, 1e-3) << "corner " << i;
        EXPECT_NEAR(photo()->corners()[i].y, turned[i].y, 1e-3) << "corner " << i;
    }

    // After undo and redo replaced the quad, the photo is still selected and follows a drag, as
    // one more step.
    ASSERT_TRUE(screen->objectSelectionHandler()->hasSelectedObjects());
    pf::TouchSynthesizer touches{window};
    const pf::Point from = windowPoint(photo()->center()), to = windowPoint(photo()->center() + pf::Point{150, 0});
    touches.touchDown(1, from);
    frame();
    for (int i = 1; i <= 12; ++i) {
        touches.touchMove(1, from + (to - from) * (double(i) / 12));
        frame();
    }
    touches.touchUp(1);
    frame();
    EXPECT_GT(photo()->center().x, centre.x + 100);
    press(QVStateBarItemUndo);
    EXPECT_NEAR(photo()->center().x, centre.x, 1e-3);
}

// A drag that ends a few pixels off the centre is pulled back onto both centre lines; one that
// ends far off is not.
TEST_F(QVVavezidoScreenTest, ADragEndingNearTheCentreSnapsOntoIt) {
    open();
    const double side = processor()->output()->size().width;
    const pf::Point centre{side / 2, side / 2};
    auto drag = [&](pf::Point fromContent, pf::Point toContent) {
        pf::TouchSynthesizer touches{window};
        const pf::Point from = windowPoint(fromContent), to = windowPoint(toContent);
        touches.touchDown(1, from);
        frame();
        for (int i = 1; i <= 24; ++i) {
            touches.touchMove(1, from + (to - from) * (double(i) / 24));
            frame();
        }
        touches.touchUp(1);
        frame();
    };
    drag(centre, centre + pf::Point{200, 150});
    auto photo = [&] { return processor()->objects().at(0); };
    EXPECT_GT(photo()->center().x, centre.x + 100);
    // Back to within a few content pixels of the centre: the snap takes it exactly there.
    drag(photo()->center(), centre + pf::Point{6, -5});
    EXPECT_NEAR(photo()->center().x, centre.x, 1e-3);
    EXPECT_NEAR(photo()->center().y, centre.y, 1e-3);
}

}  // namespace QVVavezidoViewControllerTest_
}  // namespace
