/*
 * Checks that a hand-driven clock refuses to run backward, that a scope swaps the shared clock and
 * puts the old one back, and that listeners hear moves until they are removed.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/foundation/Clock.h"
#include "platform/foundation/ManualClock.h"

namespace {

TEST(Clock, ManualClockMovesOnlyForwardAndOnlyByHand) {
    pf::ManualClock clock(5.0);
    EXPECT_EQ(clock.now(), 5.0);
    clock.advance(0.25);
    EXPECT_EQ(clock.now(), 5.25);
    clock.setNow(7.0);
    EXPECT_EQ(clock.now(), 7.0);
    // A zero step is accepted; the negative step and the earlier time throw, and both leave the
    // clock at 7.0.
    clock.advance(0.0);
    EXPECT_THROW(clock.advance(-0.1), std::invalid_argument);
    EXPECT_THROW(clock.setNow(6.0), std::invalid_argument);
    EXPECT_EQ(clock.now(), 7.0);
}

TEST(Clock, SharedClockScopeRestoresThePreviousClock) {
    auto before = pf::Clock::shared();
    {
        auto manual = std::make_shared<pf::ManualClock>(1.0);
        pf::SharedClockScope scope(manual);
        EXPECT_EQ(pf::Clock::shared(), manual);
        EXPECT_EQ(pf::Clock::shared()->now(), 1.0);
    }
    EXPECT_EQ(pf::Clock::shared(), before);
}

TEST(Clock, MoveListenersHearManualMovesUntilRemoved) {
    int heard = 0;
    auto id = pf::Clock::addMoveListener([&] { ++heard; });
    pf::ManualClock clock;
    clock.advance(1.0);
    clock.setNow(3.0);
    // One call each for advance and setNow; creating the clock is not a move.
    EXPECT_EQ(heard, 2);
    pf::Clock::removeMoveListener(id);
    clock.advance(1.0);
    EXPECT_EQ(heard, 2);
}

}  // namespace
