/*
 * Checks how the share of the screen's width that a window covers becomes a split screen mode, and
 * how tables keyed by mode are searched. A ratio goes to the mode whose own ratio is nearest, with
 * Undefined at 0 and full screen at 1. Windows are classified by the same rule, and a table
 * without the wanted mode answers with its nearest key. The last test covers tables that are
 * refused.
 */
#include "app/foundation/appearance/QVSplitScreen.h"

#include <gtest/gtest.h>

#include "MVKit/MVException.h"

namespace {

QVSplitScreenMode mode(std::uint64_t value) {
    return QVSplitScreenMode(value);
}

TEST(QVSplitScreenTest, ModesHaveTheirRatiosAndNames) {
    EXPECT_DOUBLE_EQ(mode(QVSplitScreenModeLandscape70Percent).windowWidthToScreenWidthRatio(), 0.7);
    EXPECT_DOUBLE_EQ(mode(QVSplitScreenModeUndefined).windowWidthToScreenWidthRatio(), 0);
    EXPECT_DOUBLE_EQ(mode(QVSplitScreenModeFullScreen).windowWidthToScreenWidthRatio(), 1);
    EXPECT_EQ(QVSplitScreenMode::enumWithName("QVSplitScreenModePortrait60Percent").value(), 1u);
    // Undefined, full screen, landscape 70, 50 and 30, and portrait 60 and 40; a new mode must
    // raise this count.
    EXPECT_EQ(QVSplitScreenMode::fields().size(), 7u);
}

TEST(QVSplitScreenTest, RatiosClassifyByNearestMode) {
    // The smallest distance decides: 0.9 is 0.1 from full screen and 0.2 from 70 %, and 0.1 is
    // nearer to Undefined at 0 than to 30 %.
    struct Case {
        double ratio;
        std::uint64_t expected;
    } cases[] = {{1, QVSplitScreenModeFullScreen},
                 {0.9, QVSplitScreenModeFullScreen},
                 {0.62, QVSplitScreenModePortrait60Percent},
                 {0.33, QVSplitScreenModeLandscape30Percent},
                 {0.1, QVSplitScreenModeUndefined},
                 {0, QVSplitScreenModeUndefined},
                 {0.52, QVSplitScreenModeLandscape50Percent},
                 {0.68, QVSplitScreenModeLandscape70Percent},
                 {0.41, QVSplitScreenModePortrait40Percent}};
    for (const auto& c : cases)
        EXPECT_EQ(QVSplitScreenMode::modeMatchingWindowWidthToScreenWidthRatio(c.ratio).value(), c.expected) << c.ratio;
    // A negative ratio is refused, although Undefined at 0 would be the nearest mode.
    EXPECT_THROW(QVSplitScreenMode::modeMatchingWindowWidthToScreenWidthRatio(-0.1), MVInvalidArgumentException);
}

TEST(QVSplitScreenTest, WindowsAreClassifiedByTheirWidth) {
    auto window = pf::Window::make();
    // Frames are set as shares of this width, so the test holds on whatever screen the window
    // gets.
    const double width = window->screen()->boundsSize().width;
    EXPECT_TRUE(qv_isInFullScreenMode(*window));
    EXPECT_FALSE(qv_isInSplitScreenMode(*window));

    window->setFrame(pf::Rect::make(0, 0, width * 0.62, 500));
    EXPECT_EQ(qv_splitScreenMode(*window).value(), QVSplitScreenModePortrait60Percent);
    EXPECT_TRUE(qv_isInSplitScreenMode(*window));

    window->setFrame(pf::Rect::make(0, 0, width * 0.1, 500));
    EXPECT_EQ(qv_splitScreenMode(*window).value(), QVSplitScreenModeUndefined);
    // An undefined window is neither split nor full screen, so one answer must not be taken as the
    // opposite of the other.
    EXPECT_FALSE(qv_isInSplitScreenMode(*window));
    EXPECT_FALSE(qv_isInFullScreenMode(*window));
}

TEST(QVSplitScreenTest, TablesAnswerByModeThenByNearestRatio) {
    auto table = [](std::initializer_list<std::uint64_t> modes) {
        pf::Dictionary d;
        // Each mode is stored with its own number as the value, so the answer tells which key was
        // chosen.
        for (auto m : modes) d.set(qv_boxed(mode(m)), pf::Value(static_cast<int>(m)));
        return d;
    };
    // In the first row 70 % is missing: 60 % is 0.1 away and full screen 0.3, so 60 % answers. In
    // the second, full screen is 0.3 from 70 % and 0.4 from 60 %. The last row holds the mode
    // itself, which wins.
    struct Case {
        pf::Dictionary table;
        std::uint64_t looked;
        int expected;
    } cases[] = {
        {table({QVSplitScreenModeFullScreen, QVSplitScreenModePortrait60Percent}), QVSplitScreenModeLandscape70Percent,
         QVSplitScreenModePortrait60Percent},
        {table({QVSplitScreenModeLandscape70Percent, QVSplitScreenModePortrait60Percent}), QVSplitScreenModeFullScreen,
         QVSplitScreenModeLandscape70Percent},
        {table({QVSplitScreenModeFullScreen, QVSplitScreenModeLandscape30Percent}), QVSplitScreenModeUndefined,
         QVSplitScreenModeLandscape30Percent},
        {table({QVSplitScreenModePortrait40Percent, QVSplitScreenModeLandscape50Percent}),
         QVSplitScreenModeLandscape50Percent, QVSplitScreenModeLandscape50Percent},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv_objectForKeyWithWidthRatioClosestToMode(c.table, mode(c.looked)), pf::Value(c.expected))
            << c.looked;
    // An empty table gives nil here, while qv_objectForSplitScreenMode below throws for one.
    EXPECT_TRUE(qv_objectForKeyWithWidthRatioClosestToMode({}, mode(0)).isNil());
}

TEST(QVSplitScreenTest, MalformedTablesFail) {
    auto window = pf::Window::make();
    EXPECT_THROW(qv_objectForSplitScreenMode(*window, pf::Dictionary{}), MVInvalidArgumentException);
    // A bare 0.5 is not accepted as a ratio; keys must be boxed modes, as qv_boxed makes them.
    const pf::Dictionary wrongKeys{{pf::Value(0.5), pf::Value(1)}};
    EXPECT_THROW(qv_objectForSplitScreenMode(*window, wrongKeys), MVInvalidArgumentException);
    EXPECT_THROW(qv_keyWithWidthRatioClosestToMode(wrongKeys, std::nullopt), MVInvalidArgumentException);
}

}  // namespace
