// The features pane and its list under synthetic touches, on the manual clock.
#include "app/shell/pane/QVMainMenuView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/shell/pane/QVMainMenuCell.h"
#include "app/shell/pane/QVMainMenuDataSource.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "app/toolbars/panes/QVPaneBehavior.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/animation/DynamicAnimator.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace main_menu_view_tests {

using pf::Point;

// Turns bus events into strings kept in arrival order. Tests compare the whole log with an exact
// list, so an extra, missing or reordered event fails them.
class MenuEvents : public pf::Object {
    PF_CLASS(MenuEvents, pf::Object)
public:
    std::vector<std::string> log;
    void onButton(const std::shared_ptr<QVButtonPressedEvent>& e) {
        log.push_back("button " + e->keyPath() + " " + std::to_string(e->action()));
    }
    void onVisibility(const std::shared_ptr<QVVisibilityChangedEvent>& e) {
        // Visibility events about other items are dropped, so the log speaks of the main menu
        // alone.
        if (e->item() != QVVisibilityChangedEvent::MainMenu) return;
        // The key is optional: a shown event without one is logged as "shown " with nothing after
        // it. A hidden event's key is left out of the log.
        log.push_back(e->state() == QVVisibilityChangedEvent::Shown ? "shown " + e->key().value_or("") : "hidden");
    }
};

// Keeps each pressed feature in order, repeats included, so a test can tell both that a press
// arrived and that it arrived once.
class PressLog : public QVMainMenuViewDelegate {
public:
    void mainMenu(QVMainMenuView&, QVFeatureType featurePressed) override { pressed.push_back(featurePressed); }
    std::vector<QVFeatureType> pressed;
};

// The catalogue's sections: Canvas 0 (4 rows), Image 1 (3), Filters 2 (6), Tools 3 (3), Artistic 4 (2), …
constexpr long kImage = 1, kFilters = 2, kArtistic = 4;

// A 220-point pane at the right edge of a phone window, under the top bar; only clarity and duo
// have screens.
class QVMainMenuViewTest : public qvtest::UITest {
protected:
    // Observers are registered by event class rather than by pane, so a test may call makePane
    // again and the new pane's events still reach the same log. The pane is built last because
    // makePane needs the window and the log.
    void SetUp() override {
        window->makeKeyAndVisible();
        events = std::make_shared<MenuEvents>();
        auto bus = QVEventBus::instance();
        bus->observeClass(&QVButtonPressedEvent::staticClass(), events, "onButton:", &MenuEvents::onButton);
        bus->observeClass(&QVVisibilityChangedEvent::staticClass(), events, "onVisibility:", &MenuEvents::onVisibility);
        // The pane spans x 155 to 375 and y 44 to 544 in the window; the finger positions in the
        // portrait tests are chosen to fall inside that area.
        makePane(pf::Rect::make(375 - 220, 44, 220, 500));
    }
    void TearDown() override {
        // The bus is reached through a shared instance rather than owned by the fixture, so the
        // observer added in SetUp has to be taken off before the next test registers its own.
        QVEventBus::instance()->removeObserverForClass(events.get(), nullptr);
        // Set by useCompactTraits; a test that kept the default screen has nothing to put back.
        if (compact)
            window->setScreen(
                pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>(pf::DeviceProfile::phoneDefault())));
        qvtest::UITest::TearDown();
    }
    // Builds a fresh pane and replaces the one before it, so two panes are not left in the window
    // competing for touches. The recorded presses are kept; the event log is emptied.
    void makePane(const pf::Rect& frame) {
        if (pane) pane->removeFromSuperview();
        pane = QVMainMenuView::make(frame);
        // Availability is set before the pane enters the window and is laid out, so cells created
        // by that layout already have the right enabled state. Clarity and Duo answer true; every
        // other feature's row is disabled.
        pane->containerView()->dataSource()->setScreenAvailability([](QVFeatureType type) {
            return type == QVFeatureType(QVFeatureTypeClarity) || type == QVFeatureType(QVFeatureTypeDuo);
        });
        pane->setDelegate(presses);
        window->addSubview(pane);
        window->layoutIfNeeded();
        runLoop();
        // Cleared after the run loop has turned, so events posted while the pane was being set up
        // cannot appear in a test's expected log.
        events->log.clear();
    }
    // Swaps in a 667 by 375 screen with a compact height. A test calls makePane after it, so that
    // the pane under test is built with these traits and with a frame that fits the lower window.
    void useCompactTraits() {
        pf::DeviceProfile landscape;
        landscape.screenSize = {667, 375};
        landscape.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
        window->setScreen(pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>(landscape)));
        // Tells TearDown to put the phone default profile back.
        compact = true;
        window->layoutIfNeeded();
    }
    std::shared_ptr<QVMainMenuTableView> table() const { return pane->containerView()->tableView(); }
    // Touches are given in window coordinates while the table's rects are in its own, scrolled
    // content. The result holds for the layout and scroll offset at the time of the call, so take
    // it again after either changes.
    Point centerInWindow(const pf::Rect& rect) const {
        const pf::Rect r = table()->convertRectToView(rect, nullptr);
        return {r.midX(), r.midY()};
    }
    Point headerCenter(long section) const { return centerInWindow(table()->rectForHeaderInSection(section)); }
    Point rowCenter(long section, long row) const {
        return centerInWindow(table()->rectForRowAtIndexPath({section, row}));
    }
    // The run loop delivers the tap, one second on the manual clock outlasts the open or close
    // animation, and the layout brings header and row rects up to date for the next centre lookup.
    // Not for tests that need to look during an animation.
    void tapAndSettle(Point p) {
        touches.tap(p);
        runLoop();
        advance(1);
        window->layoutIfNeeded();
    }
    double containerX() const { return pane->containerView()->center().x; }
    // Drags the finger along window x positions at the pane's middle height, one frame apart;
    // with `holdBeforeRelease` the finger rests long enough for its speed to fall to zero.
    void drag(const std::vector<double>& xs, bool holdBeforeRelease) {
        // Lies inside the pane in both placements: y 44 to 544 in portrait and 0 to 375 in compact
        // height.
        const double y = 300;
        touches.touchDown(1, {xs.front(), y});
        // The first position was used for the touch down, so moves start at index 1. The list must
        // hold at least one position.
        for (std::size_t i = 1; i < xs.size(); ++i) {
            advance(1.0 / 60);
            touches.touchMove(1, {xs[i], y});
        }
        if (holdBeforeRelease)
            for (int i = 0; i < 20; ++i) {
                // Twenty frames without movement make a third of a second of rest, after which the
                // release is judged by position instead of by a fling.
                touches.endInputFrame();
                advance(1.0 / 60);
            }
        else
            advance(1.0 / 60);
        // Nothing is settled after the release, so a caller can still inspect the chosen state and
        // the running behaviour before calling settle.
        touches.touchUp(1);
        runLoop();
    }
    void settle() {
        // Four seconds, far longer than the 0.2 second moves made by code, because a released pane
        // is brought to rest by physics with no fixed duration.
        advance(4);
        window->layoutIfNeeded();
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<QVMainMenuView> pane;
    std::shared_ptr<MenuEvents> events;
    std::shared_ptr<PressLog> presses = std::make_shared<PressLog>();
    // Must stay declared after the window: members are initialised in declaration order, and the
    // synthesizer is built from that pointer.
    pf::TouchSynthesizer touches{window};
    bool compact = false;
};

TEST_F(QVMainMenuViewTest, TheListStartsWithEveryCategoryClosedBetweenThePaddingBands) {
    const auto screen = pf::Screen::mainScreen();
    // Expected sizes come from the same screen metrics as the layout, so the test checks the
    // arrangement and not particular point values.
    const double padding = qv_mainMenuPadding(*screen);
    const double rowHeight = qv_mainMenuCellHeight(*screen);
    ASSERT_EQ(table()->numberOfSections(), 8);
    EXPECT_EQ(table()->openedSection(), QVMainMenuTableView::kNotFound);
    for (long s = 0; s < 8; ++s) {
        EXPECT_EQ(table()->numberOfRowsInSection(s), 0) << s;
        // With no rows between them, headers stack without gaps: header 3 starts at three row
        // heights.
        EXPECT_EQ(table()->rectForHeaderInSection(s), pf::Rect::make(0, s * rowHeight, 220, rowHeight)) << s;
    }
    EXPECT_EQ(table()->contentInset().top, padding);
    EXPECT_EQ(table()->contentInset().bottom, padding);
    EXPECT_EQ(table()->contentOffset().y, -padding) << "the first header sits under the top band";
    EXPECT_EQ(table()->separatorStyle(), pf::TableViewSeparatorStyle::None);
    EXPECT_FALSE(table()->showsVerticalScrollIndicator());
}

TEST_F(QVMainMenuViewTest, HeaderTapsOpenOneCategoryAtATimeAndPostTheirToggles) {
    tapAndSettle(headerCenter(kFilters));
    EXPECT_EQ(table()->openedSection(), kFilters);
    EXPECT_EQ(table()->numberOfRowsInSection(kFilters), 6);
    EXPECT_EQ(events->log, std::vector<std::string>{"button Menu.QVCategoryFilters 2"});

    // Opening Image closes Filters in the same update.
    tapAndSettle(headerCenter(kImage));
    EXPECT_EQ(table()->openedSection(), kImage);
    EXPECT_EQ(table()->numberOfRowsInSection(kImage), 3);
    EXPECT_EQ(table()->numberOfRowsInSection(kFilters), 0);

    // Tapping the open category closes it and posts the same kind of event.
    tapAndSettle(headerCenter(kImage));
    EXPECT_EQ(table()->openedSection(), QVMainMenuTableView::kNotFound);
    EXPECT_EQ(table()->numberOfRowsInSection(kImage), 0);
    // The log was not cleared between taps, so it holds all three toggles. Opening Image adds one
    // entry, for Image; the Filters section it closes posts none of its own.
    EXPECT_EQ(events->log, (std::vector<std::string>{"button Menu.QVCategoryFilters 2", "button Menu.QVCategoryImage 2",
                                                     "button Menu.QVCategoryImage 2"}));
}

TEST_F(QVMainMenuViewTest, WhileOneHeaderAnimatesOthersAreRefusedButTheSameOneTogglesBack) {
    // Toggled from code and with the clock left standing, so the animation is still in progress
    // for the taps that follow.
    EXPECT_TRUE(table()->toggleSection(kFilters, true));
    EXPECT_EQ(table()->sectionBeingToggled(), kFilters);
    // Drops anything the direct call posted, leaving the log to the two taps.
    events->log.clear();
    // A bare tap and a run loop turn, not tapAndSettle: its one second advance would finish the
    // animation and the refusal could not be seen.
    touches.tap(headerCenter(kImage));
    runLoop();
    EXPECT_EQ(table()->openedSection(), kFilters) << "another header is refused during the animation";
    EXPECT_TRUE(events->log.empty()) << "a refused toggle posts nothing";
    touches.tap(headerCenter(kFilters));
    runLoop();
    EXPECT_EQ(table()->openedSection(), QVMainMenuTableView::kNotFound) << "the same header toggles back";
    EXPECT_EQ(events->log, std::vector<std::string>{"button Menu.QVCategoryFilters 2"});
    advance(1);
    // The opened section changes as soon as the toggle is accepted, but the section being toggled
    // is released when the animation ends, hence the advance before this check.
    EXPECT_EQ(table()->sectionBeingToggled(), QVMainMenuTableView::kNotFound);
    EXPECT_EQ(table()->numberOfRowsInSection(kFilters), 0);

    // Without animation nothing stays in progress; out of range is an argument failure.
    EXPECT_TRUE(table()->toggleSection(kImage, false));
    EXPECT_EQ(table()->sectionBeingToggled(), QVMainMenuTableView::kNotFound);
    EXPECT_EQ(table()->numberOfRowsInSection(kImage), 3);
    // There are eight sections, so 8 is the first index past the end and -1 the last one before
    // the start.
    EXPECT_THROW(static_cast<void>(table()->toggleSection(8, false)), MVInvalidArgumentException);
    EXPECT_THROW(static_cast<void>(table()->toggleSection(-1, false)), MVInvalidArgumentException);
}

TEST_F(QVMainMenuViewTest, EnabledRowsReachThePaneDelegateAndDisabledRowsDoNothing) {
    tapAndSettle(headerCenter(kImage));  // Adjust, Clarity, Target
    // Fetched after the category is open, since a closed section has no rows and so no cells. The
    // assertion below stops the test before a null cell is dereferenced.
    auto adjust = std::dynamic_pointer_cast<QVMainMenuCell>(table()->cellForRowAtIndexPath({kImage, 0}));
    auto clarity = std::dynamic_pointer_cast<QVMainMenuCell>(table()->cellForRowAtIndexPath({kImage, 1}));
    ASSERT_TRUE(adjust && clarity);
    EXPECT_TRUE(adjust->disabled());
    EXPECT_EQ(adjust->cellView()->iconView()->alpha(), QVMainMenuCellView::kDisabledAlpha);
    EXPECT_FALSE(clarity->disabled());

    tapAndSettle(rowCenter(kImage, 0));
    EXPECT_TRUE(presses->pressed.empty()) << "a feature without a screen refuses the tap";
    // A refused tap leaves no selection behind, so the disabled row does not stay highlighted as
    // selected.
    EXPECT_TRUE(table()->indexPathsForSelectedRows().empty());
    tapAndSettle(rowCenter(kImage, 1));
    ASSERT_EQ(presses->pressed.size(), 1u);
    EXPECT_EQ(presses->pressed[0], QVFeatureType(QVFeatureTypeClarity));
    EXPECT_TRUE(table()->indexPathsForSelectedRows().empty()) << "the pressed row is deselected again";

    tapAndSettle(headerCenter(kFilters));  // BW, Analog, Duo, …
    tapAndSettle(rowCenter(kFilters, 2));
    // The count of two also shows that the earlier tap on the disabled Adjust row was not
    // delivered late.
    ASSERT_EQ(presses->pressed.size(), 2u);
    EXPECT_EQ(presses->pressed[1], QVFeatureType(QVFeatureTypeDuo));
}

TEST_F(QVMainMenuViewTest, ACategoryWhoseRowsRunPastTheBottomScrollsToShowItsLastRow) {
    // A pane too short for every category at a finger's size (the cells shrink no further).
    makePane(pf::Rect::make(375 - 220, 44, 220, 300));
    // Artistic's header shows, but its two rows would end below the pane's bottom.
    const double before = table()->contentOffset().y;
    tapAndSettle(headerCenter(kArtistic));
    EXPECT_EQ(table()->numberOfRowsInSection(kArtistic), 2);
    const pf::Rect lastRow = table()->rectForRowAtIndexPath({kArtistic, 1});
    EXPECT_GT(table()->contentOffset().y, before);
    // Both values are in the table's content coordinates: the bounds' lower edge is the scroll
    // offset plus the visible height, so equality means that the row ends exactly at the visible
    // bottom.
    EXPECT_NEAR(lastRow.maxY(), table()->bounds().maxY(), 0.5) << "the last row ends at the bottom";
    // The rows are reachable by touch where they now show.
    tapAndSettle(rowCenter(kArtistic, 1));
    EXPECT_TRUE(presses->pressed.empty()) << "sketch has no screen";
    // Had the tap landed on a header, the open section would have changed; an unchanged one
    // supports that the touch reached the row and was refused there.
    EXPECT_EQ(table()->openedSection(), kArtistic);
    // A category that fits where it is does not scroll.
    const double scrolled = table()->contentOffset().y;
    tapAndSettle(headerCenter(kImage));
    EXPECT_EQ(table()->openedSection(), kImage);
    EXPECT_NEAR(table()->contentOffset().y, scrolled, 0.5);
}

TEST_F(QVMainMenuViewTest, StateChangesPostOneEventEachAndTheSameStatePostsNone) {
    // The steps run in order on one pane, each starting from the state the previous one left. The
    // last open state becomes the state being left when that one was open: Wide to Narrow records
    // Wide, Narrow to Closed records Narrow, and leaving Closed changes nothing.
    const struct {
        QVMainMenuViewState to;
        std::vector<std::string> posted;
        QVMainMenuViewState lastOpen;
    } steps[] = {
        {QVMainMenuViewStateWide, {}, QVMainMenuViewStateWide},
        {QVMainMenuViewStateNarrow, {"shown Narrow"}, QVMainMenuViewStateWide},
        {QVMainMenuViewStateClosed, {"hidden"}, QVMainMenuViewStateNarrow},
        {QVMainMenuViewStateClosed, {}, QVMainMenuViewStateNarrow},
        {QVMainMenuViewStateWide, {"shown Wide"}, QVMainMenuViewStateNarrow},
    };
    for (const auto& step : steps) {
        events->log.clear();
        const double x = containerX();
        pane->setState(step.to);
        EXPECT_EQ(pane->state(), step.to);
        EXPECT_EQ(events->log, step.posted) << step.to;
        EXPECT_EQ(pane->lastOpenState(), step.lastOpen) << step.to;
        // State and position are separate: the pane moves when it is animated or when
        // stopAnimations places it, so callers of setState must follow it with one of these.
        EXPECT_EQ(containerX(), x) << "setting the state moves nothing";
    }
}

TEST_F(QVMainMenuViewTest, CodeMovesThePaneInTwoTenthsOfASecondAndRemembersItsStates) {
    // Centre positions inside a pane 220 wide. Wide is half the width, 110; Narrow shifts right
    // until 45 points remain, 110 + 175 = 285; Closed shifts by the full width, to 330. The y of
    // 250 is half the pane's height.
    const double wide = 110, narrow = 110 + 220 - 45, closed = 110 + 220;
    EXPECT_EQ(pane->targetPointForState(QVMainMenuViewStateWide), (Point{wide, 250}));
    EXPECT_EQ(pane->targetPointForState(QVMainMenuViewStateNarrow), (Point{narrow, 250}));
    EXPECT_EQ(pane->targetPointForState(QVMainMenuViewStateClosed), (Point{closed, 250}));
    EXPECT_EQ(containerX(), wide);
    EXPECT_DOUBLE_EQ(pane->currentWidth(), 220);

    std::vector<bool> completions;
    pane->setState(QVMainMenuViewStateNarrow);
    pane->animatePaneWithCompletion([&](bool finished) { completions.push_back(finished); });
    advance(0.1);
    // The presentation layer gives the position on screen during the animation; the view's own
    // centre would not show the progress.
    const double midway = pane->containerView()->layer()->presentationLayer()->position().x;
    EXPECT_GT(midway, wide);
    EXPECT_LT(midway, narrow);
    advance(0.15);
    // By now 0.25 seconds have passed, beyond the 0.2 second move. A single true means that the
    // completion ran once and the animation was not interrupted.
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(containerX(), narrow);
    EXPECT_DOUBLE_EQ(pane->currentWidth(), 45);

    // Toggling twice from Narrow comes back to Narrow.
    pane->toggleStateWithCompletion();
    // The second toggle relies on the last open state: closing from Narrow recorded Narrow, so
    // reopening goes there and not to Wide.
    advance(0.3);
    EXPECT_EQ(pane->state(), QVMainMenuViewStateClosed);
    EXPECT_EQ(containerX(), closed);
    pane->toggleStateWithCompletion();
    advance(0.3);
    EXPECT_EQ(pane->state(), QVMainMenuViewStateNarrow);
    EXPECT_EQ(containerX(), narrow);

    // Saved and restored around a covering screen; an empty stack restores nothing.
    pane->closeMenuAndSaveStateWithCompletion();
    advance(0.3);
    EXPECT_EQ(pane->state(), QVMainMenuViewStateClosed);
    // The state is pushed before the pane closes, so the stack holds Narrow and not Closed.
    // Restoring pops it again.
    EXPECT_EQ(pane->stateStack(), std::vector<QVMainMenuViewState>{QVMainMenuViewStateNarrow});
    pane->restoreLastState();
    advance(0.3);
    EXPECT_EQ(pane->state(), QVMainMenuViewStateNarrow);
    EXPECT_TRUE(pane->stateStack().empty());
    events->log.clear();
    pane->restoreLastState();
    advance(0.3);
    EXPECT_EQ(pane->state(), QVMainMenuViewStateNarrow);
    EXPECT_TRUE(events->log.empty());
}

// The pane coming back after a feature screen: a row tapped while it slides in opens its feature,
// and a drag that catches it takes it from where it shows.
TEST_F(QVMainMenuViewTest, WhileThePaneSlidesItsRowsTakeTapsAndADragTakesItWhereItShows) {
    tapAndSettle(headerCenter(kImage));
    pane->closeMenuWithCompletion();
    advance(0.3);
    pane->toggleStateWithCompletion();
    advance(0.05);
    // Guards the premise: 0.05 seconds into a 0.2 second slide the animation must still be
    // attached, or the tap below would prove nothing about a moving pane.
    ASSERT_TRUE(pane->containerView()->layer()->animationForKey("position")) << "the pane is still sliding in";
    touches.tap(rowCenter(kImage, 1));
    runLoop();
    advance(0.5);
    ASSERT_EQ(presses->pressed.size(), 1u) << "the tap on Clarity's row is lost while the pane slides";
    EXPECT_EQ(presses->pressed[0], QVFeatureType(QVFeatureTypeClarity));

    const double wide = pane->targetPointForState(QVMainMenuViewStateWide).x;
    pane->closeMenuWithCompletion();
    advance(0.3);
    pane->toggleStateWithCompletion();
    advance(0.1);
    const double shown = pane->containerView()->layer()->presentationLayer()->position().x;
    // The pane must still be clearly away from its destination, or the checks after the drag could
    // not tell the shown position from the target.
    ASSERT_GT(shown, wide + 20);
    touches.touchDown(1, {330, 300});
    for (int i = 1; i <= 4; ++i) {
        advance(1.0 / 60);
        // The finger goes from 330 to 350 in four steps of 5 points, away from the open position,
        // so the drag alone cannot carry the pane towards wide.
        touches.touchMove(1, {330 + 5.0 * i, 300});
    }
    // The drag has to remove the slide's animation; with it still attached, the layer would go on
    // showing the animated position instead of following the finger.
    EXPECT_FALSE(pane->containerView()->layer()->animationForKey("position"));
    // Taken where it showed as the drag began (still well short of wide), not where it was going.
    EXPECT_GT(containerX(), wide + 30) << "the drag moves the pane from where it was going, not where it shows";
    // The upper bound allows the finger's 20 points of travel plus 5 of tolerance.
    EXPECT_LT(containerX(), shown + 25);
    touches.touchUp(1);
    settle();
}

TEST_F(QVMainMenuViewTest, AReleasePicksTheStateByDirectionAndWidthAndThePhysicsSettleThere) {
    // A held release is decided by the width left showing. Moving 200 to 300 leaves at least 120
    // of 220 points, more than the narrow 45, so Narrow; moving 160 to 370 leaves at most about
    // 30, so Closed. A fling is decided by direction, and one shut from Wide stops at Narrow.
    const struct {
        const char* what;
        QVMainMenuViewState from;
        std::vector<double> xs;  // window x of the finger, one frame apart
        bool hold;               // rest before lifting: no horizontal speed
        QVMainMenuViewState expected;
    } cases[] = {
        {"from wide, let go wider than narrow",
         QVMainMenuViewStateWide,
         {200, 220, 300},
         true,
         QVMainMenuViewStateNarrow},
        {"from wide, let go narrower than narrow",
         QVMainMenuViewStateWide,
         {160, 180, 370},
         true,
         QVMainMenuViewStateClosed},
        {"from narrow, flung open", QVMainMenuViewStateNarrow, {350, 330, 300, 270}, false, QVMainMenuViewStateWide},
        {"from wide, flung shut", QVMainMenuViewStateWide, {200, 220, 240, 260}, false, QVMainMenuViewStateNarrow},
    };
    for (const auto& c : cases) {
        pane->setState(c.from);
        // Places the pane at the new state's target without an animation, so each case starts from
        // rest whatever the previous one left; the assertion below checks it.
        pane->stopAnimations();
        window->layoutIfNeeded();
        ASSERT_EQ(containerX(), pane->targetPoint().x) << c.what;
        drag(c.xs, c.hold);
        EXPECT_EQ(pane->state(), c.expected) << c.what;
        EXPECT_FALSE(pane->currentlyPanning()) << c.what;
        ASSERT_TRUE(pane->behavior()) << c.what;
        // Checked before settling: the physics must already be aimed at the state chosen on
        // release.
        EXPECT_EQ(pane->behavior()->targetPoint(), pane->targetPoint()) << c.what;
        settle();
        EXPECT_NEAR(containerX(), pane->targetPoint().x, 0.5) << c.what;
    }
}

TEST_F(QVMainMenuViewTest, DraggingPastWideMovesThePaneLessAndLess) {
    const double width = 220;
    touches.touchDown(1, {250, 300});
    advance(1.0 / 60);
    touches.touchMove(1, {238, 300});  // begins the pan
    advance(1.0 / 60);
    const double start = pane->containerView()->frame().minX();
    EXPECT_LE(start, 0);
    // The next move would put the pane's edge 10 % of its width past the fully open place.
    const double tx = -0.1 * width - start;
    touches.touchMove(1, {238 + tx, 300});
    const double moved = pane->containerView()->frame().minX() - start;
    // The movement is damped by a factor that depends on how far past the open place the edge
    // would go. At 10 % it is exp(-0.5), about 0.607: with a start of 0 the finger moves 22 points
    // and the pane about 13.3.
    EXPECT_NEAR(moved, std::exp(-0.5) * tx, 1e-6);
    advance(1.0 / 60);
    touches.touchUp(1);
    runLoop();
    settle();
    EXPECT_EQ(pane->state(), QVMainMenuViewStateWide);
    // The overshoot does not last: after release the centre returns to half the width.
    EXPECT_NEAR(containerX(), 110, 0.5);
}

TEST_F(QVMainMenuViewTest, TheNarrowWidthHoldsTheDragUntilTheFingerHasMovedFifteenPoints) {
    pane->setState(QVMainMenuViewStateNarrow);
    pane->stopAnimations();
    window->layoutIfNeeded();
    const double narrowX = containerX();
    // The strip showing at Narrow covers window x 330 to 375, so the finger has to come down
    // there.
    touches.touchDown(1, {350, 300});
    // The pan begins 11 points in; the pane holds at the narrow width while the finger has moved
    // 15 points or less since it came down.
    for (double finger : {339.0, 337.0, 336.0}) {
        advance(1.0 / 60);
        touches.touchMove(1, {finger, 300});
        // The finger has moved 11, 13 and 14 points, all within the 15 point hold. The pan has
        // begun all the same, so holding still must not be taken for not panning.
        EXPECT_EQ(containerX(), narrowX) << "held, finger at " << finger;
        EXPECT_TRUE(pane->currentlyPanning());
    }
    // Past 15 points it breaks free and takes the whole movement at once.
    advance(1.0 / 60);
    touches.touchMove(1, {330, 300});
    // The finger is 20 points from where it came down, and the pane jumps by all 20, not by the 5
    // beyond the threshold. The next move, 30 points in total, gives 30.
    EXPECT_EQ(containerX(), narrowX - 20);
    // From there on it follows the finger.
    advance(1.0 / 60);
    touches.touchMove(1, {320, 300});
    EXPECT_EQ(containerX(), narrowX - 30);
    advance(1.0 / 60);
    touches.touchUp(1);
    runLoop();
    EXPECT_EQ(pane->state(), QVMainMenuViewStateWide) << "released while opening, wider than narrow";
    settle();
}

TEST_F(QVMainMenuViewTest, InACompactHeightThePaneDocksAtTheLeftAndTheSignsFlip) {
    useCompactTraits();
    // Rebuilt after the traits change; the pane from SetUp was made for the portrait screen.
    makePane(pf::Rect::make(44, 0, 220, 375));
    EXPECT_EQ(pane->openDirection(), QVMainMenuOpenDirectionFromLeft);
    EXPECT_EQ(pane->directionFactor(), -1);
    // The same distances as in portrait, subtracted instead of added: Narrow is 110 - 175 = -65
    // and Closed is 110 - 220 = -110. The y is half of the 375 point height.
    EXPECT_EQ(pane->targetPointForState(QVMainMenuViewStateNarrow), (Point{110 - (220 - 45), 187.5}));
    EXPECT_EQ(pane->targetPointForState(QVMainMenuViewStateClosed), (Point{110 - 220, 187.5}));
    // Dragged towards the left edge and let go: Narrow, the strip at the left.
    drag({200, 180, 120}, true);
    EXPECT_EQ(pane->state(), QVMainMenuViewStateNarrow);
    settle();
    EXPECT_NEAR(pane->currentWidth(), 45, 0.5);
    // Docked at the left, the visible strip is the container's right end, so its right edge lies
    // 45 points into the pane.
    EXPECT_NEAR(pane->containerView()->frame().maxX(), 45, 0.5);
    // The background reaches past the left edge.
    EXPECT_EQ(pane->containerView()->widerBackgroundView()->frame().minX(), -200);
}

TEST_F(QVMainMenuViewTest, AClosedPaneLetsTouchesThroughAndAnOpenOneShowsItsList) {
    auto below = pf::View::make(window->bounds());
    // Inserted at the bottom of the window's subviews, beneath the pane, so it receives exactly
    // those touches that the pane lets through.
    window->insertSubview(below, 0);
    const Point inPane{300, 300};
    EXPECT_NE(window->hitTest(inPane, nullptr), below);
    pane->closeMenuWithCompletion();
    advance(0.3);
    EXPECT_EQ(window->hitTest(inPane, nullptr), below) << "nothing of a closed pane takes the touch";

    // A picture of the open pane with Filters open: the tinted background, the open category's
    // coloured icons and the disabled rows' dimmer icons.
    pane->toggleStateWithCompletion();
    advance(0.3);
    below->setBackgroundColor(pf::Color::white());
    tapAndSettle(headerCenter(kFilters));
    window->layoutIfNeeded();
    auto shot = pane->snapshotImage();
    ASSERT_TRUE(shot.ok());
    qvtest::saveScreenshot((*shot)->mat(), "QVMainMenuView-filters-open");
    // Pixels per point, from the picture's width over the pane's 220 points. View coordinates must
    // be multiplied by it before pixels are read.
    const double scale = (*shot)->mat().cols / 220.0;
    // Near the pane's right edge, above the first header, only the background shows: dark, not
    // the white behind the pane.
    const cv::Vec4b background = qvtest::pixel(**shot, int(215 * scale), int(5 * scale));
    // Plain white would give 255 in this channel, so a value under 160 shows the pane's own tint.
    // The alpha check below rules out a pixel that is dark because it is nearly transparent.
    EXPECT_LT(background[0], 160);
    EXPECT_GT(background[3], 200);
    // The icon strokes of an enabled row come closer to the Filters colour than those of a
    // disabled row, which show at 0.6 over the background.
    const pf::Color filters = *qv_colorForCategory(QVCategory(QVCategoryFilters));
    // Returns how near the icon's best pixel comes to the category colour. A pixel's distance is
    // its largest channel difference, so differences of 10, 30 and 5 count as 30; the smallest
    // distance over the icon wins, which ignores the background between strokes.
    auto closestToFilters = [&](long row) {
        auto cell = std::dynamic_pointer_cast<QVMainMenuCell>(table()->cellForRowAtIndexPath({kFilters, row}));
        const auto& icon = cell->cellView()->iconView();
        // Converted to the pane's coordinates because the picture was taken of the pane, not of
        // the window.
        const pf::Rect r = icon->convertRectToView(icon->bounds(), pane.get());
        // The largest difference a channel can have, so any pixel can lower it.
        int closest = 255;
        for (int y = int(r.minY() * scale); y < int(r.maxY() * scale); ++y)
            for (int x = int(r.minX() * scale); x < int(r.maxX() * scale); ++x) {
                const cv::Vec4b p = qvtest::pixel(**shot, x, y);
                closest = std::min(closest, std::max({std::abs(p[0] - int(filters.red * 255)),
                                                      std::abs(p[1] - int(filters.green * 255)),
                                                      std::abs(p[2] - int(filters.blue * 255))}));
            }
        return closest;
    };
    // Row 2 is Duo, which has a screen; row 0 is BW, which has none and is dimmed.
    const int duo = closestToFilters(2), bw = closestToFilters(0);
    EXPECT_LE(duo, 40) << "an icon stroke in the category colour";
    EXPECT_GT(bw, duo + 10) << "the disabled row's icon is dimmed";
}

}  // namespace main_menu_view_tests
}  // namespace
