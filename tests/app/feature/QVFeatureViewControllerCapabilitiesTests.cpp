// The object interaction capability of a feature screen, over the clarity feature with test
// stand-ins for the object interaction subsystem: what is made and wired, the snappers, the
// highlighting frame, the object views and Trash, and the undo steps of selection and transformation.

#include "tests/app/feature/FeatureCapabilitiesTestSupport.h"

namespace {
namespace QVFeatureViewControllerCapabilitiesTests_ {

using namespace QVFeatureViewControllerCapabilitiesTestSupport_;

// Without hasObjectInteraction nothing of the capability is made; with it the behaviour, its
// views and the snapper factory are in place and wired to the screen and the processor.
TEST_F(QVFeatureViewControllerCapabilitiesTest, ObjectInteractionIsAddedOnlyWhenTheModelAsks) {
    screen = makeScreen("", "QVClarityProcessor");
    open();
    EXPECT_EQ(screen->objectInteractionBehavior(), nullptr);
    EXPECT_EQ(screen->highlightingView(), nullptr);
    EXPECT_EQ(screen->snapIndicationView(), nullptr);
    EXPECT_EQ(screen->snapperFactory(), nullptr);
    EXPECT_EQ(screen->objectsHandler(), nullptr);
    EXPECT_EQ(objectFactory->behavior, nullptr);
    EXPECT_TRUE(screen->containerBehavior()->containerView(1)->subviews().empty());
    window->setRootViewController(nullptr);

    screen = makeScreen(kObjectKeys);
    open();
    auto behavior = objectFactory->behavior;
    ASSERT_NE(behavior, nullptr);
    EXPECT_EQ(screen->objectInteractionBehavior(), behavior);
    EXPECT_EQ(screen->objectSelectionHandler(), std::static_pointer_cast<QVObjectSelection>(behavior));
    EXPECT_EQ(screen->highlightingView(), behavior->highlighting);
    EXPECT_EQ(objectFactory->madeForView, screen->mvView());
    EXPECT_EQ(behavior->selectionLimit, 1u);
    EXPECT_EQ(behavior->parentView, std::static_pointer_cast<pf::View>(screen->qv_containerView(0)));
    EXPECT_TRUE(containerHolds(*screen, 0, behavior->highlighting));
    ASSERT_NE(screen->snapIndicationView(), nullptr);
    EXPECT_TRUE(containerHolds(*screen, 1, screen->snapIndicationView()));
    EXPECT_TRUE(screen->snapIndicationView()->clipsToBounds());
    const auto inWindow = [](const std::shared_ptr<pf::View>& v) { return v->convertRectToView(v->bounds(), nullptr); };
    EXPECT_TRUE(rectNear(inWindow(screen->snapIndicationView()), inWindow(screen->mvView())))
        << "edges pinned to the canvas";
    ASSERT_TRUE(behavior->highlighting->borderColor);
    EXPECT_EQ(*behavior->highlighting->borderColor, *qv_colorForCategory(screen->model()->featureCategory()));
    EXPECT_EQ(behavior->delegate.lock().get(), static_cast<QVObjectInteractionDelegate*>(screen.get()));
    EXPECT_EQ(behavior->validatorProvider.lock().get(),
              static_cast<QVObjectTransformationValidatorProvider*>(screen.get()));
    EXPECT_EQ(behavior->snapperProvider.lock().get(), static_cast<QVObjectSnapperProvider*>(screen.get()));
    EXPECT_TRUE(behavior->selectAdded);
    EXPECT_EQ(behavior->objectsHandler(), processor().handler);

    // A new processor hands its own objects to the behaviour.
    auto replacement = std::make_shared<ObjectsClarityProcessor>(screen->imageProcessorInputTexture(),
                                                                 screen->maskTexture(), screen->featureTexture());
    screen->setImageProcessor(replacement);
    EXPECT_EQ(behavior->objectsHandler(), replacement->handler);
}

// Object interaction on a processor without objects, or without the subsystem bound, is a
// programming error with its message, and the injector keeps nothing of the screen.
TEST_F(QVFeatureViewControllerCapabilitiesTest, ObjectInteractionMisconfigurationsRaise) {
    auto plain = makeScreen(kObjectKeys, "QVClarityProcessor");
    try {
        plain->loadViewIfNeeded();
        ADD_FAILURE() << "a processor without objects is refused";
    } catch (const MVInternalInconsistencyException& e) {
        EXPECT_NE(std::string(e.what()).find("Processor must conform to QVProcessorObjectInteraction protocol when "
                                             "supporting object interaction"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(plain->isInjectorInstalled());

    pf::Injector::defaultInjector()->removeModule(objectModule);
    auto unbound = makeScreen(kObjectKeys);
    EXPECT_THROW(unbound->loadViewIfNeeded(), MVInternalInconsistencyException);
    EXPECT_FALSE(unbound->isInjectorInstalled());
}

// The snappers are made when an interaction starts, over the laid-out canvas: while the screen is
// built the canvas frame is still zero, and snappers made then would snap to nothing.
TEST_F(QVFeatureViewControllerCapabilitiesTest, SnappersAreFetchedWhenAnInteractionStarts) {
    screen = makeScreen(kObjectKeys);
    auto custom = std::make_shared<Snapper>();
    custom->kind = "custom";
    screen->custom = {custom, custom};
    screen->loadViewIfNeeded();
    ASSERT_NE(objectFactory->snappers, nullptr);
    EXPECT_EQ(objectFactory->snappers->made, 0) << "no snapper is made while the screen is built";
    EXPECT_EQ(screen->mvView()->frame().size.width, 0);
    EXPECT_TRUE(screen->objectSnappers().empty()) << "a canvas without a frame has no snappers";

    open();
    auto& behavior = *objectFactory->behavior;
    auto decal = std::make_shared<Decal>();
    processor().handler->setList({decal});
    behavior.selectObject(decal);
    behavior.transform();
    std::vector<std::string> kinds;
    for (const auto& s : behavior.snappers) {
        auto snapper = std::dynamic_pointer_cast<Snapper>(s);
        ASSERT_NE(snapper, nullptr);
        kinds.push_back(snapper->kind);
        if (snapper != custom) {
            EXPECT_EQ(snapper->canvasFrame, screen->mvView()->frame()) << snapper->kind;
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"custom", "default 0", "default 1"}));
    EXPECT_GT(screen->mvView()->frame().size.width, 0);

    // A custom snapper must adopt both snapper protocols.
    screen->custom = {std::make_shared<HalfSnapper>()};
    EXPECT_THROW((void)screen->objectSnappers(), MVInternalInconsistencyException);
}

// The highlighting frame covers the visible image: at the fit it is the converted content; zoomed
// in past the canvas's top left its origin stays on the canvas while its size stays the image's.
// Framebuffer changes of this canvas refresh the snap lines; those of another canvas do not.
TEST_F(QVFeatureViewControllerCapabilitiesTest, TheHighlightingFrameFollowsTheVisibleImage) {
    screen = makeScreen(kObjectKeys);
    open();
    auto& highlighting = *objectFactory->behavior->highlighting;
    const auto& canvas = *screen->mvView();
    const cv::Size2d content = canvas.contentSize();
    const pf::Rect whole{{0, 0}, {content.width, content.height}};

    screen->updateHighlightingView();
    pf::Rect r = convertRectFromContentToView(canvas, whole);
    ASSERT_GE(r.origin.y, 0) << "the fitted photo lies inside the canvas";
    EXPECT_TRUE(
        rectNear(highlighting.frame(),
                 pf::Rect{{r.origin.x + canvas.frame().origin.x, r.origin.y + canvas.frame().origin.y}, r.size}));
    ASSERT_TRUE(highlighting.viewOffset);
    EXPECT_TRUE(rectNear(pf::Rect{*highlighting.viewOffset, {0, 0}}, pf::Rect{r.origin, {0, 0}}));

    screen->mvView()->navigationView()->zoomToRect(cv::Rect2d(content.width / 2, content.height / 2, 20, 20), false);
    frame();
    screen->mvViewDidNavigateToRect(pf::Rect::zero());
    r = convertRectFromContentToView(canvas, whole);
    ASSERT_LT(r.origin.x, 0);
    ASSERT_LT(r.origin.y, 0);
    EXPECT_TRUE(rectNear(highlighting.frame(), pf::Rect{canvas.frame().origin, r.size}));
    EXPECT_EQ(*highlighting.viewOffset, (pf::Point{0, 0}));
    EXPECT_GT(highlighting.frame().size.width, canvas.frame().size.width);

    const int refreshes = objectFactory->snapView->refreshes;
    auto other = MVView::make(pf::Rect{{0, 0}, {50, 50}});
    highlighting.setFrame(pf::Rect::zero());
    QVEventBus::post(QVFrameBufferSizeChangeEvent::mvView(other, pf::Size{100, 100}));
    EXPECT_EQ(objectFactory->snapView->refreshes, refreshes);
    EXPECT_EQ(highlighting.frame(), pf::Rect::zero()) << "another canvas's change moves nothing";
    QVEventBus::post(QVFrameBufferSizeChangeEvent::mvView(screen->mvView(), pf::Size{100, 100}));
    EXPECT_EQ(objectFactory->snapView->refreshes, refreshes + 1);
    EXPECT_EQ(highlighting.frame().origin, canvas.frame().origin);
    EXPECT_THROW(screen->objectInteractionMVViewFramebufferChangeEvent(nullptr), MVInvalidArgumentException);
}

// Holding compare hides the highlighting and snap views; with toggleTrashUponSelection the
// selection shows and hides the Trash item, without it the item is left alone.
TEST_F(QVFeatureViewControllerCapabilitiesTest, CompareAndSelectionDriveTheObjectViewsAndTrash) {
    for (const bool toggles : {true, false}) {
        SCOPED_TRACE(toggles ? "toggles trash" : "leaves trash alone");
        screen = makeScreen(toggles ? kObjectKeys : "<key>hasObjectInteraction</key><true/>");
        open();
        auto& behavior = *objectFactory->behavior;
        auto& bar = *screen->stateBar();
        EXPECT_FALSE(behavior.highlighting->isHidden());
        screen->stateBarViewItemTouchedDown(bar, QVStateBarItemCompare);
        EXPECT_TRUE(behavior.highlighting->isHidden());
        EXPECT_TRUE(screen->snapIndicationView()->isHidden());
        screen->stateBarViewItemTouchedUp(bar, QVStateBarItemCompare);
        EXPECT_FALSE(behavior.highlighting->isHidden());
        EXPECT_FALSE(screen->snapIndicationView()->isHidden());

        const bool trashHidden = bar.isItemHidden(QVStateBarItemTrash);
        auto decal = std::make_shared<Decal>();
        processor().handler->setList({decal});
        behavior.selectObject(decal);
        EXPECT_EQ(bar.isItemHidden(QVStateBarItemTrash), toggles ? false : trashHidden);
        behavior.deselectAllObjects();
        EXPECT_EQ(bar.isItemHidden(QVStateBarItemTrash), toggles ? true : trashHidden);
        window->setRootViewController(nullptr);
    }
}

// Selecting makes the object the active one, last in the order, inside one "Change order" step;
// deselecting leaves no active object without a step; a transformation gesture is one "Transform
// object" step.
TEST_F(QVFeatureViewControllerCapabilitiesTest, SelectionAndTransformationAreUndoSteps) {
    screen = makeScreen(kObjectKeys);
    open();
    auto& behavior = *objectFactory->behavior;
    auto& handler = *processor().handler;
    handler.log = &screen->log;
    auto first = std::make_shared<Decal>(), second = std::make_shared<Decal>();
    handler.setList({first, second});

    behavior.selectObject(first);
    EXPECT_EQ(screen->log, (Log{"begin " + qv_objectZOrderChange(), "active Decal", "end " + qv_objectZOrderChange()}));
    EXPECT_EQ(handler.activeObject(), first);
    EXPECT_EQ(handler.objects(), (std::vector<std::shared_ptr<pf::Object>>{second, first}));

    screen->log.clear();
    behavior.transform();
    EXPECT_EQ(screen->log, (Log{"begin " + qv_objectTransformation(), "end " + qv_objectTransformation()}));

    screen->log.clear();
    behavior.deselectAllObjects();
    EXPECT_EQ(screen->log, (Log{"no active object"}));
    EXPECT_EQ(handler.activeObject(), nullptr);
    handler.log = nullptr;
}

}  // namespace QVFeatureViewControllerCapabilitiesTests_
}  // namespace
