/*
 * Builds small trees of test items, activates constraints on them, runs a layout and compares the
 * solved rectangles with hand-worked numbers, with a second layout built afresh, or with the
 * answers of kiwisolver. The usual path is to make constraints, pass them to activate(), call
 * tree.layout() and then read layoutRect(), which gives coordinates relative to the parent item.
 * Screen is the fixed example with one exact answer, shared by several tests that address its
 * constraints by list index. RandomLayout produces reproducible layouts from a seeded generator;
 * problem() and currentValues() turn these into solver constraints and values, which are compared
 * by their error at each priority. Unless a size is given, the worked numbers rest on a root of
 * 375 by 667.
 */
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/foundation/LogSink.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/layout/LayoutConstraintSets.h"
#include "platform/ui/layout/LayoutEngine.h"
#include "tests/platform/ui/layout/SolverOracle.h"
#include "tests/platform/ui/layout/TestLayoutItem.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {
// Its own namespace: the helpers below have common names, and builds may merge sources.
namespace layout_constraint {

using pf::LayoutAttribute;
using pf::LayoutAxis;
using pf::LayoutConstraint;
using pf::LayoutRelation;
using pf::Rect;
using pf::Size;
using qvtest::TestLayoutItem;
using qvtest::TestLayoutTree;
using Constraints = std::vector<std::shared_ptr<LayoutConstraint>>;

// A failed ASSERT in a helper returns from the helper alone, so the calling test goes on after the
// failure is recorded.
void activate(const Constraints& constraints) {
    pf::Status s = LayoutConstraint::activate(constraints);
    ASSERT_TRUE(s.ok()) << s.error().debugDescription();
}

// Returns the same pointer it was given, so a priority can be set in the middle of a constraint
// list, before anything is activated.
std::shared_ptr<LayoutConstraint> withPriority(std::shared_ptr<LayoutConstraint> c, pf::LayoutPriority p) {
    EXPECT_TRUE(c->setPriority(p).ok());
    return c;
}

// The solver works in floating point, so each edge is compared within 1e-6 instead of exactly. The
// item's name in the message tells which call failed.
void expectRect(const TestLayoutItem* item, Rect expected) {
    Rect r = item->layoutRect();
    EXPECT_NEAR(r.origin.x, expected.origin.x, 1e-6) << item->name;
    EXPECT_NEAR(r.origin.y, expected.origin.y, 1e-6) << item->name;
    EXPECT_NEAR(r.size.width, expected.size.width, 1e-6) << item->name;
    EXPECT_NEAR(r.size.height, expected.size.height, 1e-6) << item->name;
}

// A screen: a header across the top, a body below it, a button centred on the screen but placed
// inside the body, and a marker at half the body's width (measured in the body's coordinates).
struct Screen {
    // Must stay the first member: members are initialised in order of declaration, and the
    // pointers below are obtained by calling add() on it.
    TestLayoutTree tree;
    TestLayoutItem* header = tree.add("header");
    TestLayoutItem* body = tree.add("body");
    TestLayoutItem* button = tree.add("button", body);
    TestLayoutItem* marker = tree.add("marker", body);
    // Null until constraints() has run. It is the same object as entry 3 of the returned list,
    // kept here so that tests can change the height by name.
    std::shared_ptr<LayoutConstraint> headerHeight;

    // Makes a new set of constraints on each call and leaves their activation to the caller. The
    // order of the list is part of the contract: other tests change entry 0 (header leading) and
    // entry 10 (button width) by index, so insert new constraints at the end.
    Constraints constraints() {
        auto* root = tree.root;
        headerHeight = header->heightAnchor().constraintEqualToConstant(44);
        return {
            header->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 16),
            header->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -16),
            header->topAnchor().constraintEqualTo(root->topAnchor(), 20),
            headerHeight,
            body->leftAnchor().constraintEqualTo(header->leftAnchor()),
            body->rightAnchor().constraintEqualTo(header->rightAnchor()),
            body->topAnchor().constraintEqualTo(header->bottomAnchor(), 8),
            body->bottomAnchor().constraintEqualTo(root->bottomAnchor(), -20),
            button->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
            button->centerYAnchor().constraintEqualTo(body->centerYAnchor()),
            button->widthAnchor().constraintEqualToConstant(100),
            button->heightAnchor().constraintEqualTo(button->widthAnchor(), 0.5, 0),
            LayoutConstraint::make(marker, LayoutAttribute::Leading, LayoutRelation::Equal, body,
                                   LayoutAttribute::Trailing, 0.5, 0),
            marker->topAnchor().constraintEqualTo(body->topAnchor()),
            marker->widthAnchor().constraintEqualToConstant(10),
            marker->heightAnchor().constraintEqualToConstant(10),
        };
    }
};

TEST(LayoutConstraint, AnchorsLayOutAScreenRelativeToEachSuperitem) {
    Screen s;
    // The button's centre is at x 187.5 in the root; less half its width (50) and the body's left
    // edge (16) that gives 121.5. Its y is 575 / 2 - 25 = 262.5, and its height is half its width
    // through the multiplier 0.5.
    activate(s.constraints());
    s.tree.layout();
    // The width follows from the two insets: 375 - 16 - 16 = 343.
    expectRect(s.header, Rect::make(16, 20, 343, 44));
    // The top is 20 + 44 + 8 = 72 and the bottom 667 - 20 = 647, which leaves a height of 575.
    expectRect(s.body, Rect::make(16, 72, 343, 575));
    // Centred on the screen (x 137.5 .. 237.5), written relative to the body.
    expectRect(s.button, Rect::make(121.5, 262.5, 100, 50));
    // A multiplier on the body's trailing edge counts in the body's own coordinates.
    expectRect(s.marker, Rect::make(171.5, 0, 10, 10));
    EXPECT_EQ(s.tree.root->rectSets, 0) << "the root is held, never set";
}

TEST(LayoutConstraint, PrioritiesAndInequalitiesDecideBetweenWishes) {
    struct Case {
        const char* name;
        // A function and not a ready list, because each case runs in a tree of its own and the
        // constraints need that tree's items. The second argument is the root.
        std::function<Constraints(TestLayoutItem*, TestLayoutItem*)> make;
        double width;
    };
    std::vector<Case> cases = {
        {"a required bound beats a high wish",
         [](TestLayoutItem* v, TestLayoutItem*) {
             // A constraint without withPriority() is required. The bound of 200 therefore holds
             // in full and the wish for 300 falls short by 100.
             return Constraints{v->widthAnchor().constraintLessThanOrEqualToConstant(200),
                                withPriority(v->widthAnchor().constraintEqualToConstant(300), 750)};
         },
         200},
        {"the higher of two wishes wins whatever the numbers",
         [](TestLayoutItem* v, TestLayoutItem*) {
             // Priorities are ranks, not weights: one step from 250 to 251 is enough for 120 to
             // win outright, with no compromise between 120 and 300, although the losing wish is
             // then off by 180.
             return Constraints{withPriority(v->widthAnchor().constraintEqualToConstant(300), 250),
                                withPriority(v->widthAnchor().constraintEqualToConstant(120), 251)};
         },
         120},
        {"a satisfied inequality costs nothing",
         [](TestLayoutItem* v, TestLayoutItem*) {
             // A width of 80 already meets the bound of 50, so the stronger constraint adds no
             // error and the weaker wish is met exactly.
             return Constraints{withPriority(v->widthAnchor().constraintGreaterThanOrEqualToConstant(50), 750),
                                withPriority(v->widthAnchor().constraintEqualToConstant(80), 250)};
         },
         80},
        {"an inequality against another item's size with a multiplier",
         [](TestLayoutItem* v, TestLayoutItem* root) {
             // The bound is 375 * 0.5 - 10 = 177.5, and the wish for 1000 pushes the width right
             // up to it.
             return Constraints{v->widthAnchor().constraintLessThanOrEqualTo(root->widthAnchor(), 0.5, -10),
                                withPriority(v->widthAnchor().constraintEqualToConstant(1000), 500)};
         },
         177.5},
    };
    for (const Case& c : cases) {
        TestLayoutTree tree;
        TestLayoutItem* v = tree.add("v");
        Constraints list = c.make(v, tree.root);
        // Left, top and height are pinned the same way in each case, so the width is the one value
        // left for the case to decide.
        list.push_back(v->leftAnchor().constraintEqualTo(tree.root->leftAnchor()));
        list.push_back(v->topAnchor().constraintEqualTo(tree.root->topAnchor()));
        list.push_back(v->heightAnchor().constraintEqualToConstant(10));
        activate(list);
        tree.layout();
        EXPECT_NEAR(v->layoutRect().size.width, c.width, 1e-6) << c.name;
    }
}

// Two labels in a row: extra room goes to the one that hugs less, missing room comes out of the
// one that resists compression less; a switch at 1000/1000 keeps its size against any wish.
TEST(LayoutConstraint, IntrinsicSizesHugAndResistCompressionPerAxis) {
    struct Case {
        const char* name;
        double rowWidth;
        float huggingA, huggingB, resistanceA, resistanceB;
        double widthA, widthB;
    };
    // The intrinsic widths are 100 and 80, 180 together. In a row of 300 the spare 120 goes to one
    // item, giving 100 + 120 = 220 or 80 + 120 = 200. In a row of 150 the missing 30 comes out of
    // one item, giving 100 - 30 = 70 or 80 - 30 = 50.
    std::vector<Case> cases = {
        {"extra room to the looser hugger", 300, 250, 251, 750, 750, 220, 80},
        {"extra room, hugging swapped", 300, 251, 250, 750, 750, 100, 200},
        {"too little room from the weaker resistance", 150, 250, 250, 750, 751, 70, 80},
        {"too little room, resistance swapped", 150, 250, 250, 751, 750, 100, 50},
        {"exactly enough room", 180, 250, 250, 750, 750, 100, 80},
    };
    for (const Case& c : cases) {
        TestLayoutTree tree({c.rowWidth, 100});
        TestLayoutItem* a = tree.add("a");
        TestLayoutItem* b = tree.add("b");
        a->intrinsic = {100, 20};
        b->intrinsic = {80, 30};
        // Only the horizontal priorities are varied; the vertical ones keep their defaults, which
        // the height checks below rely on.
        ASSERT_TRUE(a->setContentHuggingPriority(c.huggingA, LayoutAxis::Horizontal).ok());
        ASSERT_TRUE(b->setContentHuggingPriority(c.huggingB, LayoutAxis::Horizontal).ok());
        ASSERT_TRUE(a->setContentCompressionResistancePriority(c.resistanceA, LayoutAxis::Horizontal).ok());
        ASSERT_TRUE(b->setContentCompressionResistancePriority(c.resistanceB, LayoutAxis::Horizontal).ok());
        auto* root = tree.root;
        // The chain runs from the root's leading edge through both items to its trailing edge, so
        // the two widths must add up to the row width. No constraint names a width, which leaves
        // the split to hugging and compression resistance.
        activate({a->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
                  b->leadingAnchor().constraintEqualTo(a->trailingAnchor()),
                  b->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
                  a->topAnchor().constraintEqualTo(root->topAnchor()),
                  b->topAnchor().constraintEqualTo(root->topAnchor())});
        tree.layout();
        EXPECT_NEAR(a->layoutRect().size.width, c.widthA, 1e-6) << c.name;
        EXPECT_NEAR(b->layoutRect().size.width, c.widthB, 1e-6) << c.name;
        // Vertically nothing else speaks: the intrinsic heights hold.
        EXPECT_NEAR(a->layoutRect().size.height, 20, 1e-6) << c.name;
        EXPECT_NEAR(b->layoutRect().size.height, 30, 1e-6) << c.name;
    }

    TestLayoutTree tree;
    TestLayoutItem* toggle = tree.add("switch");
    toggle->intrinsic = {46, 25};
    for (LayoutAxis axis : {LayoutAxis::Horizontal, LayoutAxis::Vertical}) {
        // 1000 is the required level. With both priorities there, the intrinsic size is binding as
        // an upper and a lower bound, and even a wish at 999 cannot move it.
        ASSERT_TRUE(toggle->setContentHuggingPriority(1000, axis).ok());
        ASSERT_TRUE(toggle->setContentCompressionResistancePriority(1000, axis).ok());
    }
    auto* root = tree.root;
    activate({toggle->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
              toggle->centerYAnchor().constraintEqualTo(root->centerYAnchor()),
              withPriority(toggle->widthAnchor().constraintEqualTo(root->widthAnchor()), 999),
              withPriority(toggle->heightAnchor().constraintEqualToConstant(2), 999)});
    tree.layout();
    // Centring gives (375 - 46) / 2 = 164.5 and (667 - 25) / 2 = 321. Both 999 wishes, 375 wide
    // and 2 high, are given up.
    expectRect(toggle, Rect::make(164.5, 321, 46, 25));
    // Only a required constraint can force it otherwise, and then the two clash.
    pf::Status clash = toggle->widthAnchor().constraintEqualToConstant(50)->setActive(true);
    // The refused width of 50 leaves nothing behind: the layouts below still follow the intrinsic
    // size.
    EXPECT_FALSE(clash.ok());

    // A new intrinsic size, and a hugging priority of 0 that lets the size go.
    ASSERT_TRUE(toggle->setIntrinsic({60, 30}).ok());
    tree.layout();
    // The item grows around its centre: (375 - 60) / 2 = 157.5 and (667 - 30) / 2 = 318.5.
    expectRect(toggle, Rect::make(157.5, 318.5, 60, 30));
    // Without hugging there is no upper bound on the width, so the wish at 999 for the root's
    // width now succeeds. Compression resistance stays at 1000 but is just a lower bound of 60,
    // which 375 satisfies.
    ASSERT_TRUE(toggle->setContentHuggingPriority(0, LayoutAxis::Horizontal).ok());
    tree.layout();
    EXPECT_NEAR(toggle->layoutRect().size.width, 375, 1e-6);
}

// Rebuilding the same screen with the final constants from nothing must give the same frames as
// the incremental path through constant changes.
TEST(LayoutConstraint, ChangingConstantsAndPrioritiesMatchesAFreshLayout) {
    Screen incremental;
    Constraints constraints = incremental.constraints();
    activate(constraints);
    incremental.tree.layout();
    // Taken after the first layout, so that the requests caused by setting up the screen are not
    // counted.
    int requestsBefore = incremental.tree.root->layoutRequests;
    ASSERT_TRUE(incremental.headerHeight->setConstant(100).ok());
    ASSERT_TRUE(constraints[0]->setConstant(40).ok());    // header leading inset
    ASSERT_TRUE(constraints[10]->setConstant(150).ok());  // button width
    // The button's width stops being required here, but nothing competes with it, so the value of
    // 150 still holds. This covers a change of priority on a constraint that is already active.
    ASSERT_TRUE(constraints[10]->setPriority(500).ok());
    EXPECT_EQ(incremental.tree.root->layoutRequests, requestsBefore + 1) << "one request until the next layout";
    incremental.tree.layout();

    Screen fresh;
    Constraints freshConstraints = fresh.constraints();
    // The same four changes as above, but made before activation, so this layout is solved once
    // with the final values and takes no incremental step.
    ASSERT_TRUE(fresh.headerHeight->setConstant(100).ok());
    ASSERT_TRUE(freshConstraints[0]->setConstant(40).ok());
    ASSERT_TRUE(freshConstraints[10]->setConstant(150).ok());
    ASSERT_TRUE(freshConstraints[10]->setPriority(500).ok());
    activate(freshConstraints);
    fresh.tree.layout();
    for (auto [a, b] : {std::pair{incremental.header, fresh.header},
                        {incremental.body, fresh.body},
                        {incremental.button, fresh.button},
                        {incremental.marker, fresh.marker}}) {
        // Compares item by item, with the fresh frame as the expected one.
        expectRect(a, b->layoutRect());
    }
    // A fixed number as well, because two paths could agree on the same wrong frame: 375 - 40 - 16
    // = 319 wide and 100 high.
    expectRect(incremental.header, Rect::make(40, 20, 319, 100));
}

TEST(LayoutConstraint, ConflictsAreRefusedAndTheLayoutStays) {
    Screen s;
    Constraints constraints = s.constraints();
    activate(constraints);
    s.tree.layout();
    Rect header = s.header->layoutRect();

    // The header's two required insets already fix its width at 343, so a required width of 10
    // cannot hold beside them.
    auto conflicting = s.header->widthAnchor().constraintEqualToConstant(10);
    pf::Status refused = conflicting->setActive(true);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().domain(), pf::UIErrorDomain);
    EXPECT_EQ(refused.error().code(), pf::UIErrorUnsatisfiableConstraints);
    EXPECT_FALSE(conflicting->isActive());
    // Constraints count for both of their items: the header has four of its own (leading,
    // trailing, top, height), and the body's left, right and top refer to it, which makes seven.
    // The refused width is not among them.
    EXPECT_TRUE(s.header->constraints().size() == 7u);

    // A body taller than the screen allows, through a constant, keeps the old constant.
    auto bodyMinimum = s.body->heightAnchor().constraintGreaterThanOrEqualToConstant(100);
    // The body is 575 high, so a minimum of 100 is met, while 900 cannot be. With the root cut to
    // a height of 150 the body would run from 72 to 130, only 58 high, and break this same
    // minimum.
    activate({bodyMinimum});
    EXPECT_FALSE(bodyMinimum->setConstant(900).ok());
    EXPECT_EQ(bodyMinimum->constant(), 100);
    // The same for the root's size, which pins everything else.
    EXPECT_FALSE(s.tree.root->setRect(Rect::make(0, 0, 375, 150)).ok());
    // After three refusals a new layout must still give the header's frame from before the first
    // of them.
    s.tree.layout();
    expectRect(s.header, header);

    // Malformed constraints are programming errors.
    EXPECT_THROW(
        LayoutConstraint::make(s.header, LayoutAttribute::Left, LayoutRelation::Equal, s.body, LayoutAttribute::Top),
        std::invalid_argument);
    // A position edge needs another item to be measured from; a bare constant, as the sizes above
    // use, is not accepted for Left.
    EXPECT_THROW(LayoutConstraint::make(s.header, LayoutAttribute::Left, LayoutRelation::Equal, nullptr,
                                        LayoutAttribute::NotAnAttribute, 1, 10),
                 std::invalid_argument);
    // A constraint priority of 0 is rejected by an exception, unlike a hugging priority of 0,
    // which another test here uses to switch hugging off.
    EXPECT_THROW((void)s.header->widthAnchor().constraintEqualToConstant(1)->setPriority(0), std::invalid_argument);
    TestLayoutTree other;
    // The two items live in separate trees and so share no ancestor in which the constraint could
    // be solved. This is reported by an exception, not by a refused status.
    EXPECT_THROW((void)s.header->leftAnchor().constraintEqualTo(other.root->leftAnchor())->setActive(true), std::logic_error);
}

// A refused constraint says so in the log, whether or not its caller looks at the status.
TEST(LayoutConstraint, RefusedConstraintsAreLogged) {
    std::vector<std::string> messages;
    // The sink captures a local vector by reference, so the previous sink has to be put back
    // before this test returns.
    auto previous = pf::setLogSink([&](pf::LogLevel, std::string_view m) { messages.emplace_back(m); });
    Screen s;
    activate(s.constraints());
    auto conflicting = s.header->widthAnchor().constraintEqualToConstant(10);
    (void)conflicting->setActive(true);
    auto bodyMinimum = s.body->heightAnchor().constraintGreaterThanOrEqualToConstant(100);
    activate({bodyMinimum});
    (void)bodyMinimum->setConstant(900);
    // Restored ahead of the ASSERT below, since a failing ASSERT returns at once and would leave a
    // sink that points to a dead vector.
    pf::setLogSink(previous);
    // One message for the refused activation and one for the refused constant, in that order. The
    // activations that succeed add none.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find(conflicting->description()), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find(bodyMinimum->description()), std::string::npos) << messages[1];
}

TEST(LayoutConstraint, ItemsHeldByTheirRectanglesMoveTheirDependents) {
    TestLayoutTree tree;
    // The flag true makes the panel's rectangle an input to the layout: it stays where it was put,
    // and constraints on other items can refer to its edges.
    TestLayoutItem* panel = tree.make("panel", tree.root, true, Rect::make(10, 100, 200, 300));
    TestLayoutItem* inner = tree.add("inner", panel);
    activate({inner->leftAnchor().constraintEqualTo(panel->leftAnchor(), 5),
              inner->rightAnchor().constraintEqualTo(panel->rightAnchor(), -5),
              inner->topAnchor().constraintEqualTo(panel->topAnchor(), 5),
              inner->heightAnchor().constraintEqualTo(panel->heightAnchor(), 0.5, 0)});
    tree.layout();
    // The inner width is 200 - 5 - 5 = 190 and the height 300 * 0.5 = 150. The panel's own origin
    // of (10, 100) does not show, because frames are relative to the parent.
    expectRect(inner, Rect::make(5, 5, 190, 150));
    ASSERT_TRUE(panel->setRect(Rect::make(50, 50, 100, 100)).ok());
    tree.layout();
    // The inner constraints were not touched; the panel's new size alone gives 100 - 10 = 90 and
    // 100 * 0.5 = 50.
    expectRect(inner, Rect::make(5, 5, 90, 50));
    EXPECT_EQ(panel->layoutRect(), Rect::make(50, 50, 100, 100));

    // Handing the panel to constraints: it keeps no pins and is laid out from here on.
    ASSERT_TRUE(panel->setTranslatesAutoresizingMaskIntoConstraints(false).ok());
    // Nothing holds the panel any more, so its position and size all have to be given here. A
    // leftover pin at the old width of 100 would clash with the required 300.
    activate({panel->leftAnchor().constraintEqualTo(tree.root->leftAnchor()),
              panel->topAnchor().constraintEqualTo(tree.root->topAnchor()),
              panel->widthAnchor().constraintEqualToConstant(300),
              panel->heightAnchor().constraintEqualToConstant(40)});
    tree.layout();
    expectRect(panel, Rect::make(0, 0, 300, 40));
    // The inner item follows a panel sized by constraints just as it followed one set by
    // rectangle: 300 - 10 = 290 and 40 * 0.5 = 20.
    expectRect(inner, Rect::make(5, 5, 290, 20));
}

TEST(LayoutConstraint, TreeChangesTakeConstraintsAlong) {
    TestLayoutTree tree;
    TestLayoutItem* card = tree.add("card");
    TestLayoutItem* title = tree.add("title", card);
    auto toRoot = {card->leftAnchor().constraintEqualTo(tree.root->leftAnchor(), 20),
                   card->topAnchor().constraintEqualTo(tree.root->topAnchor(), 30),
                   card->widthAnchor().constraintEqualToConstant(200),
                   card->heightAnchor().constraintEqualToConstant(100)};
    // Entries 0 and 1 tie the card to the root, entries 2 and 3 give its own size. The checks
    // below depend on this order.
    Constraints cardToRoot(toRoot);
    Constraints inside = {title->leftAnchor().constraintEqualTo(card->leftAnchor(), 8),
                          title->rightAnchor().constraintEqualTo(card->rightAnchor(), -8),
                          title->topAnchor().constraintEqualTo(card->topAnchor(), 8),
                          title->heightAnchor().constraintEqualToConstant(20)};
    activate(cardToRoot);
    activate(inside);
    tree.layout();
    expectRect(title, Rect::make(8, 8, 184, 20));

    // Leaving the tree drops the ties to the root (as inactive) and keeps the card's own.
    ASSERT_TRUE(card->removeFromParent().ok());
    // The root is no longer an ancestor of the card, so a constraint between the two cannot stay
    // active. Width and height name no second item and can.
    EXPECT_FALSE(cardToRoot[0]->isActive());
    EXPECT_TRUE(cardToRoot[2]->isActive()) << "the card's own width stays";
    EXPECT_TRUE(inside[0]->isActive());
    ASSERT_NE(card->layoutEngine(), nullptr);
    // The detached card is the top of its own tree and gets a separate engine, which carries the
    // constraints that remained.
    EXPECT_NE(card->layoutEngine(), tree.root->layoutEngine());

    // Into another container: the inner layout goes along and follows the new size.
    TestLayoutItem* other = tree.make("other", tree.root, true, Rect::make(0, 300, 375, 200));
    ASSERT_TRUE(other->addChild(card).ok());
    // The width constraint has stayed active through both moves, so changing its constant takes
    // effect in the new tree without activating it again.
    ASSERT_TRUE(cardToRoot[2]->setConstant(300).ok());
    // Only the position has to be given again, because the old ties to the root became inactive
    // when the card was removed.
    activate({card->leftAnchor().constraintEqualTo(other->leftAnchor()),
              card->topAnchor().constraintEqualTo(other->topAnchor())});
    tree.layout();
    expectRect(card, Rect::make(0, 0, 300, 100));
    // The title's insets came along unchanged: 300 - 8 - 8 = 284.
    expectRect(title, Rect::make(8, 8, 284, 20));

    // A destroyed item takes its constraints with it.
    tree.destroy(title);
    // The list here still owns the constraint object, so it outlives its item. It must then be
    // inactive and give null for the item, not a dangling pointer.
    EXPECT_FALSE(inside[0]->isActive());
    EXPECT_EQ(inside[0]->firstItem(), nullptr);
    // Width, height and the two ties to the new container. The title's three constraints on the
    // card went with the title.
    EXPECT_EQ(card->constraints().size(), 4u);
}

TEST(LayoutConstraint, ConstraintSetsSwapWithTheTraits) {
    using pf::TraitCollection;
    using pf::UserInterfaceSizeClass;
    const TraitCollection compact = TraitCollection::withVerticalSizeClass(UserInterfaceSizeClass::Compact);
    const TraitCollection regular = TraitCollection::withVerticalSizeClass(UserInterfaceSizeClass::Regular);
    const TraitCollection regularRegular =
        TraitCollection::combining(regular, TraitCollection::withHorizontalSizeClass(UserInterfaceSizeClass::Regular));

    // A top layer that rests at the bottom in regular traits and at the right in compact ones,
    // the same size as its pane either way; a pad gets a set of its own.
    auto build = [&](TestLayoutTree& tree, TestLayoutItem*& top, pf::LayoutConstraintSets& sets) {
        // Has to be the first item made in the tree: the rotation steps below reach the pane as
        // items_[1].
        TestLayoutItem* pane = tree.make("pane", tree.root, true, Rect::make(0, 467, 375, 200));
        top = tree.add("top", pane);
        // Called once per set, so each set gets size constraints of its own and shares no object
        // with the others.
        auto size = [&] {
            return Constraints{top->widthAnchor().constraintEqualTo(pane->widthAnchor()),
                               top->heightAnchor().constraintEqualTo(pane->heightAnchor())};
        };
        Constraints wide = size(), tall = size(), pad = size();
        wide.push_back(top->centerXAnchor().constraintEqualTo(pane->centerXAnchor()));
        wide.push_back(top->bottomAnchor().constraintEqualTo(pane->bottomAnchor()));
        tall.push_back(top->centerYAnchor().constraintEqualTo(pane->centerYAnchor()));
        tall.push_back(top->rightAnchor().constraintEqualTo(pane->rightAnchor()));
        pad.push_back(top->leftAnchor().constraintEqualTo(pane->leftAnchor(), 7));
        pad.push_back(top->topAnchor().constraintEqualTo(pane->topAnchor(), 9));
        // The order gives the indexes checked below: pad 0, tall 1, wide 2. Traits that are
        // regular in both directions contain the first and the last entry alike, and the first is
        // expected to be chosen.
        sets.add(regularRegular, pad);
        sets.add(compact, tall);
        sets.add(regular, wide);
    };

    TestLayoutTree tree;
    TestLayoutItem* top = nullptr;
    pf::LayoutConstraintSets sets;
    build(tree, top, sets);
    TraitCollection phonePortrait =
        TraitCollection::combining(regular, TraitCollection::withHorizontalSizeClass(UserInterfaceSizeClass::Compact));
    TraitCollection phoneLandscape =
        TraitCollection::combining(compact, TraitCollection::withHorizontalSizeClass(UserInterfaceSizeClass::Compact));
    EXPECT_EQ(sets.indexOfContainedTraits(phonePortrait), 2u);
    EXPECT_EQ(sets.indexOfContainedTraits(phoneLandscape), 1u);
    EXPECT_EQ(sets.indexOfContainedTraits(regularRegular), 0u);
    // Empty traits contain none of the registered ones, so there is no index at all.
    EXPECT_EQ(sets.indexOfContainedTraits(TraitCollection()), std::nullopt);

    // The value is true when a set matches the traits; traits without a match give false further
    // down, which is not an error.
    ASSERT_TRUE(sets.install(phonePortrait).value());
    tree.layout();
    expectRect(top, Rect::make(0, 0, 375, 200));
    // Rotation: the pane changes shape and the compact set takes over.
    ASSERT_TRUE(tree.items_[1]->setRect(Rect::make(467, 0, 200, 375)).ok());
    // The pane's rectangle is changed before the set is swapped. The old set is still valid for
    // the new shape, so neither step meets a clash.
    ASSERT_TRUE(sets.install(phoneLandscape).value());
    tree.layout();
    expectRect(top, Rect::make(0, 0, 200, 375));
    ASSERT_TRUE(sets.install(regularRegular).value());
    tree.layout();
    // The offsets 7 and 9 tell this set from the other two, which both put the layer at (0, 0) and
    // could not be told apart by the frame.
    expectRect(top, Rect::make(7, 9, 200, 375));
    // Two sizes and two positions. If the earlier set had stayed active, the count would be eight.
    EXPECT_EQ(top->constraints().size(), 4u) << "only the installed set is active";

    // The swap ends where installing into a fresh tree ends.
    ASSERT_TRUE(sets.install(phoneLandscape).value());
    tree.layout();
    TestLayoutTree freshTree;
    TestLayoutItem* freshTop = nullptr;
    pf::LayoutConstraintSets freshSets;
    build(freshTree, freshTop, freshSets);
    ASSERT_TRUE(freshTree.items_[1]->setRect(Rect::make(467, 0, 200, 375)).ok());
    ASSERT_TRUE(freshSets.install(phoneLandscape).value());
    freshTree.layout();
    expectRect(top, freshTop->layoutRect());

    // Without a matching set the active one is still taken out, which leaves the item with no
    // constraints.
    EXPECT_FALSE(sets.install(TraitCollection()).value());
    EXPECT_TRUE(top->constraints().empty());
    sets.clear();
    EXPECT_EQ(sets.count(), 0u);
}

// Random rows and columns of items with intrinsic sizes, gaps at mixed priorities and
// inequalities, solved by the engine and, from the same solver constraints, by kiwisolver.
struct RandomLayout {
    TestLayoutTree tree{{400, 800}};
    std::vector<TestLayoutItem*> items;
    Constraints constraints;

    // Builds the tree and also tries to activate each constraint, so the layout is ready to solve
    // when the constructor returns. The sequence of draws from rng decides everything; adding or
    // moving a draw changes all layouts after it.
    explicit RandomLayout(std::mt19937& rng, int count) {
        // The required level is among the choices, so about one in four of the optional
        // constraints becomes required as well, and that is where clashes can come from.
        static constexpr float priorities[] = {1000, 750, 500, 250};
        std::uniform_int_distribution<int> level(0, 3), coin(0, 1), gap(0, 40), size(10, 150);
        auto* root = tree.root;
        for (int i = 0; i < count; ++i) {
            // The first item goes under the root. Each later one goes there half the time and
            // otherwise under a random earlier item, which produces nested trees.
            TestLayoutItem* parent = items.empty() || coin(rng) ? root : items[rng() % items.size()];
            TestLayoutItem* v = tree.add("v" + std::to_string(i), parent);
            if (coin(rng)) v->intrinsic = {double(size(rng)), double(size(rng))};
            TestLayoutItem* previous = items.empty() ? nullptr : items.back();
            items.push_back(v);
            // A priority is drawn only for constraints that are not marked required. Each one is
            // stored even if it is refused later, so an index means the same constraint in two
            // layouts built from equal generators.
            auto add = [&](std::shared_ptr<LayoutConstraint> c, bool required = false) {
                if (!required) (void)c->setPriority(priorities[level(rng)]);
                constraints.push_back(c);
            };
            // Always placed inside the parent; the rest are wishes and bounds.
            add(v->leftAnchor().constraintGreaterThanOrEqualTo(parent->leftAnchor()), true);
            add(v->topAnchor().constraintGreaterThanOrEqualTo(parent->topAnchor()), true);
            add(v->rightAnchor().constraintLessThanOrEqualTo(parent->rightAnchor()), true);
            add(v->bottomAnchor().constraintLessThanOrEqualTo(parent->bottomAnchor()), true);
            add(v->widthAnchor().constraintGreaterThanOrEqualToConstant(0), true);
            add(v->heightAnchor().constraintGreaterThanOrEqualToConstant(0), true);
            add(v->leftAnchor().constraintEqualTo(parent->leftAnchor(), gap(rng)));
            add(v->topAnchor().constraintEqualTo(parent->topAnchor(), gap(rng)));
            // A gap or a shared height makes sense here between siblings only; the item made just
            // before may sit under another parent.
            if (previous && previous->parent() == parent) {
                add(v->leftAnchor().constraintGreaterThanOrEqualTo(previous->rightAnchor(), gap(rng)));
                // The multiplier is 0.5 * (1 + 0) = 0.5 or 0.5 * (1 + 1) = 1.
                add(v->heightAnchor().constraintEqualTo(previous->heightAnchor(), 0.5 * (1 + coin(rng)), 0));
            }
            if (!coin(rng)) add(v->widthAnchor().constraintEqualToConstant(size(rng)));
            add(v->heightAnchor().constraintLessThanOrEqualToConstant(size(rng)));
        }
        // Random required constraints may clash; those are refused and stay inactive.
        for (const auto& c : constraints) {
            // Activated one at a time, so each outcome can be checked by itself. The list order
            // decides which of two clashing constraints survives: the one activated later is
            // refused.
            pf::Status s = c->setActive(true);
            EXPECT_EQ(s.ok(), c->isActive());
            if (!s) {
                EXPECT_EQ(s.error().code(), pf::UIErrorUnsatisfiableConstraints);
            }
        }
    }

    // Takes the constraints from the engine itself, so the reference solver gets exactly what was
    // solved here. The variables are listed once each in order of first appearance, and value
    // lists are matched to them by position.
    qvtest::OracleProblem problem() {
        qvtest::OracleProblem p;
        p.constraints = tree.root->layoutEngine()->solverConstraints();
        for (const pf::LinearConstraint& c : p.constraints)
            for (const pf::LinearTerm& t : c.expression().terms())
                if (std::find(p.variables.begin(), p.variables.end(), t.variable) == p.variables.end())
                    p.variables.push_back(t.variable);
        return p;
    }
};

// Reads the values as they stand at the time of the call, so the layout has to be solved first.
std::vector<double> currentValues(const qvtest::OracleProblem& p) {
    std::vector<double> out;
    for (const pf::SolverVariable& v : p.variables) out.push_back(v.value());
    return out;
}

// Compares how far the constraints are missed at each priority, not the positions, because a
// layout with loose items can have several equally good solutions. The tolerance grows with the
// error: a total of 200 may differ by about 0.0002.
void expectSameLayoutErrors(const qvtest::OracleProblem& p, const std::vector<double>& ours,
                      const std::vector<double>& reference, const std::string& what) {
    auto a = qvtest::errorsByPriority(p, ours);
    auto b = qvtest::errorsByPriority(p, reference);
    for (const auto& [priority, error] : b)
        EXPECT_NEAR(a[priority], error, 1e-6 * (1 + error)) << what << " at priority " << priority;
    // Checked against zero and not against the reference, since required constraints may not be
    // missed at all.
    EXPECT_NEAR(a[1000], 0, 1e-6) << what << ": required constraints hold";
}

TEST(LayoutConstraint, IncrementalEditsOfRandomLayoutsMatchAFreshLayout) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        // Copied before the first layout draws from rng, so both layouts are built from the same
        // random sequence and have the same constraint at each index.
        std::mt19937 copy = rng;
        RandomLayout edited(rng, 12);
        RandomLayout fresh(copy, 12);
        // Same constants changed before (fresh) and after (edited) activation; the fresh layout is
        // rebuilt from scratch by deactivating and reactivating everything.
        std::uniform_int_distribution<int> delta(-30, 30);
        for (std::size_t i = 0; i < edited.constraints.size(); i += 3) {
            double c = edited.constraints[i]->constant() + delta(rng);
            // A refused constant leaves the old one in place, so the fresh layout must not receive
            // it either.
            if (!edited.constraints[i]->setConstant(c).ok()) continue;
            // Both layouts hold the same active constraints at this point, so a constant accepted
            // by one has to be accepted by the other.
            ASSERT_TRUE(fresh.constraints[i]->setConstant(c).ok());
        }
        LayoutConstraint::deactivate(fresh.constraints);
        for (std::size_t i = 0; i < fresh.constraints.size(); ++i)
            if (edited.constraints[i]->isActive()) {
                // Constraints refused in the edited layout are left out. The remaining ones are
                // known to hold together, so none of them may be refused, whatever the state they
                // are added to.
                ASSERT_TRUE(fresh.constraints[i]->setActive(true).ok());
            }
        // The returned rectangles are not needed; the calls come before the variable values are
        // read below.
        edited.tree.root->layoutEngine()->solvedRect(*edited.tree.root);
        fresh.tree.root->layoutEngine()->solvedRect(*fresh.tree.root);
        qvtest::OracleProblem p = edited.problem();
        qvtest::OracleProblem q = fresh.problem();
        // Both problems are the same constraints over their own variables, in the same order of
        // items; compare their error totals.
        auto a = qvtest::errorsByPriority(p, currentValues(p));
        auto b = qvtest::errorsByPriority(q, currentValues(q));
        for (const auto& [priority, error] : b)
            EXPECT_NEAR(a[priority], error, 1e-6 * (1 + error)) << "round " << round << " at " << priority;
    }
}

TEST(LayoutConstraint, AgreesWithKiwisolver) {
    std::optional<std::string> python = qvtest::kiwiPython();
    if (!python) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 with kiwisolver is not installed");
    // Declared at test scope because the reference run at the end of the test works in this
    // folder.
    qvtest::TemporaryDirectory folder("layout-oracle");

    std::mt19937 rng(2024);
    // Held by pointer so that growth of the vector does not move a layout. They all stay alive
    // until the comparison at the end.
    std::vector<std::unique_ptr<RandomLayout>> layouts;
    std::vector<qvtest::OracleProblem> problems;
    std::vector<std::vector<double>> ours;
    for (int i = 0; i < 25; ++i) {
        // Sizes run from 5 to 14 items; layout 13, for example, has 5 + 3 = 8.
        layouts.push_back(std::make_unique<RandomLayout>(rng, 5 + i % 10));
        layouts.back()->tree.layout();
        // Every other layout is compared after incremental changes of its constants.
        if (i % 2) {
            // Every fourth constant is shifted by -20 to 20, as the remainder runs from 0 to 40. A
            // refused change is ignored, because the layout then keeps its old constant and
            // remains a valid problem.
            for (std::size_t k = 0; k < layouts.back()->constraints.size(); k += 4) {
                auto& c = layouts.back()->constraints[k];
                (void)c->setConstant(c->constant() + static_cast<double>(rng() % 41) - 20);
            }
            layouts.back()->tree.layout();
        }
        problems.push_back(layouts.back()->problem());
        ours.push_back(currentValues(problems.back()));
    }
    // The screen, which has one answer, compared frame by frame.
    Screen screen;
    activate(screen.constraints());
    screen.tree.layout();
    // Filled by hand and not in order of first appearance, so that the values are left, top, width
    // and height for each of the five items, 20 in all.
    problems.push_back(qvtest::OracleProblem{});
    problems.back().constraints = screen.tree.root->layoutEngine()->solverConstraints();
    for (TestLayoutItem* item : {screen.tree.root, screen.header, screen.body, screen.button, screen.marker}) {
        for (const pf::SolverVariable* v :
             {&item->leftVariable(), &item->topVariable(), &item->widthVariable(), &item->heightVariable()})
            problems.back().variables.push_back(*v);
    }
    ours.push_back(currentValues(problems.back()));

    // All problems go to the reference in one run, and the answers come back in the same order as
    // the problems.
    auto reference = qvtest::solveWithKiwi(*python, folder.path().string(), problems);
    // With the tool found, a failed run counts as a test failure, not as a reason to skip.
    ASSERT_TRUE(reference.has_value()) << "kiwisolver run failed";
    for (std::size_t i = 0; i < problems.size(); ++i)
        expectSameLayoutErrors(problems[i], ours[i], (*reference)[i], "layout " + std::to_string(i));
    // Only the screen, added last, is compared value by value; its constraints leave no freedom,
    // so both solvers must arrive at the same numbers.
    for (std::size_t k = 0; k < ours.back().size(); ++k)
        EXPECT_NEAR(ours.back()[k], reference->back()[k], 1e-6) << problems.back().variables[k].name();
}

}  // namespace layout_constraint
}  // namespace
