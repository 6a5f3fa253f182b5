/*
 * Lays out real views, labels and image views with constraints and compares the rectangles they
 * end up with against hand-worked numbers or sizes measured from the text itself. The usual path
 * is to build a tree under the fixture's root, activate constraints and run the window's layout
 * pass before reading frames, because a changed constraint or text shows in a frame only after
 * that pass. Later steps of a test build on the constraints left active by earlier ones, so their
 * order matters. Two cases step outside this path: negative sizes are written straight to a view,
 * and fitting sizes are asked of a subtree without laying it out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/layout/LayoutEngine.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::LayoutAxis;
using pf::LayoutConstraint;
using pf::Point;
using pf::Rect;
using pf::Size;
using pf::View;

// Gives each test its own window and root view, since GoogleTest builds a new fixture object per
// test; no constraint or text carries over from one to the next.
class ViewLayoutTest : public qvtest::UITest {
protected:
    // The root must be the window's root view, not a loose one: the expected numbers count on it
    // filling the window, 375 by 667 at the start, and following the window's later sizes.
    void SetUp() override { window->setRootView(root); }

    // Adds the view under the given parent, or under the root when the parent is null, and returns
    // it with its concrete type so that a caller can go on to use label or image methods.
    template <class T>
    std::shared_ptr<T> constrained(std::shared_ptr<T> view, View* parent = nullptr) {
        (parent ? parent : root.get())->addSubview(view);
        // With translation left on, the view's own rectangle would also be turned into constraints
        // and compete with those of the test. ASSERT_TRUE cannot stand here, because it returns
        // without a value from a function that must return the view.
        EXPECT_TRUE(view->setTranslatesAutoresizingMaskIntoConstraints(false));
        return view;
    }
    // The text is set once the label is already in the tree, so the label goes through the same
    // path as a later change of text.
    std::shared_ptr<pf::Label> label(const std::string& text) {
        auto l = constrained(pf::Label::make());
        l->setText(text);
        return l;
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<View> root = View::make();
};

// Follows two labels in a row through three states: both at their natural widths, the first one
// grown, and then too little room, where the compression resistance priorities pick which label is
// cut.
TEST_F(ViewLayoutTest, LabelsTakeTheirTextsWidthsAndCompressionResistanceDecidesWhoShrinks) {
    auto first = label("Photos");
    auto second = label("Edit");
    // Text sizes depend on the font, so they are measured here and the expected frames are built
    // from them instead of from fixed numbers.
    const Size a = first->intrinsicContentSize(), b = second->intrinsicContentSize();
    // Rules out empty measurements, with which the frame checks below could hold without any text
    // having been measured.
    ASSERT_GT(a.width, 20);
    ASSERT_GT(b.height, 10);
    ASSERT_TRUE(LayoutConstraint::activate({
        first->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 20),
        first->topAnchor().constraintEqualTo(root->topAnchor(), 40),
        second->leadingAnchor().constraintEqualTo(first->trailingAnchor(), 8),
        second->centerYAnchor().constraintEqualTo(first->centerYAnchor()),
        second->trailingAnchor().constraintLessThanOrEqualTo(root->trailingAnchor(), -20),
    }));
    // Nothing moves until the window's layout pass, which the solved change asked for.
    EXPECT_TRUE(window->layer()->needsLayout());
    EXPECT_EQ(first->frame(), Rect::zero());
    window->layoutIfNeeded();
    EXPECT_EQ(first->frame(), Rect::make(20, 40, a.width, a.height));
    // The second label starts 8 after the first one's right edge. Their centres share a height, so
    // its top is offset by half the difference of the heights, which is zero when both are equally
    // tall.
    EXPECT_EQ(second->frame(), Rect::make(20 + a.width + 8, 40 + (a.height - b.height) / 2, b.width, b.height));

    // New text asks for a new size; the neighbour follows.
    first->setText("Photos of the week");
    // Read again after the new text, since the size in a is a copy of the old one.
    const double wider = first->intrinsicContentSize().width;
    ASSERT_GT(wider, a.width);
    window->layoutIfNeeded();
    EXPECT_EQ(first->frame().size.width, wider);
    EXPECT_EQ(second->frame().origin.x, 20 + wider + 8);

    // Too long for the screen: the label that resists compression less gives way.
    second->setText("A caption rather long to fit");
    // What the two labels can share: the 375 wide screen less a margin of 20 on each side and the
    // gap of 8, which leaves 327.
    const double room = 375 - 20 - 20 - 8;
    const double caption = second->intrinsicContentSize().width;
    // The two checks set up the conflict: together the labels are too wide, yet the caption fits
    // alone. Without the second, the width expected for the first label further down, room less
    // caption, would be negative.
    ASSERT_GT(caption + wider, room);
    ASSERT_LT(caption, room);
    // One step above the other label's priority is enough, because levels are compared in order
    // and not weighed against each other: the first label keeps its whole width and the second
    // takes the entire loss.
    ASSERT_TRUE(first->setContentCompressionResistancePriority(751, LayoutAxis::Horizontal));
    window->layoutIfNeeded();
    EXPECT_EQ(first->frame().size.width, wider);
    EXPECT_NEAR(second->frame().size.width, room - wider, 1e-9);
    // Now 752 stands against 751 and the roles swap, though no constraint was added or removed.
    ASSERT_TRUE(second->setContentCompressionResistancePriority(752, LayoutAxis::Horizontal));
    window->layoutIfNeeded();
    EXPECT_NEAR(first->frame().size.width, room - caption, 1e-9);
    EXPECT_EQ(second->frame().size.width, caption);
    // The trailing limit is an inequality, but with too little room the caption is pushed right up
    // to it, at 355.
    EXPECT_NEAR(second->frame().maxX(), 375 - 20, 1e-9);
}

// Sets two widths of different priority against each other, and a wished height against a required
// minimum, then changes a priority and the window's size while the constraints stay active.
TEST_F(ViewLayoutTest, PrioritiesAndInequalitiesPlaceAViewAndFollowTheWindow) {
    auto box = constrained(View::make());
    // The arguments after the anchor are the multiplier and the constant, so this asks for half
    // the root's width plus nothing.
    auto half = box->widthAnchor().constraintEqualTo(root->widthAnchor(), 0.5, 0);
    auto fixed = box->widthAnchor().constraintEqualToConstant(200);
    ASSERT_TRUE(half->setPriority(pf::LayoutPriorityDefaultHigh));
    ASSERT_TRUE(fixed->setPriority(pf::LayoutPriorityMedium));
    ASSERT_TRUE(LayoutConstraint::activate({
        half,
        fixed,
        box->heightAnchor().constraintGreaterThanOrEqualToConstant(100),
        box->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        box->bottomAnchor().constraintEqualTo(root->bottomAnchor(), -10),
    }));
    // Asks for 50 against the required minimum of 100. It cannot hold, so it is met as closely as
    // the minimum allows and the height settles at 100. The underscore is there because short is a
    // keyword.
    auto short_ = box->heightAnchor().constraintEqualToConstant(50);
    ASSERT_TRUE(short_->setPriority(pf::LayoutPriorityDefaultHigh));
    ASSERT_TRUE(short_->setActive(true));
    window->layoutIfNeeded();
    // The higher priority picks half the width: 187.5 wide, so centring puts the left edge at
    // 93.75. The top is 667 - 10 - 100 = 557.
    EXPECT_EQ(box->frame(), Rect::make(375 / 4.0, 667 - 10 - 100, 375 / 2.0, 100));
    // The priority changes on an active constraint. Half the width now ranks below the fixed 200,
    // so the width becomes 200 and the left edge (375 - 200) / 2 = 87.5.
    ASSERT_TRUE(half->setPriority(pf::LayoutPriorityDefaultLow));
    window->layoutIfNeeded();
    EXPECT_EQ(box->frame(), Rect::make((375 - 200) / 2.0, 557, 200, 100));

    // The root view follows the window by its autoresizing, and the box follows the root.
    window->setFrame(Rect::make(0, 0, 667, 375));
    window->layoutIfNeeded();
    // The fixed width still wins, so only the position changes: left edge at 233.5, top at 265.
    EXPECT_EQ(box->frame(), Rect::make((667 - 200) / 2.0, 375 - 10 - 100, 200, 100));
}

// Separates the rectangle the constraints decide from the frame, which also includes the
// transform, and shows views with and without translation side by side in one tree.
TEST_F(ViewLayoutTest, ConstrainedViewsKeepTheirTransformAndAreNotAutoresized) {
    auto box = constrained(View::make());
    // This mask would widen the box along with its superview. It is set so that the resize below
    // can show that it has no say once the view is constrained.
    box->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleRightMargin);
    box->setTransform(pf::AffineTransform::makeScale(2, 2));
    ASSERT_TRUE(LayoutConstraint::activate({
        box->leftAnchor().constraintEqualTo(root->leftAnchor(), 10),
        box->topAnchor().constraintEqualTo(root->topAnchor(), 20),
        box->widthAnchor().constraintEqualTo(root->widthAnchor(), 1, -20),
        box->heightAnchor().constraintEqualToConstant(50),
    }));
    window->layoutIfNeeded();
    // The layout rectangle leaves the transform out: 375 - 20 = 355 wide, as the constraints say.
    // The scale must not leak into it, or the box would be solved at the wrong size.
    EXPECT_EQ(box->layoutRect(), Rect::make(10, 20, 355, 50));
    EXPECT_EQ(box->center(), (Point{10 + 355 / 2.0, 45}));
    EXPECT_EQ(box->bounds().size, (Size{355, 50}));
    EXPECT_EQ(box->transform(), pf::AffineTransform::makeScale(2, 2));
    // The scale of 2 works about the centre at (187.5, 45), so the frame is 710 by 100 and starts
    // at 187.5 - 355 = -167.5 and 45 - 50 = -5.
    EXPECT_EQ(box->frame(), Rect::make(10 - 355 / 2.0, 20 - 25, 710, 100));

    // The window grows: the mask would share the change, the constraints decide it.
    window->setFrame(Rect::make(0, 0, 500, 667));
    window->layoutIfNeeded();
    EXPECT_EQ(box->layoutRect(), Rect::make(10, 20, 480, 50));

    // A view that translates its rectangle is held where its frame puts it and moves the views
    // tied to it.
    auto anchor = View::make(Rect::make(100, 300, 40, 40));
    // Added directly and not through the fixture's helper, which would turn translation off; this
    // view has to keep its own frame as its constraints.
    root->addSubview(anchor);
    auto follower = constrained(View::make());
    ASSERT_TRUE(LayoutConstraint::activate({
        follower->leadingAnchor().constraintEqualTo(anchor->trailingAnchor(), 5),
        follower->topAnchor().constraintEqualTo(anchor->topAnchor()),
        follower->widthAnchor().constraintEqualTo(anchor->widthAnchor()),
        follower->heightAnchor().constraintEqualToConstant(10),
    }));
    window->layoutIfNeeded();
    // The anchor's right edge is at 100 + 40 = 140, and the gap of 5 gives 145.
    EXPECT_EQ(follower->frame(), Rect::make(145, 300, 40, 10));
    // The centre and the bounds change in two calls with no layout between them, so the pass must
    // use both. The anchor then covers 170 to 230 across and starts at 70, which puts the follower
    // at 235.
    anchor->setCenter({200, 100});
    anchor->setBounds(Rect::make(0, 0, 60, 60));
    window->layoutIfNeeded();
    EXPECT_EQ(follower->frame(), Rect::make(235, 70, 60, 10));
}

TEST_F(ViewLayoutTest, ANegativeSizeOnTheWayKeepsAutoresizedSubviewsInStep) {
    // Constraints put a view through a negative width before its final one; the subview that
    // follows it by autoresizing must end as wide as it, as it would after ordinary frames.
    auto box = constrained(View::make());
    // Writes the rectangle directly, the way a layout result reaches the view, so that the
    // intermediate sizes are exactly the ones given here.
    box->setLayoutRect(Rect::make(0, 0, 200, 100));
    auto fill = View::make(box->bounds());
    fill->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
    box->addSubview(fill);
    // Autoresizing works from the change between the old and the new size. If the box and its
    // subview treated the negative width differently, the difference would remain after the next
    // change.
    box->setLayoutRect(Rect::make(0, 0, -123, 100));
    box->setLayoutRect(Rect::make(0, 0, 500, 375));
    EXPECT_EQ(box->bounds().size, (Size{500, 375}));
    EXPECT_EQ(fill->frame(), box->bounds());
}

TEST_F(ViewLayoutTest, ImageViewsAskForTheirImagesSize) {
    // A matrix takes rows before columns, so height comes first. At scale 1 the image's size in
    // points equals its size in pixels.
    auto image = [](int w, int h) {
        return pf::Image::withMat(cv::Mat(h, w, CV_8UC4, cv::Scalar::all(255)), 1).value();
    };
    auto view = constrained(std::make_shared<pf::ImageView>());
    // Only the centre is constrained; the width and height have to come from the image.
    ASSERT_TRUE(LayoutConstraint::activate({view->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
                                            view->centerYAnchor().constraintEqualTo(root->centerYAnchor())}));
    view->setImage(image(30, 20));
    window->layoutIfNeeded();
    // Centring gives (375 - 30) / 2 = 172.5 and (667 - 20) / 2 = 323.5. The larger image below
    // moves the origin to 157.5 and 313.5, so a new image must prompt a new solve.
    EXPECT_EQ(view->frame(), Rect::make(172.5, 323.5, 30, 20));
    view->setImage(image(60, 40));
    window->layoutIfNeeded();
    EXPECT_EQ(view->frame(), Rect::make(157.5, 313.5, 60, 40));
}

// Takes a card with a constrained subview out of the window, into another superview and out again
// through that superview's destruction, checking which constraints live on at each stop.
TEST_F(ViewLayoutTest, ViewsLeavingTheTreeTakeTheirOwnConstraintsAlong) {
    auto card = constrained(View::make());
    auto badge = constrained(View::make(), card.get());
    // These two are kept by name because they meet different fates: the first reaches outside the
    // card, the second joins only the card and its own subview.
    auto toRoot = card->topAnchor().constraintEqualTo(root->topAnchor(), 30);
    auto inside = badge->widthAnchor().constraintEqualTo(card->widthAnchor(), 0.5, 0);
    ASSERT_TRUE(LayoutConstraint::activate({
        toRoot,
        card->leftAnchor().constraintEqualTo(root->leftAnchor()),
        card->widthAnchor().constraintEqualToConstant(80),
        card->heightAnchor().constraintEqualToConstant(60),
        inside,
        badge->leftAnchor().constraintEqualTo(card->leftAnchor()),
        badge->topAnchor().constraintEqualTo(card->topAnchor()),
        badge->heightAnchor().constraintEqualToConstant(10),
    }));
    window->layoutIfNeeded();
    // Half of the card's 80 is 40. The frame is in the card's coordinates, so the card's offset of
    // 30 does not appear in it.
    EXPECT_EQ(badge->frame(), Rect::make(0, 0, 40, 10));

    // Out of the tree, ties to the old tree go; the card's own constraints move to its new root.
    card->removeFromSuperview();
    EXPECT_FALSE(toRoot->isActive());
    EXPECT_TRUE(inside->isActive());
    // The detached card is the root of its own tree now and has an engine for it, which keeps its
    // inner constraints solvable without a window.
    ASSERT_NE(card->layoutEngine(), nullptr);
    EXPECT_EQ(&card->layoutEngine()->root(), card.get());

    // Into a new superview that is then destroyed while the card lives on.
    {
        auto holder = View::make(Rect::make(0, 0, 200, 200));
        holder->addSubview(card);
        // Ties the card to the holder, so the holder goes away while a constraint still refers to
        // it. The inner constraint must survive that.
        ASSERT_TRUE(card->leftAnchor().constraintEqualTo(holder->leftAnchor(), 7)->setActive(true));
        EXPECT_EQ(&card->layoutEngine()->root(), holder.get());
    }
    // The holder's last owner went with the block. The card must not be left pointing at it, and
    // must again be the root of an engine of its own.
    EXPECT_EQ(card->superview(), nullptr);
    EXPECT_TRUE(inside->isActive());
    ASSERT_NE(card->layoutEngine(), nullptr);
    EXPECT_EQ(&card->layoutEngine()->root(), card.get());
    // Shows that the card's engine still solves after the moves: 80 × 0.5 + 4 = 44. Layout is
    // asked of the card itself, as no window holds it any more.
    ASSERT_TRUE(inside->setConstant(4));
    card->layoutIfNeeded();
    EXPECT_EQ(badge->frame(), Rect::make(0, 0, 44, 10));
}

// Registers two heights for one bar, one per vertical size class, and checks that turning the
// screen swaps them without a second call to install.
TEST_F(ViewLayoutTest, AChangeOfTraitsSwapsTheViewsConstraintSets) {
    auto bar = constrained(View::make());
    ASSERT_TRUE(LayoutConstraint::activate({bar->leftAnchor().constraintEqualTo(root->leftAnchor()),
                                            bar->rightAnchor().constraintEqualTo(root->rightAnchor()),
                                            bar->topAnchor().constraintEqualTo(root->topAnchor())}));
    // A reference to the sets held by the bar, so the calls below act on the bar's own sets.
    pf::LayoutConstraintSets& sets = bar->layoutConstraintSets();
    sets.add(pf::TraitCollection::withVerticalSizeClass(pf::UserInterfaceSizeClass::Compact),
             {bar->heightAnchor().constraintEqualToConstant(32)});
    sets.add(pf::TraitCollection::withVerticalSizeClass(pf::UserInterfaceSizeClass::Regular),
             {bar->heightAnchor().constraintEqualToConstant(44)});
    ASSERT_EQ(bar->traitCollection(), pf::TraitCollection::fromDeviceProfile(pf::DeviceProfile::phoneDefault()));
    // A failed install falls back to false here, so this one check covers both an error and a
    // result of false.
    ASSERT_EQ(sets.install(bar->traitCollection()).valueOr(false), true);
    window->layoutIfNeeded();
    EXPECT_EQ(bar->frame(), Rect::make(0, 0, 375, 44));

    // The phone turned on its side: a screen of compact height.
    pf::DeviceProfile landscape;
    landscape.screenSize = {667, 375};
    landscape.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
    // Only the screen is replaced. The new traits have to reach the bar and swap its set, and the
    // window has to take the new width of 667, before the frame below can be right.
    window->setScreen(pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>(landscape)));
    EXPECT_EQ(window->traitCollection().verticalSizeClass, pf::UserInterfaceSizeClass::Compact);
    window->layoutIfNeeded();
    EXPECT_EQ(bar->frame(), Rect::make(0, 0, 667, 32));
    // Both heights are required, so had the old one stayed active beside the new one they would
    // conflict. Exactly one may be installed, the one of 32.
    ASSERT_EQ(sets.installed().size(), 1u);
    EXPECT_EQ(sets.installed()[0]->constant(), 32);
}

// A view that keeps its width constraint in updateConstraints, noting each run in a shared list.
class WidthKeeper : public View {
public:
    WidthKeeper(std::string name, std::shared_ptr<std::vector<std::string>> runs)
        : name_(std::move(name)), runs_(std::move(runs)) {}
    double wanted = 50;
    bool constrain = true;
    // Notes its name before anything else, so a run counts even when the view sets no constraint.
    // The first run creates the width constraint and later runs change only its constant; a new
    // one each time would leave several widths competing.
    void updateConstraints() override {
        runs_->push_back(name_);
        if (!constrain) return;
        if (!width) {
            width = widthAnchor().constraintEqualToConstant(wanted);
            EXPECT_TRUE(width->setActive(true));
        } else {
            EXPECT_TRUE(width->setConstant(wanted));
        }
    }
    // Null until the first run that sets a constraint, and then kept, so that later runs find the
    // same constraint again.
    std::shared_ptr<LayoutConstraint> width;

private:
    std::string name_;
    std::shared_ptr<std::vector<std::string>> runs_;
};

// The update-constraints pass runs once per marked view before layout, subviews first, however
// often the view was marked, and the layout that follows uses what it set.
TEST_F(ViewLayoutTest, UpdateConstraintsRunsOnceBeforeLayoutSubviewsFirst) {
    // One list shared by all the keepers, so the order between views can be checked and not just
    // the count for each.
    auto runs = std::make_shared<std::vector<std::string>>();
    auto outer = constrained(std::make_shared<WidthKeeper>("outer", runs));
    auto inner = constrained(std::make_shared<WidthKeeper>("inner", runs), outer.get());
    ASSERT_TRUE(LayoutConstraint::activate({
        outer->leftAnchor().constraintEqualTo(root->leftAnchor()),
        outer->topAnchor().constraintEqualTo(root->topAnchor()),
        outer->heightAnchor().constraintEqualToConstant(40),
        inner->leftAnchor().constraintEqualTo(outer->leftAnchor()),
        inner->topAnchor().constraintEqualTo(outer->topAnchor()),
        inner->heightAnchor().constraintEqualToConstant(20),
    }));
    // Marked in the order inner, outer, inner, while the runs expected are inner and then outer:
    // the repeated mark adds no run, and the order comes from the tree.
    inner->setNeedsUpdateConstraints();
    outer->setNeedsUpdateConstraints();
    inner->setNeedsUpdateConstraints();
    EXPECT_TRUE(inner->needsUpdateConstraints());
    window->layoutIfNeeded();
    EXPECT_EQ(*runs, (std::vector<std::string>{"inner", "outer"}));
    EXPECT_FALSE(inner->needsUpdateConstraints());
    EXPECT_EQ(outer->frame().width(), 50);

    runs->clear();
    inner->wanted = 120;
    inner->setNeedsUpdateConstraints();
    inner->setNeedsUpdateConstraints();
    window->layoutIfNeeded();
    // The outer view was not marked this time, so it must not run although its subview did.
    EXPECT_EQ(*runs, std::vector<std::string>{"inner"});
    EXPECT_EQ(inner->frame().width(), 120);
    window->layoutIfNeeded();
    EXPECT_EQ(runs->size(), 1u) << "nothing marked: no pass";

    // A marked view moved into another tree is still reached from the new root.
    auto other = pf::Window::make();
    auto detached = std::make_shared<WidthKeeper>("detached", runs);
    // With no constraint to set, this view only records that the pass reached it.
    detached->constrain = false;
    // The mark is made while the view has no superview, and the view reaches the window only
    // inside a holder, so the new tree has to learn of a mark older than the move.
    detached->setNeedsUpdateConstraints();
    auto holder = View::make(Rect::make(0, 0, 100, 100));
    holder->addSubview(detached);
    other->addSubview(holder);
    other->layoutIfNeeded();
    EXPECT_EQ(runs->back(), "detached");
}

// The baseline a label draws, in its superview's coordinates, from its own text layout.
double drawnBaseline(const pf::Label& l, bool last) {
    // Laid out here without a width, so lines break only where the text itself breaks them. The
    // result matches labels shown at their natural width, and the text must have at least one
    // line.
    pf::TextLayout layout(l.attributedText());
    const auto& lines = layout.lines();
    // Adds up three offsets: the label in its superview, the text inside the label, and the line's
    // baseline inside the text.
    return l.frame().minY() + l.textRect().minY() + (last ? lines.back() : lines.front()).origin.y;
}

TEST_F(ViewLayoutTest, BaselineAnchorsFollowTheLabelsFontAndText) {
    auto small = label("Size");
    auto large = label("Photos");
    large->setFont(pf::Font::defaultFont(40));
    auto lines = label("One\nTwo");
    // Zero lifts the limit on lines, so both lines are shown and the first and last baselines
    // differ.
    lines->setNumberOfLines(0);
    auto marker = constrained(View::make());
    auto plain = constrained(View::make());
    ASSERT_TRUE(LayoutConstraint::activate({
        small->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 20),
        small->topAnchor().constraintEqualTo(root->topAnchor(), 100),
        large->leadingAnchor().constraintEqualTo(small->trailingAnchor(), 8),
        large->firstBaselineAnchor().constraintEqualTo(small->firstBaselineAnchor()),
        lines->leadingAnchor().constraintEqualTo(large->trailingAnchor(), 8),
        lines->firstBaselineAnchor().constraintEqualTo(small->lastBaselineAnchor()),
        marker->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        marker->topAnchor().constraintEqualTo(lines->lastBaselineAnchor()),
        marker->widthAnchor().constraintEqualToConstant(10),
        marker->heightAnchor().constraintEqualToConstant(2),
        // A view without text has its baseline at its bottom.
        plain->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 300),
        plain->widthAnchor().constraintEqualToConstant(20),
        plain->heightAnchor().constraintEqualToConstant(20),
        plain->lastBaselineAnchor().constraintEqualTo(small->firstBaselineAnchor()),
    }));
    window->layoutIfNeeded();
    // The small label is the reference: its top is fixed at 100, and the other labels are tied to
    // its baseline.
    const double base = drawnBaseline(*small, false);
    // Neither tops, centres nor bottoms line up between fonts this different: only baselines do.
    EXPECT_LT(large->frame().minY(), small->frame().minY() - 10);
    EXPECT_GT(std::abs(large->frame().maxY() - small->frame().maxY()), 2);
    EXPECT_NEAR(drawnBaseline(*large, false), base, 0.5);
    EXPECT_NEAR(drawnBaseline(*lines, false), base, 0.5);
    EXPECT_NEAR(marker->frame().minY(), drawnBaseline(*lines, true), 0.5);
    EXPECT_NEAR(plain->frame().maxY(), base, 0.5);

    // A new font or text moves the baselines, and what is tied to them follows.
    large->setFont(pf::Font::defaultFont(24));
    // Taken before the new text is laid out, so that the marker's move can be measured against it.
    const double markerBefore = marker->frame().minY();
    lines->setText("One\nTwo\nThree");
    window->layoutIfNeeded();
    EXPECT_NEAR(drawnBaseline(*large, false), base, 0.5);
    EXPECT_NEAR(drawnBaseline(*lines, false), base, 0.5);
    EXPECT_NEAR(marker->frame().minY(), drawnBaseline(*lines, true), 0.5);
    EXPECT_GT(marker->frame().minY(), markerBefore + 15) << "one line further down";
    EXPECT_NEAR(drawnBaseline(*small, false), base, 1e-9) << "the label the others align to stays";
}

// Measures a card by its inner constraints for two targets, then checks that the measuring left no
// trace in the card, in the engine or in a later layout.
TEST_F(ViewLayoutTest, FittingSizeComesFromTheSubtreesConstraintsAndLeavesTheTreeAlone) {
    auto card = View::make(Rect::make(0, 0, 100, 100));
    root->addSubview(card);
    auto title = constrained(pf::Label::make(), card.get());
    title->setText("A title");
    title->setFont(pf::Font::defaultFont(24));
    auto body = constrained(pf::Label::make(), card.get());
    body->setText("A body of text, longer");
    // With both labels hugging equally, nothing would decide which of them takes up the card's
    // spare height; 200 makes it the body.
    ASSERT_TRUE(body->setContentHuggingPriority(200, LayoutAxis::Vertical)) << "the body stretches, not the title";
    ASSERT_TRUE(LayoutConstraint::activate({
        title->topAnchor().constraintEqualTo(card->topAnchor(), 10),
        title->leadingAnchor().constraintEqualTo(card->leadingAnchor(), 15),
        title->trailingAnchor().constraintLessThanOrEqualTo(card->trailingAnchor(), -15),
        body->topAnchor().constraintEqualTo(title->bottomAnchor(), 8),
        body->leadingAnchor().constraintEqualTo(title->leadingAnchor()),
        body->trailingAnchor().constraintLessThanOrEqualTo(card->trailingAnchor(), -15),
        card->bottomAnchor().constraintEqualTo(body->bottomAnchor(), 10),
    }));
    window->layoutIfNeeded();
    const Size t = title->intrinsicContentSize(), b = body->intrinsicContentSize();
    // The compressed width expected below is built from the wider label, and this makes sure that
    // it is the body.
    ASSERT_GT(b.width, t.width);
    const double height = 10 + t.height + 8 + b.height + 10;
    // The card is pinned at 100 × 100, so the body stretches in the tree's own layout.
    EXPECT_EQ(body->frame().height(), 100 - 10 - t.height - 8 - 10);

    // Here the card's own 100 by 100 does not count. The width is the body between two margins of
    // 15, and the height is the chain of gaps 10, 8 and 10 with both labels at their natural
    // heights.
    const Size compressed = card->systemLayoutSizeFittingSize(pf::LayoutFittingCompressedSize);
    EXPECT_NEAR(compressed.width, 15 + b.width + 15, 1e-9);
    EXPECT_NEAR(compressed.height, height, 1e-9);
    // The width is required to be 320, while the height of 0 is only a weak wish: the content
    // overrules it and gives the same height as before.
    const Size atWidth =
        card->systemLayoutSizeFittingSize({320, 0}, pf::LayoutPriorityRequired, pf::LayoutPriorityFittingSizeLevel);
    EXPECT_NEAR(atWidth.width, 320, 1e-9);
    EXPECT_NEAR(atWidth.height, height, 1e-9);

    // The tree's layout is untouched: the card, and what the tree's engine reports and lays out.
    EXPECT_EQ(card->frame(), Rect::make(0, 0, 100, 100));
    const std::optional<Rect> solved = root->layoutEngine()->solvedRect(*body);
    ASSERT_TRUE(solved.has_value());
    EXPECT_EQ(*solved, body->frame());
    // A further change proves the tree's engine still works after the fits: the new title is
    // solved against the pinned height of 100.
    title->setText("Another title");
    window->layoutIfNeeded();
    EXPECT_EQ(body->frame().height(), 100 - 10 - title->intrinsicContentSize().height - 8 - 10);

    // Without constraints inside: the intrinsic size where there is one, else the target.
    EXPECT_EQ(View::make()->systemLayoutSizeFittingSize({50, 60}), (Size{50, 60}));
    auto loose = pf::Label::make();
    loose->setText("Loose");
    EXPECT_EQ(loose->systemLayoutSizeFittingSize({0, 0}), loose->intrinsicContentSize());
}

// A multi-line label without a preferred line width wraps to the width the fitting solve gives it,
// and the fitted height follows its lines there: pinned between both edges, hugging its lines
// behind a trailing edge it may not pass, and alone at a required width.
TEST_F(ViewLayoutTest, FittingSizeWrapsMultiLineLabelsAtTheWidthTheyAreGiven) {
    const std::string text =
        "A body of text long enough to wrap onto several lines at the widths of a phone held upright, "
        "and then some more words";
    // Measures the text with a label outside any tree, giving the reference size for a known
    // width. It uses the default font, as the labels under test do.
    auto wrapped = [&](double width) {
        auto probe = pf::Label::make();
        probe->setNumberOfLines(0);
        probe->setText(text);
        return probe->sizeThatFits({width, 0});
    };
    struct Case {
        const char* name;
        bool trailingEqual;
        // The width asked of the card, not of the label, which gets 30 less.
        double width;
    };
    for (const Case& c : {Case{"between both edges", true, 320}, Case{"between both edges, narrow", true, 180},
                          Case{"behind a trailing limit", false, 320}}) {
        auto card = View::make(Rect::make(0, 0, 100, 100));
        root->addSubview(card);
        auto body = constrained(pf::Label::make(), card.get());
        body->setNumberOfLines(0);
        body->setText(text);
        ASSERT_TRUE(LayoutConstraint::activate({
            body->topAnchor().constraintEqualTo(card->topAnchor(), 10),
            body->leadingAnchor().constraintEqualTo(card->leadingAnchor(), 15),
            c.trailingEqual ? body->trailingAnchor().constraintEqualTo(card->trailingAnchor(), -15)
                            : body->trailingAnchor().constraintLessThanOrEqualTo(card->trailingAnchor(), -15),
            card->bottomAnchor().constraintEqualTo(body->bottomAnchor(), 10),
        }));
        // The margins of 15 on both sides leave the label 290 of 320, or 150 of 180.
        const Size lines = wrapped(c.width - 30);
        // The wrapped text is over twice as tall as the intrinsic size, so a fit that simply used
        // the intrinsic height would miss the expected value by far.
        ASSERT_GT(lines.height, 2 * body->intrinsicContentSize().height) << c.name << ": the text wraps";
        const Size fitted = card->systemLayoutSizeFittingSize({c.width, 0}, pf::LayoutPriorityRequired,
                                                              pf::LayoutPriorityFittingSizeLevel);
        EXPECT_NEAR(fitted.width, c.width, 1e-9) << c.name;
        EXPECT_NEAR(fitted.height, 10 + lines.height + 10, 1e-9) << c.name;
        // Takes the card out of the root so that the next case starts without its constraints.
        card->removeFromSuperview();
    }
    // A label of one line, or with a preferred width of its own, keeps its intrinsic height.
    auto card = View::make(Rect::make(0, 0, 100, 100));
    root->addSubview(card);
    auto single = constrained(pf::Label::make(), card.get());
    single->setText(text);
    ASSERT_TRUE(LayoutConstraint::activate({
        single->topAnchor().constraintEqualTo(card->topAnchor()),
        single->leadingAnchor().constraintEqualTo(card->leadingAnchor()),
        single->trailingAnchor().constraintEqualTo(card->trailingAnchor()),
        card->bottomAnchor().constraintEqualTo(single->bottomAnchor()),
    }));
    // The text is far wider than 200, yet a single line does not wrap, so its height stays the
    // intrinsic one.
    EXPECT_NEAR(
        card->systemLayoutSizeFittingSize({200, 0}, pf::LayoutPriorityRequired, pf::LayoutPriorityFittingSizeLevel)
            .height,
        single->intrinsicContentSize().height, 1e-9);
    single->setNumberOfLines(0);
    // The label itself is stretched to the card's 200, but its preferred width of 100 decides the
    // wrapping, so the expected height is that of the text at 100.
    single->setPreferredMaxLayoutWidth(100);
    EXPECT_NEAR(
        card->systemLayoutSizeFittingSize({200, 0}, pf::LayoutPriorityRequired, pf::LayoutPriorityFittingSizeLevel)
            .height,
        wrapped(100).height, 1e-9);
    // Alone, at a required width.
    auto loose = pf::Label::make();
    loose->setNumberOfLines(0);
    loose->setText(text);
    // Without constraints or a superview the label answers for itself. The whole size is compared,
    // so the width must also be the one measured for the wrapped text.
    EXPECT_EQ(
        loose->systemLayoutSizeFittingSize({200, 0}, pf::LayoutPriorityRequired, pf::LayoutPriorityFittingSizeLevel),
        wrapped(200));
}

}  // namespace
