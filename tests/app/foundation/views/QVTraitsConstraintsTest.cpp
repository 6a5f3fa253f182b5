/*
 * Checks how constraint sets tied to trait collections are registered on a view, and which of them
 * is active as the window's traits change. The tests build a window, a parent and a child,
 * register sets on the child through blocks, and then give the window another screen to change its
 * traits. The parent's class matters: a QVView or QVToolbar swaps the child's sets by itself,
 * while a plain view does not count as an installing parent. Further tests cover refused
 * arguments, composed trait collections and the defaults of the view controller.
 */
#include "app/foundation/views/QVTraitsConstraints.h"

#include <gtest/gtest.h>

#include "MVKit/MVException.h"
#include "app/foundation/views/QVView.h"
#include "app/foundation/views/QVViewController.h"
#include "app/toolbars/bars/QVToolbar.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/views/Window.h"
#include "tests/support/CapturingLogTarget.h"

namespace {

// The horizontal class defaults to compact, so a test that passes one argument varies the vertical
// class alone.
std::shared_ptr<pf::Screen> screenWithVerticalClass(
    pf::UserInterfaceSizeClass verticalClass,
    pf::UserInterfaceSizeClass horizontalClass = pf::UserInterfaceSizeClass::Compact) {
    pf::DeviceProfile profile;
    profile.verticalSizeClass = verticalClass;
    profile.horizontalSizeClass = horizontalClass;
    return pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile));
}

// A block that pins the view's size to one width and height, top left in its superview.
QVConstraintsBlock sized(double width, double height) {
    // The size is captured by value, so the block may run after this function has returned. The
    // view must already have a superview when it runs, since the leading and top anchors are tied
    // to it.
    return [width, height](QVConstraintMaker& make) {
        pf::View& v = make.view();
        make.add(v.widthAnchor().constraintEqualToConstant(width));
        make.add(v.heightAnchor().constraintEqualToConstant(height));
        make.add(v.leadingAnchor().constraintEqualTo(v.superview()->leadingAnchor()));
        make.add(v.topAnchor().constraintEqualTo(v.superview()->topAnchor()));
    };
}

// The list elements are pointers, so this looks for the same constraint objects, not for equal
// ones. An empty part is contained in any list.
bool contains(const QVConstraintList& list, const QVConstraintList& part) {
    for (const auto& c : part)
        if (std::find(list.begin(), list.end(), c) == list.end()) return false;
    return true;
}

struct Tree {
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<pf::View> parent;
    std::shared_ptr<pf::View> child;
};

template <class Parent>
Tree makeTree(pf::UserInterfaceSizeClass verticalClass) {
    Tree t;
    // The screen is set before any view is added, so the child's traits are settled by the time a
    // test makes constraints for it.
    t.window = pf::Window::make(screenWithVerticalClass(verticalClass));
    t.parent = Parent::make(pf::Rect::make(0, 0, 320, 300));
    t.window->addSubview(t.parent);
    t.child = pf::View::make();
    t.parent->addSubview(t.child);
    return t;
}

// The two-set form in a QVView and in a QVToolbar: the set of the current traits is installed,
// and a change of the window's traits swaps it for the other set, laid out for real.
template <class Parent>
void checkSwap() {
    Tree t = makeTree<Parent>(pf::UserInterfaceSizeClass::Compact);
    // The first block is for the regular vertical class and the second for the compact one. In
    // this compact window the child therefore gets 200 by 30, not 100 by 50.
    auto installed = qv_makeDefaultConstraints(*t.child, sized(100, 50), sized(200, 30));
    ASSERT_TRUE(installed);
    // The registered order is not the argument order: the compact set comes first. The lists are
    // copied here so that they can still be compared after the swap.
    const QVConstraintList compact = qv_constraintsForTraits(*t.child)[0];
    const QVConstraintList regular = qv_constraintsForTraits(*t.child)[1];
    EXPECT_EQ(*installed, compact);
    t.window->layoutIfNeeded();
    EXPECT_EQ(t.child->frame().size, (pf::Size{200, 30}));

    // Changing the screen is the whole trigger; no install function is called. The active flags
    // are checked before the next layout, so the swap has to happen with the trait change itself.
    t.window->setScreen(screenWithVerticalClass(pf::UserInterfaceSizeClass::Regular));
    ASSERT_TRUE(qv_constraints(*t.child));
    EXPECT_EQ(*qv_constraints(*t.child), regular);
    for (const auto& c : compact) EXPECT_FALSE(c->isActive());
    for (const auto& c : regular) EXPECT_TRUE(c->isActive());
    t.window->layoutIfNeeded();
    EXPECT_EQ(t.child->frame().size, (pf::Size{100, 50}));

    // Going back shows that a set which was deactivated once can be installed again.
    t.window->setScreen(screenWithVerticalClass(pf::UserInterfaceSizeClass::Compact));
    t.window->layoutIfNeeded();
    EXPECT_EQ(t.child->frame().size, (pf::Size{200, 30}));
}

TEST(QVTraitsConstraintsTest, QVViewSwapsSetsOnTraitChange) {
    checkSwap<QVView>();
}

TEST(QVTraitsConstraintsTest, QVToolbarSwapsSetsOnTraitChange) {
    checkSwap<QVToolbar>();
}

TEST(QVTraitsConstraintsTest, RegularRegularSetWinsOverTheDefault) {
    Tree t = makeTree<QVView>(pf::UserInterfaceSizeClass::Regular);
    t.window->setScreen(
        screenWithVerticalClass(pf::UserInterfaceSizeClass::Regular, pf::UserInterfaceSizeClass::Regular));
    // This window fits both the vertical regular set and the set for both classes regular. The
    // latter is registered at index 0, ahead of the other, and the size of 300 by 70 shows that it
    // came from the third block.
    auto installed = qv_makeDefaultConstraints(*t.child, sized(100, 50), sized(200, 30), sized(300, 70));
    ASSERT_TRUE(installed);
    EXPECT_EQ(*installed, qv_constraintsForTraits(*t.child)[0]);
    t.window->layoutIfNeeded();
    EXPECT_EQ(t.child->frame().size, (pf::Size{300, 70}));
    EXPECT_EQ(qv_traits(*t.child).size(), 3u);
}

TEST(QVTraitsConstraintsTest, SameTraitsTwiceShareOneEntry) {
    Tree t = makeTree<QVView>(pf::UserInterfaceSizeClass::Regular);
    auto first = qv_makeConstraints(*t.child, sized(10, 10), qv_verticalRegularTraits());
    // The same traits a second time extend the existing entry instead of adding or replacing one:
    // each block adds four constraints, so the single entry ends up with both fours.
    auto second = qv_makeConstraints(*t.child, sized(20, 20), qv_verticalRegularTraits());
    ASSERT_EQ(qv_traits(*t.child).size(), 1u);
    EXPECT_EQ(qv_constraintsForTraits(*t.child)[0].size(), first.size() + second.size());
    EXPECT_TRUE(contains(qv_constraintsForTraits(*t.child)[0], second));
    EXPECT_FALSE(qv_constraints(*t.child));  // nothing installed yet
}

TEST(QVTraitsConstraintsTest, InstallingForUnmatchedTraitsKeepsWhatIsInstalled) {
    Tree t = makeTree<QVView>(pf::UserInterfaceSizeClass::Regular);
    auto installed = qv_makeDefaultConstraints(*t.child, sized(100, 50), sized(200, 30));
    ASSERT_TRUE(installed);
    // An empty trait collection matches neither registered set. The call reports that by an empty
    // result and leaves the active constraints alone, so the view does not lose its layout.
    EXPECT_FALSE(qv_installConstraintsForTraitCollection(*t.child, pf::TraitCollection{}));
    EXPECT_TRUE(contains(*qv_constraints(*t.child), *installed));
    for (const auto& c : *installed) EXPECT_TRUE(c->isActive());

    // Uninstalling also forgets the registered sets, which is why the install below finds nothing
    // even for traits that matched before.
    qv_uninstallAllConstraints(*t.child);
    for (const auto& c : *installed) EXPECT_FALSE(c->isActive());
    EXPECT_FALSE(qv_installConstraintsForTraitCollection(*t.child, qv_verticalRegularTraits()));
    EXPECT_TRUE(qv_traits(*t.child).empty());
}

TEST(QVTraitsConstraintsTest, UnmatchedSetIsLoggedOnlyWithoutAnInstallingParent) {
    auto& log = CapturingLogTarget::shared();
    const pf::TraitCollection padOnly = qv_traitCollectionForRegularHorizontalPad();

    Tree plain = makeTree<pf::View>(pf::UserInterfaceSizeClass::Regular);
    EXPECT_FALSE(qv_makeAndInstallConstraintsFromBlocks(*plain.child, {sized(1, 1)}, {padOnly}));
    int logged = 0;
    // Each comparison adds 0 or 1, so the sum is the number of matching lines and a message logged
    // twice would fail.
    for (const auto& line : log.lines())
        logged += line.find("Making constraints that will never be installed for view: ") != std::string::npos;
    EXPECT_EQ(logged, 1);

    // The log is shared, so the message from the plain parent has to go before the absence of one
    // can be checked.
    log.clear();
    Tree installing = makeTree<QVView>(pf::UserInterfaceSizeClass::Regular);
    EXPECT_FALSE(qv_makeAndInstallConstraintsFromBlocks(*installing.child, {sized(1, 1)}, {padOnly}));
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("never be installed"), std::string::npos);
}

TEST(QVTraitsConstraintsTest, ArgumentsAreChecked) {
    Tree t = makeTree<QVView>(pf::UserInterfaceSizeClass::Regular);
    EXPECT_THROW(qv_makeDefaultConstraints(*t.child, nullptr, sized(1, 1)), MVInvalidArgumentException);
    EXPECT_THROW(qv_makeDefaultConstraints(*t.child, sized(1, 1), nullptr), MVInvalidArgumentException);
    // Leaving the third block out is allowed, as the two-set calls show, but passing a null one is
    // refused.
    EXPECT_THROW(qv_makeDefaultConstraints(*t.child, sized(1, 1), sized(1, 1), nullptr), MVInvalidArgumentException);
    EXPECT_THROW(qv_makeAndInstallConstraintsFromBlocks(*t.child, {sized(1, 1)}, {}), MVInvalidArgumentException);
    EXPECT_THROW(qv_makeConstraints(*t.child, nullptr, {}), MVInvalidArgumentException);
    // The refused calls leave no entry behind, so a caller that catches the exception still has a
    // view without half-registered sets.
    EXPECT_TRUE(qv_traits(*t.child).empty());
}

TEST(QVTraitsConstraintsTest, ComposedTraitsCheckTheDisplayScale) {
    using SC = pf::UserInterfaceSizeClass;
    // A scale of 0.5 or -1 is refused, while 2 is taken over unchanged.
    EXPECT_THROW(qv_traitCollectionWithIdiom(std::nullopt, SC::Compact, SC::Compact, 0.5), MVInvalidArgumentException);
    EXPECT_THROW(qv_traitCollectionWithIdiom(std::nullopt, SC::Compact, SC::Compact, -1), MVInvalidArgumentException);
    EXPECT_EQ(qv_traitCollectionWithIdiom(std::nullopt, SC::Compact, SC::Regular, 2).displayScale, 2);
    auto pad = qv_traitCollectionForCompactHorizontalPad();
    EXPECT_EQ(pad.idiom, pf::UserInterfaceIdiom::Pad);
    EXPECT_EQ(pad.horizontalSizeClass, SC::Compact);
    EXPECT_EQ(pad.verticalSizeClass, SC::Unspecified);
}

TEST(QVTraitsConstraintsTest, ControllersGetAQVViewAndEveryOrientation) {
    auto controller = std::make_shared<QVViewController>();
    // The cast gives null unless the view really is a QVView or derives from it.
    EXPECT_NE(dynamic_cast<QVView*>(controller->view().get()), nullptr);
    EXPECT_EQ(controller->supportedInterfaceOrientations(), 30u);
}

}  // namespace
