/*
 * Checks the events that report user interaction: screens, buttons, gestures, visibility changes,
 * value changes and slider attachment. Factories build each event, and the tests compare its text,
 * its optional names and its role as the start or end of a timed pair. The numeric boundaries of
 * the name tables are tested as well, so extending an enumeration can fail here.
 */
#include <gtest/gtest.h>

#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/events/QVSliderAttachedEvent.h"
#include "app/foundation/events/QVValueAdjustedEvent.h"
#include "app/foundation/events/QVValueAdjustedRawEvent.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"

namespace {

// The text is put together from a name and a state. An optional detail goes between them, as in
// "Tool Tip Dismissed Hidden", and screenAccepted() chooses between two states by its flag.
TEST(QVInteractionEventsTest, DescriptionsAreTheLoggedTexts) {
    struct Case {
        std::shared_ptr<pf::Object> event;
        std::string text;
    } cases[] = {
        {QVScreenEvent::screenStarted("Crop"), "Crop Started"},
        {QVScreenEvent::screenAccepted("Crop", true), "Crop Accepted"},
        {QVScreenEvent::screenAccepted("Crop", false), "Crop Accepted Without Changes"},
        {QVScreenEvent::screenDiscarded("Intro.Page 2"), "Intro.Page 2 Discarded"},
        {QVButtonPressedEvent::buttonSelected("Rating.Rate"), "Rating.Rate Selected"},
        {QVButtonPressedEvent::button("Tooltip.Dismiss", QVButtonPressedEvent::Deselected),
         "Tooltip.Dismiss Deselected"},
        {QVGestureEvent::gestureBegan(QVGestureEvent::HelpDrawerPan), "Help Drawer Pan Began"},
        {QVGestureEvent::gestureEnded(QVGestureEvent::MoveCenter), "Move Center Ended"},
        {QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::PhotoDrawer), "Photo Drawer Shown"},
        {QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::ToolTip, "Dismissed"),
         "Tool Tip Dismissed Hidden"},
        {QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::HelpFirstUse, "Crop"),
         "Help (First Use) Crop Shown"},
        {QVValueAdjustedEvent::valueOf("Adjust.Brightness", 0.5), "Adjust.Brightness value adjusted to 0.5"},
        {QVValueAdjustedEvent::valueOf("Backstage.BadgeCount", 2), "Backstage.BadgeCount value adjusted to 2"},
        {QVValueAdjustedRawEvent::valueOf("Adjust.Contrast", {12, -3.5}),
         "Adjust.Contrast value adjusted by {12, -3.5}"},
        {QVSliderAttachedEvent::attachedToItem("Adjust.Saturation"), "Slider attached to Adjust.Saturation"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.event->description(), c.text);
}

// The factories accept numbers that have no name; only the name lookup comes back empty, and the
// description then shows "(null)". Each pair of checks sits on the edge of a table: gesture 16 is
// named and 17 is not, likewise 3 and 4 for button actions, and 10 and 11 for items.
TEST(QVInteractionEventsTest, ValuesOutsideTheTablesHaveNoName) {
    auto screen = QVScreenEvent::screen("Main", 4);
    EXPECT_FALSE(screen->stateName());
    EXPECT_EQ(screen->description(), "Main (null)");
    EXPECT_TRUE(QVGestureEvent::gestureBegan(16)->gestureName());
    EXPECT_FALSE(QVGestureEvent::gestureBegan(17)->gestureName());
    EXPECT_TRUE(QVButtonPressedEvent::button("k", 3)->actionName());
    EXPECT_FALSE(QVButtonPressedEvent::button("k", 4)->actionName());
    EXPECT_TRUE(QVVisibilityChangedEvent::itemShown(10)->itemName());
    EXPECT_FALSE(QVVisibilityChangedEvent::itemShown(11)->itemName());
}

TEST(QVInteractionEventsTest, DurationEventsPairByNameAndStartOnStateZero) {
    // Held as QVDurationEvent because pairing relies on that interface: isStart() tells the two
    // ends apart, and an equal eventName() joins them.
    const std::shared_ptr<QVDurationEvent> started = QVScreenEvent::screenStarted("Adjust");
    const std::shared_ptr<QVDurationEvent> accepted = QVScreenEvent::screenAccepted("Adjust", true);
    EXPECT_TRUE(started->isStart());
    EXPECT_FALSE(accepted->isStart());
    EXPECT_EQ(started->eventName(), accepted->eventName());

    EXPECT_TRUE(QVGestureEvent::gestureBegan(QVGestureEvent::Pinch)->isStart());
    EXPECT_FALSE(QVGestureEvent::gestureEnded(QVGestureEvent::Pinch)->isStart());
    EXPECT_EQ(QVGestureEvent::gestureEnded(QVGestureEvent::Pinch)->eventName(), "Pinch");
    EXPECT_TRUE(QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::Rating, "Rate")->isStart());
    EXPECT_FALSE(QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::Rating)->isStart());
    // The hidden event has no detail text, and its eventName() is the item name alone.
    EXPECT_EQ(QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::Rating)->eventName(), "Rating");
}

TEST(QVInteractionEventsTest, FieldsAreReachableByKey) {
    auto event = QVScreenEvent::screenAccepted("Crop", false);
    // The flag false leads to state 2, the one described as "Accepted Without Changes". The key
    // lookup returns it as a plain number.
    EXPECT_EQ(event->valueForKey("state").value(), pf::Value(2));
    EXPECT_EQ(event->valueForKey("key").value(), pf::Value("Crop"));
    // Events compare by identity.
    EXPECT_FALSE(event->isEqual(*QVScreenEvent::screenAccepted("Crop", false)));
}

}  // namespace
