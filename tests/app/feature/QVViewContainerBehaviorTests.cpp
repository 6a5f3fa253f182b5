/*
 * Exercises two behaviours: a stack of container views laid over a root view, and a mutex that
 * lets one drawer be dragged at a time. The container cases share a fixture with a window, a root
 * and eleven containers, and judge stacking by which view a hit test returns. The drawer cases
 * need no window: a fake drawer announces its drag through change notification, and the mutex
 * answers by switching the drawers' enabled flags. Drag states have to go through that
 * notification, because a plain write to the field would tell no observer.
 */
#include "app/feature/behaviors/QVViewContainerBehavior.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "app/feature/behaviors/QVDrawerMutexBehavior.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace view_container_behavior_tests {

class QVViewContainerBehaviorTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        root = pf::View::make(window->bounds());
        window->addSubview(root);
        // The lowest layer stands in for the canvas: it takes every touch that reaches it.
        containers = QVViewContainerBehavior::make(*root, 11);
        canvas = pf::View::make(window->bounds());
        containers->addSubview(canvas, 0);
        // Runs a layout pass so that the containers and the canvas are in place before a case
        // reads frames or hit-tests.
        root->layoutIfNeeded();
    }
    std::shared_ptr<pf::View> box(double x, double y, double w, double h) {
        return pf::View::make(pf::Rect::make(x, y, w, h));
    }

    // Built by its initializer, so it exists before SetUp runs. Members are destroyed in reverse
    // order: the containers handle goes first and the window last.
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<pf::View> root;
    std::shared_ptr<pf::View> canvas;
    std::shared_ptr<QVViewContainerBehavior> containers;
};

TEST_F(QVViewContainerBehaviorTest, ContainersCoverTheRootInOrderAndRefuseIndicesBeyondThem) {
    ASSERT_EQ(containers->containers().size(), 11u);
    EXPECT_EQ(root->subviews().back(), containers->containerView(10)) << "the last container is the topmost";
    EXPECT_EQ(root->subviews().front(), containers->containerView(0));
    for (const auto& container : containers->containers()) EXPECT_EQ(container->frame(), root->bounds());
    // Shrinks the root after the first layout, so a container that merely copied the root's size
    // once would keep the old frame and fail below.
    root->setFrame(pf::Rect::make(0, 0, 300, 200));
    root->layoutIfNeeded();
    EXPECT_EQ(containers->containerView(7)->frame(), pf::Rect::make(0, 0, 300, 200)) << "they follow the root";

    // Valid indices run from 0 to 10, so 11 is the first one past the end and catches an
    // off-by-one in the check. The loop puts the lookup and the insertion through the same test of
    // type and message.
    for (auto call : std::vector<std::function<void()>>{[&] { (void)containers->containerView(11); },
                                                        [&] { containers->addSubview(box(0, 0, 1, 1), 11); }}) {
        try {
            call();
            // Records the failure without leaving the loop, so the second call is still tried when
            // the first is wrongly accepted.
            ADD_FAILURE() << "index 11 was accepted";
        } catch (const MVInvalidArgumentException& e) {
            EXPECT_NE(e.reason().find("Invalid container index: 11"), std::string::npos) << e.reason();
        }
    }
}

TEST_F(QVViewContainerBehaviorTest, HigherContainersLieAboveAndTouchesFallThroughTheirEmptyParts) {
    auto topBar = box(0, 0, 375, 44);
    auto bar = box(0, 0, 375, 100);
    auto overlay = box(100, 300, 50, 50);
    // Added before the lower layer's view, drawn and hit above it.
    containers->addSubview(topBar, 8);
    containers->addSubview(bar, 2);
    containers->addSubview(overlay, 1);
    // The point (10, 20) lies in both bars, y 0 to 44 and y 0 to 100. Container 8 is above
    // container 2, so topBar wins although bar was added later.
    EXPECT_EQ(root->hitTest({10, 20}, nullptr), topBar);
    // At y = 70 the point is below topBar's 44, so container 8 has nothing there and the touch
    // falls to bar in container 2.
    EXPECT_EQ(root->hitTest({10, 70}, nullptr), bar);
    EXPECT_EQ(root->hitTest({120, 320}, nullptr), overlay);
    EXPECT_EQ(root->hitTest({300, 500}, nullptr), canvas) << "empty containers let the touch reach the canvas";
    // A later view in the same container lies above an earlier one.
    auto later = box(0, 0, 375, 100);
    containers->addSubview(later, 2);
    EXPECT_EQ(root->hitTest({10, 70}, nullptr), later);
}

TEST_F(QVViewContainerBehaviorTest, ChildControllersGoIntoTheirContainerAndAreToldTheyMoved) {
    // Keeps the parents it is told about in order of arrival, so the case can look at the last one
    // without fixing how many calls are made.
    struct Child : pf::ViewController {
        void didMoveToParentViewController(pf::ViewController* parent) override { movedTo.push_back(parent); }
        std::vector<pf::ViewController*> movedTo;
    };
    auto parent = std::make_shared<pf::ViewController>();
    auto child = std::make_shared<Child>();
    containers->addChildViewController(*parent, child, 5);
    EXPECT_EQ(child->view()->superview(), containers->containerView(5));
    EXPECT_EQ(child->parentViewController().get(), parent.get());
    // Stops the case here when nothing was recorded, since back() on an empty vector is undefined.
    ASSERT_FALSE(child->movedTo.empty());
    EXPECT_EQ(child->movedTo.back(), parent.get());
    EXPECT_THROW(containers->addChildViewController(*parent, std::make_shared<Child>(), 11),
                 MVInvalidArgumentException);
}

// A drawer whose drag the test starts and ends.
class FakeDrawer : public pf::Object, public QVDrawerBehavior {
    PF_CLASS(FakeDrawer, pf::Object)
public:
    bool isDrawerInteractionEnabled() const override { return enabled; }
    void setDrawerInteractionEnabled(bool e) override {
        enabled = e;
        ++enabledSets;
    }
    bool isDrawerInteractionInProgress() const override { return inProgress; }
    // Changes the flag inside changeValue, under the key that describe registers. The two strings
    // must stay equal, or observers of the property would not hear of the drag.
    void setDragging(bool dragging) {
        changeValue("drawerInteractionInProgress", [&] { inProgress = dragging; });
    }
    static void describe(pf::ClassDescription<FakeDrawer>& d) {
        d.property("drawerInteractionInProgress", &FakeDrawer::isDrawerInteractionInProgress);
    }
    bool enabled = true;
    bool inProgress = false;
    // Counts calls to the setter, including those that leave the value as it was, so needless or
    // unwanted updates show up.
    int enabledSets = 0;
};

// Implements the drawer interface without deriving from pf::Object, so it offers no property to
// observe and the mutex must refuse it.
struct NotAnObjectDrawer : QVDrawerBehavior {
    bool isDrawerInteractionEnabled() const override { return true; }
    void setDrawerInteractionEnabled(bool) override {}
    bool isDrawerInteractionInProgress() const override { return false; }
};

std::vector<bool> enabledStates(const std::vector<std::shared_ptr<FakeDrawer>>& drawers) {
    std::vector<bool> states;
    for (const auto& d : drawers) states.push_back(d->enabled);
    return states;
}

TEST(QVDrawerMutexBehaviorTest, OneDrawerAtATimeAndTheEarlierWins) {
    std::vector<std::shared_ptr<FakeDrawer>> drawers{std::make_shared<FakeDrawer>(), std::make_shared<FakeDrawer>(),
                                                     std::make_shared<FakeDrawer>()};
    auto mutex = QVDrawerMutexBehavior::make({drawers[0], drawers[1], drawers[2]});
    EXPECT_EQ(mutex->interactingDrawerBehavior(), nullptr);
    EXPECT_EQ(drawers[0]->enabledSets, 1) << "applied once when made";

    drawers[1]->setDragging(true);
    EXPECT_EQ(enabledStates(drawers), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(mutex->interactingDrawerBehavior(), drawers[1]);
    drawers[1]->setDragging(false);
    EXPECT_EQ(enabledStates(drawers), (std::vector<bool>{true, true, true}));

    drawers[1]->setDragging(true);
    // Drawers 0 and 1 now both report a drag. The place in the list decides, not who started
    // first, so drawer 0 stays enabled and drawer 1 is disabled in the middle of its drag.
    drawers[0]->setDragging(true);
    EXPECT_EQ(enabledStates(drawers), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(mutex->interactingDrawerBehavior(), drawers[0]);

    // The mutex's observations end with it.
    drawers[0]->setDragging(false);
    drawers[1]->setDragging(false);
    // Read after both drags have ended, because those changes may raise the count themselves. From
    // here a further set could come only from an observation that outlived the mutex.
    const int sets = drawers[2]->enabledSets;
    mutex.reset();
    drawers[2]->setDragging(true);
    EXPECT_EQ(drawers[2]->enabledSets, sets);
}

TEST(QVDrawerMutexBehaviorTest, AnEmptyListIsValidAndMembersMustBeObservable) {
    auto empty = QVDrawerMutexBehavior::make({});
    empty->updateBehaviors();
    EXPECT_EQ(empty->interactingDrawerBehavior(), nullptr);
    EXPECT_THROW((void)QVDrawerMutexBehavior::make({std::make_shared<NotAnObjectDrawer>()}),
                 MVInvalidArgumentException);
    EXPECT_THROW((void)QVDrawerMutexBehavior::make({nullptr}), MVInvalidArgumentException);
}

}  // namespace view_container_behavior_tests
}  // namespace
