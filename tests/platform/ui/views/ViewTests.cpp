/*
 * Builds small view trees and checks what they answer: the view hit by a point, converted
 * coordinates, the order of move notifications, frames after a resize, and the pixels of snapshots
 * and window images. Small subclasses stand in where behaviour has to be observed, logging
 * callbacks or counting layouts and draws, so a test can tell work done once from work repeated or
 * skipped. Most checks follow one pattern: settle the tree, note the count or picture, make one
 * change, then run the pass and compare. Views and layers are checked together where order
 * matters, because each view's layer has to keep the same place among its siblings as the view.
 * Window sizes and pixel positions rest on the current device profile, which is 375 x 667 points
 * at scale 2 for the tests that count pixels.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/containers/TableViewCell.h"
#include "platform/ui/widgets/Label.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/render/Transaction.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::Color;
using pf::Point;
using pf::Rect;
using pf::View;
using pf::Window;

class ViewTest : public qvtest::UITest {};

// Takes touches only through its visible, interactive subviews: points elsewhere fall through to
// the views behind (the application's transparent container views work this way).
class PassThroughView : public View {
public:
    using View::View;
    // Answers by asking each eligible subview in that subview's own coordinates, so nested
    // pass-through views work too: an inner one is asked the same question and says yes only for
    // its own subviews. With no eligible subview the answer is false everywhere, even within the
    // view's own bounds.
    bool pointInside(Point point, pf::Event* event) const override {
        for (const auto& sub : subviews()) {
            // Only an alpha of zero or less rules a subview out here; a nearly transparent one at
            // 0.01 still makes the point count as inside.
            if (sub->isHidden() || sub->alpha() <= 0 || !sub->isUserInteractionEnabled()) continue;
            if (sub->pointInside(sub->convertPointFromView(point, this), event)) return true;
        }
        return false;
    }
};

TEST_F(ViewTest, WindowTakesItsSizeFromTheDeviceProfile) {
    pf::DeviceProfile pad;
    pad.idiom = pf::UserInterfaceIdiom::Pad;
    pad.screenSize = {1024, 1366};
    pad.scale = pad.nativeScale = 2;
    // The current profile is shared state that later windows read, so the test puts the phone
    // profile back before it goes on. The window made here keeps its pad size of 1024 x 1366.
    pf::DeviceProfile::setCurrent(pad);
    auto window = Window::make();
    EXPECT_EQ(window->bounds(), Rect::make(0, 0, 1024, 1366));
    EXPECT_EQ(window->contentScaleFactor(), 2);
    pf::DeviceProfile::setCurrent(pf::DeviceProfile::phoneDefault());
    EXPECT_EQ(Window::make()->frame(), Rect::make(0, 0, 375, 667));
    pf::DeviceProfile small;
    small.screenSize = {320, 480};
    small.scale = small.nativeScale = 1;
    // A window given its own screen takes that screen's size, here 320 x 480, while the current
    // profile stays the 375 x 667 phone.
    auto onOther = Window::make(pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>(small)));
    EXPECT_EQ(onOther->bounds(), Rect::make(0, 0, 320, 480));
    EXPECT_TRUE(onOther->isHidden());
    // The root view fills the window and follows it.
    auto rootView = View::make();
    onOther->setRootView(rootView);
    EXPECT_EQ(rootView->frame(), onOther->bounds());
    // No layout pass runs between this and the next check: the root view has to take the new size
    // within setFrame itself.
    onOther->setFrame(Rect::make(0, 0, 480, 320));
    EXPECT_EQ(rootView->frame(), Rect::make(0, 0, 480, 320));
}

TEST_F(ViewTest, SubviewOrderIsTheLayerOrderAndNotificationsArrive) {
    // Writes each callback to a shared log with the view's name. A null argument means the view is
    // leaving, which is how one callback yields both the join and leave texts. The log is
    // borrowed, so it has to outlive the views.
    struct Recording : View {
        std::vector<std::string>* log;
        std::string name;
        Recording(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
        void willMoveToSuperview(View* v) override { log->push_back(name + (v ? " will join" : " will leave")); }
        void didMoveToSuperview() override { log->push_back(name + " did move"); }
        void willMoveToWindow(Window* w) override { log->push_back(name + (w ? " will show" : " will hide")); }
        void didMoveToWindow() override { log->push_back(name + " window moved"); }
    };
    // Declared before the window and the views so that it is destroyed after them; a callback made
    // while they go still finds a live log.
    std::vector<std::string> log;
    auto window = Window::make();
    auto parent = std::make_shared<Recording>(&log, "parent");
    auto child = std::make_shared<Recording>(&log, "child");
    // The parent is in no window yet, so the child hears only about its superview and no window
    // callback arrives.
    parent->addSubview(child);
    EXPECT_EQ(log, (std::vector<std::string>{"child will join", "child did move"}));
    log.clear();
    // The window callbacks are nested between the two superview ones: first the whole subtree is
    // told what is coming, parent before child, then the whole subtree is told it has happened,
    // and the parent's own move is reported last. The child's superview does not change, so it
    // gets window callbacks only.
    window->addSubview(parent);
    EXPECT_EQ(log, (std::vector<std::string>{"parent will join", "parent will show", "child will show",
                                             "parent window moved", "child window moved", "parent did move"}));
    EXPECT_EQ(child->window(), window);
    log.clear();
    // Removal keeps the same order as adding, with null passed to the two "will" callbacks. The
    // local pointers keep parent and child alive, so both can be used again below.
    parent->removeFromSuperview();
    EXPECT_EQ(log, (std::vector<std::string>{"parent will leave", "parent will hide", "child will hide",
                                             "parent window moved", "child window moved", "parent did move"}));
    EXPECT_EQ(child->window(), nullptr);

    auto a = View::make(), b = View::make(), c = View::make();
    parent->addSubview(a);
    parent->addSubview(b);
    // Back to front, the order goes from child, a, b to child, c, a, b with this insertion, then
    // to child, c, b, a when a is brought forward, and to b, child, c, a when b is sent back.
    parent->insertSubviewBelow(c, a.get());
    parent->bringSubviewToFront(a.get());
    parent->sendSubviewToBack(b.get());
    const std::vector<std::shared_ptr<View>> expected{b, child, c, a};
    ASSERT_EQ(parent->subviews(), expected);
    ASSERT_EQ(parent->layer()->sublayers().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(parent->layer()->sublayers()[i], expected[i]->layer());
    // The parent is already above a, so this would close a cycle in the tree; it has to be refused
    // with an exception.
    EXPECT_THROW(a->addSubview(parent), std::invalid_argument);
    a->setTag(7);
    EXPECT_EQ(parent->viewWithTag(7), a);
}

TEST_F(ViewTest, HitTestingFindsTheFrontmostInteractiveView) {
    auto window = Window::make();
    window->makeKeyAndVisible();
    auto back = View::make(Rect::make(0, 0, 200, 200));
    auto front = View::make(Rect::make(50, 50, 100, 100));
    // Before the turn it would cover x 80 to 120 and y 95 to 105 around its centre; after it, x 95
    // to 105 and y 80 to 120. The point (100, 82) is therefore inside only when turned, and (85,
    // 100) only when not, so that one goes to the front view behind it.
    auto rotated = View::make(Rect::make(0, 0, 40, 10));
    rotated->setCenter({100, 100});
    rotated->setTransform(pf::AffineTransform::makeRotation(M_PI / 2));  // now 10 wide, 40 tall
    window->addSubview(back);
    window->addSubview(front);
    // In the window this small view covers 50 to 60 on both axes, so (55, 55) finds it while (70,
    // 70) falls to its parent. Nothing but the parent's subview list keeps it alive.
    front->addSubview(View::make(Rect::make(0, 0, 10, 10)));
    window->addSubview(rotated);
    EXPECT_EQ(window->hitTest({55, 55}, nullptr).get(), front->subviews()[0].get());
    EXPECT_EQ(window->hitTest({70, 70}, nullptr).get(), front.get());
    EXPECT_EQ(window->hitTest({100, 82}, nullptr).get(), rotated.get());  // inside only once turned
    EXPECT_EQ(window->hitTest({85, 100}, nullptr).get(), front.get());
    EXPECT_EQ(window->hitTest({10, 10}, nullptr).get(), back.get());
    // No subview reaches this point but the window does, so the window itself is the answer rather
    // than null.
    EXPECT_EQ(window->hitTest({300, 300}, nullptr).get(), window.get());

    // Hidden, (nearly) transparent and non-interactive views are passed over.
    struct Case {
        std::function<void()> change, undo;
    };
    // Each change takes the front view out of hit testing in a different way, and its undo
    // restores the view so the next case starts from the same tree. A zero scale has no inverse,
    // so a window point cannot be mapped back into the view's coordinates.
    const Case cases[] = {
        {[&] { front->setHidden(true); }, [&] { front->setHidden(false); }},
        {[&] { front->setAlpha(0.01); }, [&] { front->setAlpha(1); }},
        {[&] { front->setUserInteractionEnabled(false); }, [&] { front->setUserInteractionEnabled(true); }},
        // Collapsed to a line or a point by its transform: nothing of it shows to touch.
        {[&] { front->setTransform(pf::AffineTransform::makeScale(0, 1)); },
         [&] { front->setTransform(pf::AffineTransform::identity()); }},
        {[&] { front->setTransform(pf::AffineTransform::makeScale(0, 0)); },
         [&] { front->setTransform(pf::AffineTransform::identity()); }},
    };
    for (const auto& c : cases) {
        c.change();
        // Both front and back cover (70, 70), so a touch that skips front has to land on back, not
        // on the window.
        EXPECT_EQ(window->hitTest({70, 70}, nullptr).get(), back.get());
        c.undo();
    }
    // A view that passes touches through takes them only on its subviews.
    auto overlay = std::make_shared<PassThroughView>(Rect::make(0, 0, 200, 200));
    auto button = View::make(Rect::make(150, 150, 30, 30));
    overlay->addSubview(button);
    window->addSubview(overlay);
    // The overlay is the topmost view and its frame covers this point, yet its only subview spans
    // 150 to 180, so the search goes on to the views behind it.
    EXPECT_EQ(window->hitTest({70, 70}, nullptr).get(), front.get());
    EXPECT_EQ(window->hitTest({160, 160}, nullptr).get(), button.get());
    // With its one subview hidden the overlay takes no touches at all, and the point belongs to
    // the back view, which reaches to 200.
    button->setHidden(true);
    EXPECT_EQ(window->hitTest({160, 160}, nullptr).get(), back.get());
}

TEST_F(ViewTest, StackedPassThroughContainersLetTouchesReachTheBottom) {
    auto window = Window::make();
    window->makeKeyAndVisible();
    auto root = View::make(window->bounds());
    window->setRootView(root);
    std::vector<std::shared_ptr<View>> containers;
    // All the containers have the same full-size frame, so only their order and what they hold
    // decide a touch. The ones left empty have to be transparent to it everywhere.
    for (int i = 0; i < 11; ++i) {
        auto c = std::make_shared<PassThroughView>(root->bounds());
        c->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
        root->addSubview(c);
        containers.push_back(c);
    }
    auto canvas = View::make(root->bounds());
    containers[0]->addSubview(canvas);
    auto topBar = View::make(Rect::make(0, 0, 375, 60));
    containers[8]->addSubview(topBar);
    auto overlay = View::make(Rect::make(0, 0, 375, 100));
    containers[2]->addSubview(overlay);  // added later, yet below the top bar's container
    EXPECT_EQ(window->hitTest({100, 300}, nullptr).get(), canvas.get());
    // Both the top bar and the overlay cover y 30; container 8 lies above container 2, so the bar
    // wins. At y 80 the bar has ended at 60 and the overlay, which reaches to 100, takes the
    // touch.
    EXPECT_EQ(window->hitTest({100, 30}, nullptr).get(), topBar.get());
    EXPECT_EQ(window->hitTest({100, 80}, nullptr).get(), overlay.get());
    // The new size passes down two steps: the window resizes its root view, and the root view
    // resizes the containers through their flexible width and height.
    window->setFrame(Rect::make(0, 0, 667, 375));
    EXPECT_EQ(containers[10]->bounds(), Rect::make(0, 0, 667, 375));
}

TEST_F(ViewTest, CoordinatesConvertBetweenViewsAndTheWindow) {
    auto window = Window::make();
    auto a = View::make(Rect::make(10, 20, 100, 100));
    auto b = View::make(Rect::make(200, 100, 50, 50));
    auto inner = View::make(Rect::make(5, 5, 20, 20));
    window->addSubview(a);
    window->addSubview(b);
    b->addSubview(inner);
    b->setTransform(pf::AffineTransform::makeScale(2, 2));  // about its centre (225, 125)
    a->setBounds(Rect::make(-10, 0, 100, 100));             // a scrolled by 10 to the left
    // inner's origin in b is (5, 5); b's bounds centre (25, 25) is at (225, 125), doubled.
    EXPECT_EQ(inner->convertPointToView({0, 0}, nullptr), (Point{225 + (5 - 25) * 2, 125 + (5 - 25) * 2}));
    // Goes through the common window: (3, 4) in inner is (8, 9) in b, which is (191, 93) in the
    // window, and that is (171, 73) in a once its frame origin and its bounds origin of -10 are
    // taken off. Converting back has to undo both the scale and the scroll.
    const Point inA = inner->convertPointToView({3, 4}, a.get());
    EXPECT_EQ(a->convertPointToView(inA, inner.get()), (Point{3, 4}));
    // The left edge of a shows its x of -10, so x 0 lies 10 further in: 10 + 10 = 20. The y is
    // just the frame's 20.
    EXPECT_EQ(a->convertPointToView({0, 0}, nullptr), (Point{20, 20}));
    // The size goes through the transform as well as the origin: 20 x 20 becomes 40 x 40 under the
    // doubled b.
    EXPECT_EQ(window->convertRectFromView(Rect::make(0, 0, 20, 20), inner.get()), Rect::make(185, 85, 40, 40));
}

TEST_F(ViewTest, LayoutRunsOnceWhenMarkedAndAutoresizingSharesTheChange) {
    struct Counting : View {
        int layouts = 0;
        using View::View;
        void layoutSubviews() override { ++layouts; }
    };
    auto parent = std::make_shared<Counting>(Rect::make(0, 0, 300, 200));
    // A new view may already be waiting for layout. Running that pass and clearing the count makes
    // the numbers below depend only on the marks set here.
    parent->layoutIfNeeded();
    parent->layouts = 0;
    parent->setNeedsLayout();
    // The second mark adds nothing to the first: marking only records that a pass is due, and the
    // one pass below serves both.
    parent->setNeedsLayout();
    EXPECT_EQ(parent->layouts, 0);
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->layouts, 1);
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->layouts, 1);
    parent->setCenter({10, 10});  // moving needs no layout
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->layouts, 1);

    struct Case {
        unsigned mask;
        Rect expected;  // after the superview grows from 300 x 200 to 400 x 260
    };
    // The superview gains 100 in width and 60 in height, and the flexible parts of an axis share
    // the gain in proportion to their old sizes. With both side margins flexible, 30 and 210 add
    // up to 240, so the left one grows by 12.5 to 42.5. With height 40 and bottom margin 140
    // flexible, the height gains 60 * 40 / 180, about 13.33. A single flexible part takes the
    // whole gain.
    const Case cases[] = {
        {pf::AutoresizingNone, Rect::make(30, 20, 60, 40)},
        {pf::AutoresizingFlexibleWidth, Rect::make(30, 20, 160, 40)},
        {pf::AutoresizingFlexibleLeftMargin, Rect::make(130, 20, 60, 40)},
        {pf::AutoresizingFlexibleLeftMargin | pf::AutoresizingFlexibleRightMargin,
         Rect::make(30 + 100 * 30 / 240.0, 20, 60, 40)},
        {pf::AutoresizingFlexibleHeight | pf::AutoresizingFlexibleBottomMargin,
         Rect::make(30, 20, 60, 40 + 60 * 40 / 180.0)},
        {pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight, Rect::make(30, 20, 160, 100)},
    };
    for (const auto& c : cases) {
        auto host = View::make(Rect::make(0, 0, 300, 200));
        auto sub = View::make(Rect::make(30, 20, 60, 40));
        sub->setAutoresizingMask(c.mask);
        host->addSubview(sub);
        // The subview has to be in place before this resize, since the sharing works on the change
        // from the old size to the new one. The frame is read straight afterwards, with no layout
        // pass in between.
        host->setFrame(Rect::make(0, 0, 400, 260));
        const Rect f = sub->frame();
        EXPECT_NEAR(f.minX(), c.expected.minX(), 1e-9) << c.mask;
        EXPECT_NEAR(f.minY(), c.expected.minY(), 1e-9) << c.mask;
        EXPECT_NEAR(f.width(), c.expected.width(), 1e-9) << c.mask;
        EXPECT_NEAR(f.height(), c.expected.height(), 1e-9) << c.mask;
    }
    // A size change marks the view for layout.
    parent->setBounds(Rect::make(0, 0, 310, 200));
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->layouts, 2);
}

TEST_F(ViewTest, SnapshotAndWindowImageShowTheTree) {
    auto window = Window::make();
    window->makeKeyAndVisible();
    auto card = View::make(Rect::make(20, 20, 100, 60));
    card->setBackgroundColor(Color::rgba(0, 0.5, 1));
    auto dot = View::make(Rect::make(10, 10, 20, 20));
    dot->setBackgroundColor(Color::rgba(1, 1, 0));
    card->addSubview(dot);
    window->addSubview(card);
    // Two pixels stand for each point, so pixel (5, 5) is point (2.5, 2.5) on the plain card and
    // pixel (40, 40) is point (20, 20), inside the dot that spans 10 to 30. The card's green of
    // 0.5 becomes 128 of 255.
    auto snapshot = card->snapshotImage();
    ASSERT_TRUE(snapshot.ok()) << snapshot.error().debugDescription();
    EXPECT_EQ((*snapshot)->pixelWidth(), 200);  // the screen's scale of 2
    EXPECT_EQ((*snapshot)->size(), (pf::Size{100, 60}));
    EXPECT_EQ(qvtest::pixel(**snapshot, 5, 5), cv::Vec4b(0, 128, 255, 255));
    EXPECT_EQ(qvtest::pixel(**snapshot, 40, 40), cv::Vec4b(255, 255, 0, 255));
    // Pixels are now counted from the window's corner: (10, 10) is point (5, 5), outside the card
    // and opaque black, while (70, 70) is point (35, 35), or (15, 15) in the card, which is in the
    // dot.
    auto whole = window->renderImage();
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ((*whole)->pixelWidth(), 750);
    EXPECT_EQ((*whole)->pixelHeight(), 1334);
    EXPECT_EQ(qvtest::pixel(**whole, 10, 10), cv::Vec4b(0, 0, 0, 255));
    EXPECT_EQ(qvtest::pixel(**whole, 70, 70), cv::Vec4b(255, 255, 0, 255));
    qvtest::saveScreenshot((*whole)->mat(), "window");
}

// Fills itself with its colour and counts its draws.
class CountingDrawView : public View {
public:
    CountingDrawView(const Rect& frame, Color color) : View(frame), color_(color) {}
    void draw(pf::BitmapContext& context, const Rect&) override {
        ++draws;
        context.setFillColor(color_);
        context.fillPath(pf::Path::withRect(bounds()));
    }
    // Storing the colour alone leaves the earlier drawing in place; the view has to be marked for
    // display so that draw runs again with the new colour.
    void setColor(Color color) {
        color_ = color;
        setNeedsDisplay();
    }
    int draws = 0;

private:
    Color color_;
};

// A snapshot draws what it shows; a hidden view, and one elsewhere in the window waiting to be
// drawn, are left for the window's next frame, which draws them once as before.
TEST_F(ViewTest, ASnapshotDrawsOnlyTheLayersItShows) {
    auto window = Window::make();
    window->makeKeyAndVisible();
    auto card = View::make(Rect::make(20, 20, 100, 60));
    auto shown = std::make_shared<CountingDrawView>(Rect::make(0, 0, 50, 60), Color::rgba(1, 0, 0));
    auto hidden = std::make_shared<CountingDrawView>(Rect::make(50, 0, 50, 60), Color::rgba(0, 1, 0));
    hidden->setHidden(true);
    card->addSubview(shown);
    card->addSubview(hidden);
    auto elsewhere = std::make_shared<CountingDrawView>(Rect::make(20, 200, 100, 60), Color::rgba(0, 0, 1));
    window->addSubview(card);
    window->addSubview(elsewhere);
    // All three are marked alike, so any difference in the draw counts below comes from what each
    // picture shows and not from which views were waiting.
    for (View* view : {static_cast<View*>(shown.get()), static_cast<View*>(hidden.get()),
                       static_cast<View*>(elsewhere.get())})
        view->setNeedsDisplay();

    auto snapshot = card->snapshotImage();
    ASSERT_TRUE(snapshot.ok()) << snapshot.error().debugDescription();
    EXPECT_EQ(qvtest::pixel(**snapshot, 10, 10), cv::Vec4b(255, 0, 0, 255));
    EXPECT_EQ(qvtest::pixel(**snapshot, 150, 10)[3], 0);  // the hidden half shows nothing
    EXPECT_EQ(shown->draws, 1);
    EXPECT_EQ(hidden->draws, 0);
    EXPECT_EQ(elsewhere->draws, 0);

    // Its mark from before the snapshot has to survive until now, because nothing marks it again
    // here; showing it is enough for the window's picture to draw it.
    hidden->setHidden(false);
    auto whole = window->renderImage();
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(qvtest::pixel(**whole, 2 * 30, 2 * 30), cv::Vec4b(255, 0, 0, 255));
    EXPECT_EQ(qvtest::pixel(**whole, 2 * 90, 2 * 30), cv::Vec4b(0, 255, 0, 255));
    EXPECT_EQ(qvtest::pixel(**whole, 2 * 30, 2 * 210), cv::Vec4b(0, 0, 255, 255));
    // The drawing made for the snapshot is used again in the window's picture, so this count stays
    // at one while the two views left waiting reach one.
    EXPECT_EQ(shown->draws, 1);
    EXPECT_EQ(hidden->draws, 1);
    EXPECT_EQ(elsewhere->draws, 1);
}

}  // namespace

namespace {

class CountingLayoutView : public pf::View {
public:
    void layoutSubviews() override { ++layouts; }
    int layouts = 0;
};

// A subview that still waits for its layout when it is added is reached by the next pass of
// any of its ancestors, also when the parent itself is marked in the same step.
TEST_F(ViewTest, AViewAddedWhileWaitingForLayoutIsLaidOutByItsAncestors) {
    auto top = View::make(Rect::make(0, 0, 100, 100));
    auto parent = View::make(Rect::make(0, 0, 50, 50));
    top->addSubview(parent);
    // Clears the marks left by building the tree, so that what the next pass reaches is due only
    // to the child added after it.
    top->layoutIfNeeded();
    auto child = std::make_shared<CountingLayoutView>();
    child->setNeedsLayout();
    parent->addSubview(child);
    top->layoutIfNeeded();
    EXPECT_EQ(child->layouts, 1);
    auto late = std::make_shared<CountingLayoutView>();
    late->setNeedsLayout();
    parent->addSubview(late);
    // Asked of the view itself this time, not of an ancestor: its own mark is enough for a layout,
    // although its superview is waiting as well.
    late->layoutIfNeeded();
    EXPECT_EQ(late->layouts, 1);
}

}  // namespace

namespace {

// Moving a subview to the place it already has changes nothing: no layout is marked, neither on
// the view nor on its layer, and the order of views and layers stays. A real move still reorders
// both and marks the layout.
TEST_F(ViewTest, MovingASubviewToWhereItAlreadyIsChangesNothing) {
    // One way of placing a subview, with whether it changes the order. The action receives the
    // parent, the subview it moves and all three subviews, the last so that it can name a sibling
    // to insert next to.
    struct Move {
        const char* name;
        std::size_t which;  // 0, 1 or 2 of the three subviews
        std::function<void(View&, const std::shared_ptr<View>&, const std::vector<std::shared_ptr<View>>&)> apply;
        bool moves;
    };
    using Subs = std::vector<std::shared_ptr<View>>;
    // Indexes are judged by where the view ends up: an index of 9 for the last view is taken as
    // the end, where it already is, so it counts as no move.
    const Move moves[] = {
        {"bring the front one to the front", 2, [](View& p, auto& v, const Subs&) { p.bringSubviewToFront(v.get()); },
         false},
        {"send the back one to the back", 0, [](View& p, auto& v, const Subs&) { p.sendSubviewToBack(v.get()); },
         false},
        {"add the front one again", 2, [](View& p, auto& v, const Subs&) { p.addSubview(v); }, false},
        {"insert the middle one at its index", 1, [](View& p, auto& v, const Subs&) { p.insertSubview(v, 1); }, false},
        {"insert the middle one past the end", 2, [](View& p, auto& v, const Subs&) { p.insertSubview(v, 9); }, false},
        {"insert the middle one above the back one", 1,
         [](View& p, auto& v, const Subs& s) { p.insertSubviewAbove(v, s[0].get()); }, false},
        {"insert the middle one below the front one", 1,
         [](View& p, auto& v, const Subs& s) { p.insertSubviewBelow(v, s[2].get()); }, false},
        {"bring the back one to the front", 0, [](View& p, auto& v, const Subs&) { p.bringSubviewToFront(v.get()); },
         true},
        {"send the middle one to the back", 1, [](View& p, auto& v, const Subs&) { p.sendSubviewToBack(v.get()); },
         true},
        {"insert the back one before the front one", 0, [](View& p, auto& v, const Subs&) { p.insertSubview(v, 2); }, true},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        auto parent = std::make_shared<CountingLayoutView>();
        parent->setFrame(Rect::make(0, 0, 100, 100));
        Subs subs;
        for (int i = 0; i < 3; ++i) {
            subs.push_back(View::make(Rect::make(0, 0, 10, 10)));
            parent->addSubview(subs.back());
        }
        // Adding the subviews marks the parent, so that layout has to be done first; otherwise a
        // mark seen after the move could be left over from the set-up.
        parent->layoutIfNeeded();
        ASSERT_FALSE(parent->layer()->needsLayout());
        const int before = parent->layouts;
        m.apply(*parent, subs[m.which], subs);
        // Checked before the layout pass, which clears the mark. The count after the pass then
        // shows the same thing from the view's side.
        EXPECT_EQ(parent->layer()->needsLayout(), m.moves);
        parent->layoutIfNeeded();
        EXPECT_EQ(parent->layouts, before + (m.moves ? 1 : 0));
        // Views and their layers stay in the same order.
        const auto& views = parent->subviews();
        const auto& layers = parent->layer()->sublayers();
        ASSERT_EQ(views.size(), 3u);
        ASSERT_EQ(layers.size(), 3u);
        bool same = true;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(layers[i], views[i]->layer()) << i;
            same = same && views[i] == subs[i];
        }
        EXPECT_EQ(same, !m.moves);
    }
    // The same holds for layers moved among their siblings directly.
    auto root = pf::Layer::make();
    std::vector<std::shared_ptr<pf::Layer>> layers;
    for (int i = 0; i < 3; ++i) {
        layers.push_back(pf::Layer::make());
        root->addSublayer(layers.back());
    }
    // Clears the marks from adding the layers. The four calls that follow each name a place the
    // layer already holds, so the root has to stay unmarked through all of them; the order is only
    // changed by the later insertion that puts the first layer on top.
    root->layoutIfNeeded();
    root->addSublayer(layers[2]);
    root->insertSublayer(layers[0], 0);
    root->insertSublayerAbove(layers[1], layers[0].get());
    root->insertSublayerBelow(layers[1], layers[2].get());
    EXPECT_FALSE(root->needsLayout());
    EXPECT_EQ(root->sublayers(), layers);
    root->insertSublayerAbove(layers[0], layers[2].get());
    EXPECT_TRUE(root->needsLayout());
    EXPECT_EQ(root->sublayers().back(), layers[0]);
}

// A table cell brings its separator to the front in every layout: once laid out, it settles.
TEST_F(ViewTest, ATableCellsLayoutSettles) {
    // Counts the passes but still runs the cell's own layout, since that is where the separator is
    // brought forward.
    struct Cell : pf::TableViewCell {
        using TableViewCell::TableViewCell;
        int layouts = 0;
        void layoutSubviews() override {
            ++layouts;
            TableViewCell::layoutSubviews();
        }
    };
    auto cell = std::make_shared<Cell>(Rect::make(0, 0, 320, 44));
    cell->textLabel()->setText("Clarity");
    cell->setSeparatorVisible(true);
    auto extra = View::make(Rect::make(0, 0, 4, 4));
    cell->addSubview(extra);  // above the separator until the next layout
    cell->layoutIfNeeded();
    const int first = cell->layouts;
    EXPECT_GE(first, 1);
    // The separator is recognised by its height of half a point; the extra view, which was last
    // before the layout, is 4 high.
    EXPECT_EQ(cell->subviews().back()->frame().height(), 0.5) << "the separator is in front";
    // If bringing the separator to the front marked the cell even when it is there already, each
    // layout would ask for another and the count would climb with every pass.
    for (int pass = 0; pass < 5; ++pass) {
        cell->layoutIfNeeded();
        EXPECT_FALSE(cell->layer()->needsLayout()) << "pass " << pass;
    }
    EXPECT_EQ(cell->layouts, first);
}

}  // namespace

namespace {

// A controller that takes a view of its own out of the tree when it goes, as owners of overlay
// views do in their destructors.
class OverlayOwningController : public pf::ViewController {
public:
    // Runs while whatever held the controller may itself be going, so the overlay can still be
    // inside a tree that is being taken down. A controller that was given no overlay has nothing
    // to remove.
    ~OverlayOwningController() override {
        if (overlay) overlay->removeFromSuperview();
    }
    std::shared_ptr<View> overlay;
};

// A bar pictured again while nothing in it changed shows the picture it showed before, drawn
// once; any change to what it shows (a colour, its own drawing, a text, a view added, removed,
// hidden or shown, its size) or a running animation gives a fresh picture, the same as a fresh
// snapshot of the bar. Each case starts from a bar whose picture is kept.
TEST_F(ViewTest, AReusedSnapshotIsTakenAfreshAfterAnyChangeOfTheBar) {
    // Holds the window as well as the bar, so the bar stays in a live window for as long as a case
    // runs. The constructor finishes with a layout pass, so that no pending layout is mistaken for
    // a change between the first two pictures.
    struct Bar {
        std::shared_ptr<Window> window = Window::make();
        std::shared_ptr<View> bar = View::make(Rect::make(0, 40, 200, 50));
        std::shared_ptr<CountingDrawView> button =
            std::make_shared<CountingDrawView>(Rect::make(10, 10, 30, 30), Color::rgba(1, 0, 0));
        std::shared_ptr<pf::Label> title = pf::Label::make(Rect::make(60, 5, 130, 40));
        std::shared_ptr<View> hidden = View::make(Rect::make(160, 10, 30, 30));
        Bar() {
            window->makeKeyAndVisible();
            bar->setBackgroundColor(Color::rgba(0.2, 0.2, 0.2));
            title->setText("Clarity");
            title->setTextColor(Color::white());
            hidden->setBackgroundColor(Color::rgba(0, 1, 0));
            hidden->setHidden(true);
            button->setNeedsDisplay();
            bar->addSubview(button);
            bar->addSubview(title);
            bar->addSubview(hidden);
            window->addSubview(bar);
            window->layoutIfNeeded();
        }
    };
    struct Change {
        const char* what;
        std::function<void(Bar&)> apply;
    };
    const std::vector<Change> changes = {
        {"a background colour", [](Bar& b) { b.bar->setBackgroundColor(Color::rgba(0, 0, 1)); }},
        {"the view's own drawing", [](Bar& b) { b.button->setColor(Color::rgba(1, 1, 0)); }},
        {"a title", [](Bar& b) { b.title->setText("Black & White"); }},
        {"an enabled look", [](Bar& b) { b.button->setAlpha(0.4); }},
        {"a view added", [](Bar& b) {
             // Added to the title rather than to the bar, so a change two levels down has to be
             // noticed as well.
             auto badge = View::make(Rect::make(100, 0, 10, 10));
             badge->setBackgroundColor(Color::rgba(1, 0, 1));
             b.title->addSubview(badge);
         }},
        {"a view removed", [](Bar& b) { b.button->removeFromSuperview(); }},
        {"a hidden view shown", [](Bar& b) { b.hidden->setHidden(false); }},
        {"the bar's size", [](Bar& b) { b.bar->setFrame(Rect::make(0, 40, 200, 80)); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Each change gets a new bar, so no earlier change can be the reason for a fresh picture.
        Bar b;
        auto first = b.bar->snapshotViewReusingUnchangedPicture();
        ASSERT_TRUE(first.ok()) << first.error().debugDescription();
        auto again = b.bar->snapshotViewReusingUnchangedPicture();
        ASSERT_TRUE(again.ok());
        // Compares the picture objects and not their pixels: an equal picture drawn anew would
        // fail here. The two snapshot views are separate but share one picture.
        EXPECT_EQ((*again)->layer()->contents(), (*first)->layer()->contents()) << "an unchanged bar is kept";
        EXPECT_EQ(b.button->draws, 1);

        // Changed at once, as the screens change their bars (no implicit animation runs after it).
        pf::Transaction::begin();
        // Has to come before the change and inside the same transaction, as it holds for the
        // changes made until the commit.
        pf::Transaction::setDisableActions(true);
        change.apply(b);
        pf::Transaction::commit();
        b.window->layoutIfNeeded();
        auto after = b.bar->snapshotViewReusingUnchangedPicture();
        ASSERT_TRUE(after.ok());
        const auto& shown = (*after)->layer()->contents();
        ASSERT_NE(shown, (*first)->layer()->contents());
        EXPECT_EQ((*after)->bounds().size, b.bar->bounds().size);
        auto fresh = b.bar->snapshotImage();
        ASSERT_TRUE(fresh.ok());
        ASSERT_EQ(shown->mat().size(), (*fresh)->mat().size());
        // The infinity norm is the largest difference of any channel of any pixel, so zero means
        // the pictures are identical. The sizes are compared first because the norm needs equal
        // ones.
        EXPECT_EQ(cv::norm(shown->mat(), (*fresh)->mat(), cv::NORM_INF), 0) << "the fresh picture shows the bar now";
        // The case that changes the bar's size gives a picture 160 pixels high against 100 before,
        // which cannot be compared pixel by pixel; there the differing size is the visible change.
        if (shown->mat().size() == (*first)->layer()->contents()->mat().size()) {
            EXPECT_GT(cv::norm(shown->mat(), (*first)->layer()->contents()->mat(), cv::NORM_INF), 0)
                << "the change shows";
        }
    }

    // While an animation runs in the bar, its picture follows the clock: each one is drawn.
    Bar b;
    // Leaves a kept picture behind before the animation starts, so the pictures taken below have
    // something they must not reuse.
    ASSERT_TRUE(b.bar->snapshotViewReusingUnchangedPicture().ok());
    View::animateWithDuration(1.0, [&] { b.button->setAlpha(0); });
    advance(0.25);
    auto during = b.bar->snapshotViewReusingUnchangedPicture();
    ASSERT_TRUE(during.ok());
    advance(0.5);
    auto later = b.bar->snapshotViewReusingUnchangedPicture();
    ASSERT_TRUE(later.ok());
    EXPECT_NE((*later)->layer()->contents(), (*during)->layer()->contents());
    // Pixel (40, 40) is point (20, 20) of the bar, inside the button. The pictures are taken 0.25
    // and 0.75 seconds into a fade of one second, so the button's full red gives way to the bar's
    // dark grey and the first channel falls.
    EXPECT_LT(qvtest::pixel(*(*later)->layer()->contents(), 2 * 20, 2 * 20)[0],
              qvtest::pixel(*(*during)->layer()->contents(), 2 * 20, 2 * 20)[0])
        << "the button fades between the two pictures";
}

}  // namespace

TEST_F(ViewTest, AViewLeavingAWindowThatIsBeingDestroyedHasNoWindow) {
    // Held outside the inner block so that the view outlives the window and the controller and can
    // be asked about them afterwards.
    auto overlay = View::make();
    {
        auto window = Window::make();
        // Locals go in reverse order of declaration, so this pointer is dropped before the
        // window's. The controller then lives on only through the window and is destroyed in the
        // course of the window's destruction, which is the moment under test.
        auto controller = std::make_shared<OverlayOwningController>();
        controller->overlay = overlay;
        window->setRootViewController(controller);
        controller->view()->addSubview(overlay);
        EXPECT_EQ(overlay->window(), window);
        // The window is the last owner of its root controller: the controller's destructor runs
        // while the window itself is going.
    }
    EXPECT_EQ(overlay->superview(), nullptr);
    // When the overlay is removed the last reference to the window is already gone, so no new
    // shared pointer to it can be made; the overlay has to end up with no window and no superview.
    EXPECT_EQ(overlay->window(), nullptr);
}
