#include "app/feature/behaviors/QVFeatureViewControllerTransition.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MVKit/MVException.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/behaviors/QVViewContainerBehavior.h"
#include "app/feature/views/QVProgressAnimationView.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/views/QVView.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace feature_transition_tests {

constexpr double kTopBarHeight = 44;
constexpr double kToolbarsExtent = 120;

std::shared_ptr<pf::Screen> transitionPhoneScreen(bool verticalCompact) {
    pf::DeviceProfile profile;
    if (verticalCompact) {
        profile.screenSize = {667, 375};
        profile.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
    }
    return pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile));
}

// A feature screen's views as the screen lays them out: in portrait the top bar across the top
// and the toolbars across the bottom; in landscape the top bar down the left and the toolbars
// down the right. The visible toolbar content is a coloured strip inside the toolbars.
class TransitionScreen : public QVFeatureViewControllerTransition {
public:
    explicit TransitionScreen(const pf::Rect& bounds, bool compact) {
        root = QVView::make(bounds);
        containers = QVViewContainerBehavior::make(*root, 11);
        const double w = bounds.width(), h = bounds.height();
        topBar =
            pf::View::make(compact ? pf::Rect::make(0, 0, kTopBarHeight, h) : pf::Rect::make(0, 0, w, kTopBarHeight));
        topBar->setBackgroundColor(pf::Color{1, 0, 0, 1});
        toolbars = pf::View::make(compact ? pf::Rect::make(w - kToolbarsExtent, 0, kToolbarsExtent, h)
                                          : pf::Rect::make(0, h - kToolbarsExtent, w, kToolbarsExtent));
        toolbarContent = pf::View::make(compact ? pf::Rect::make(10, 20, 80, 300) : pf::Rect::make(20, 10, 300, 80));
        toolbarContent->setBackgroundColor(pf::Color{0, 0, 1, 1});
        toolbars->addSubview(toolbarContent);
        canvas = pf::View::make(compact ? pf::Rect::make(kTopBarHeight, 0, w - kTopBarHeight - kToolbarsExtent, h)
                                        : pf::Rect::make(0, kTopBarHeight, w, h - kTopBarHeight - kToolbarsExtent));
        containers->addSubview(canvas, 0);
        containers->addSubview(toolbars, 6);
        containers->addSubview(topBar, 8);
    }

    std::shared_ptr<QVView> root;
    std::shared_ptr<QVViewContainerBehavior> containers;
    std::shared_ptr<pf::View> canvas, topBar, toolbars, toolbarContent;
    std::optional<QVCategory> category = QVCategory(QVCategoryFilters);
    QVFeatureItemCollectionPtr selected;
    bool hasCanvas = true;

protected:
    std::shared_ptr<pf::View> transitionScreenView() const override { return root; }
    std::shared_ptr<pf::View> transitionCanvasView() const override { return hasCanvas ? canvas : nullptr; }
    std::shared_ptr<QVViewContainerBehavior> transitionContainerBehavior() const override { return containers; }
    std::shared_ptr<pf::View> transitionTopBar() const override { return topBar; }
    std::shared_ptr<pf::View> transitionToolbarsView() const override { return toolbars; }
    std::shared_ptr<pf::View> transitionVisibleToolbarContentView() const override { return toolbarContent; }
    std::optional<QVCategory> transitionFeatureCategory() const override { return category; }
    QVFeatureItemCollectionPtr transitionSelectedCategory() const override { return selected; }
};

class FeatureTransitionTest : public qvtest::UITest {
protected:
    void open(bool compact) {
        window = pf::Window::make(transitionPhoneScreen(compact));
        window->makeKeyAndVisible();
        screen = std::make_unique<TransitionScreen>(window->bounds(), compact);
        window->addSubview(screen->root);
        window->layoutIfNeeded();
    }
    void build() {
        screen->createProgressAnimationBehavior();
        window->layoutIfNeeded();
    }
    double dimmingShown() const { return screen->dimmingView()->layer()->presentationLayer()->opacity(); }

    std::shared_ptr<pf::Window> window;
    std::unique_ptr<TransitionScreen> screen;
};

void expectFrame(const pf::Rect& actual, const pf::Rect& expected, const std::string& what) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-6) << what;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-6) << what;
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-6) << what;
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-6) << what;
}

// The dimming view covers the canvas and the bar lies below the top bar across the screen in
// portrait, and between the top bar and the toolbars along the top in landscape; both stand in
// container 2 (the bar above the dimming), coloured by the application and the category.
TEST_F(FeatureTransitionTest, ProgressViewsStandInTheirPlacesInBothLayouts) {
    for (bool compact : {false, true}) {
        open(compact);
        build();
        const std::string layout = compact ? "landscape" : "portrait";
        const auto& container = screen->containers->containerView(2);
        ASSERT_EQ(container->subviews().size(), 2u);
        EXPECT_EQ(container->subviews()[0], screen->dimmingView());
        EXPECT_EQ(container->subviews()[1], std::static_pointer_cast<pf::View>(screen->progressView()));
        const pf::Rect bar = screen->progressView()->convertRectToView(screen->progressView()->bounds(), nullptr);
        const double w = window->bounds().width();
        expectFrame(bar,
                    compact ? pf::Rect::make(kTopBarHeight, 0, w - kTopBarHeight - kToolbarsExtent, 5)
                            : pf::Rect::make(0, kTopBarHeight, w, 5),
                    layout + " bar");
        expectFrame(screen->dimmingView()->convertRectToView(screen->dimmingView()->bounds(), nullptr),
                    screen->canvas->frame(), layout + " dimming");
        EXPECT_EQ(screen->dimmingView()->backgroundColor(), qv_backgroundColor());
        EXPECT_EQ(screen->progressView()->progressColor(), *qv_colorForCategory(QVCategory(QVCategoryFilters)));
        // Made with nothing to show: no dimming and an empty bar.
        EXPECT_EQ(screen->dimmingView()->alpha(), 0);
        EXPECT_EQ(screen->progressView()->progress(), 0);
        EXPECT_EQ(screen->progressAnimationBehavior()->progressView(), screen->progressView());
        EXPECT_EQ(screen->progressAnimationBehavior()->dimmingView(), screen->dimmingView());
    }
}

// Frames on the clock after startAnimation with the screen's delays: nothing for half a second,
// the bar visible from 0.45 s, the dimming halfway in time (less than halfway in alpha, easing in)
// at 0.625 s and complete at 0.75 s, when the bar reaches half the width; the bar full at 16.5 s.
TEST_F(FeatureTransitionTest, TheAnimationFollowsTheScreensDelays) {
    open(false);
    build();
    const auto behavior = screen->progressAnimationBehavior();
    EXPECT_DOUBLE_EQ(behavior->fadingStartDelay(), 0.5);
    EXPECT_DOUBLE_EQ(behavior->progressStartDelay(), 0.5);
    EXPECT_DOUBLE_EQ(behavior->fadingDuration(), 0.25);
    const double width = screen->progressView()->bounds().width();

    behavior->startAnimation();
    runLoop();
    EXPECT_FALSE(behavior->isProgressAnimationVisible());
    EXPECT_NEAR(dimmingShown(), 0, 1e-9);
    EXPECT_NEAR(behavior->presentationProgress(), 0, 1e-9);

    advance(0.44);
    EXPECT_FALSE(behavior->isProgressAnimationVisible());
    advance(0.02);  // 0.46 s
    EXPECT_TRUE(behavior->isProgressAnimationVisible());
    EXPECT_NEAR(dimmingShown(), 0, 1e-9);
    EXPECT_NEAR(behavior->presentationProgress(), 0, 1e-9);

    advance(0.165);  // 0.625 s: halfway through the dimming
    EXPECT_GT(dimmingShown(), 0.0);
    EXPECT_LT(dimmingShown(), 0.35);
    EXPECT_GT(behavior->presentationProgress(), 0.0);
    EXPECT_LT(behavior->presentationProgress(), 0.5);

    advance(0.125);  // 0.75 s
    EXPECT_NEAR(dimmingShown(), 0.7, 1e-6);
    // The bar's width is rounded to whole points.
    EXPECT_NEAR(behavior->presentationProgress(), 0.5, 0.5 / width + 1e-9);
    const auto bar = screen->progressView()->progressBar()->layer()->presentationLayer();
    EXPECT_NEAR(bar->frame().size.width, width / 2, 0.5);

    advance(16);  // 16.75 s: the curve has ended
    EXPECT_NEAR(behavior->presentationProgress(), 1, 1e-9);
    EXPECT_FALSE(behavior->isIntermediateAnimationInProgress());

    // Ending empties the bar and removes the dimming at once.
    behavior->endAnimation();
    runLoop();
    EXPECT_NEAR(behavior->presentationProgress(), 0, 1e-9);
    EXPECT_NEAR(dimmingShown(), 0, 1e-9);
}

TEST_F(FeatureTransitionTest, BuildingWithoutTheCanvasRaises) {
    open(false);
    screen->hasCanvas = false;
    try {
        screen->createProgressAnimationBehavior();
        FAIL() << "expected an internal inconsistency";
    } catch (const MVInternalInconsistencyException& e) {
        EXPECT_NE(std::string(e.what()).find("Initialize MVView before calling this method."), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(screen->progressAnimationBehavior(), nullptr);
    EXPECT_TRUE(screen->containers->containerView(2)->subviews().empty());
}

// Without a category the bar keeps its own colour instead of going transparent.
TEST_F(FeatureTransitionTest, WithoutACategoryTheBarKeepsItsColour) {
    open(false);
    screen->category.reset();
    build();
    EXPECT_EQ(screen->progressView()->progressColor(), qv_mainScreenSecondaryColor());
}

// The snapshots show the top bar and the toolbar content, framed where they stand in the
// screen's view, in both layouts.
TEST_F(FeatureTransitionTest, SnapshotsAreFramedWhereTheirViewsStand) {
    for (bool compact : {false, true}) {
        open(compact);
        const std::string layout = compact ? "landscape" : "portrait";
        auto top = screen->topBarSnapshotForTransitionAnimation();
        ASSERT_TRUE(top.ok()) << top.error().debugDescription();
        expectFrame((*top)->frame(), screen->topBar->frame(), layout + " top bar");
        auto toolbar = screen->toolbarSnapshotForTransitionAnimation();
        ASSERT_TRUE(toolbar.ok()) << toolbar.error().debugDescription();
        expectFrame((*toolbar)->frame(),
                    screen->toolbarContent->convertRectToView(screen->toolbarContent->bounds(), screen->root.get()),
                    layout + " toolbar");
        // Their pictures: red and blue.
        auto topImage = (*top)->snapshotImage();
        auto toolbarImage = (*toolbar)->snapshotImage();
        ASSERT_TRUE(topImage.ok());
        ASSERT_TRUE(toolbarImage.ok());
        EXPECT_LE(qvtest::channelDistance(qvtest::pixel(**topImage, 4, 4), cv::Vec4b(255, 0, 0, 255)), 1);
        EXPECT_LE(qvtest::channelDistance(qvtest::pixel(**toolbarImage, 4, 4), cv::Vec4b(0, 0, 255, 255)), 1);
    }
}

TEST_F(FeatureTransitionTest, ToolbarsTakePartUnlessADrawerCategoryIsSelected) {
    open(false);
    EXPECT_TRUE(screen->shouldAnimateToolbarTransition());  // no category selected
    struct Case {
        std::uint64_t appearance;
        bool animates;
    };
    const Case cases[] = {{QVFeatureItemCollectionAppearanceTools, true},
                          {QVFeatureItemCollectionAppearanceLargeImages, true},
                          {QVFeatureItemCollectionAppearancePresets, true},
                          {QVFeatureItemCollectionAppearanceDrawer, false}};
    for (const Case& c : cases) {
        screen->selected = std::make_shared<QVFeatureItemCollection>();
        screen->selected->setAppearance(QVFeatureItemCollectionAppearance(c.appearance));
        EXPECT_EQ(screen->shouldAnimateToolbarTransition(), c.animates) << c.appearance;
    }
}

}  // namespace feature_transition_tests
}  // namespace
