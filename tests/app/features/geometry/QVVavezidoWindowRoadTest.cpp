// The Vavezido screen in the application's desktop window, worked with the desktop's mouse: the
// photo follows drags from anywhere on it and snaps back onto the canvas's centre, grows under a
// pinch (the wheel with Control held) and turns (the wheel with Alt held) onto a quarter turn.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/features/geometry/QVVavezidoProcessor.h"
#include "app/features/geometry/QVVavezidoViewController.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "tests/app/features/FeatureWindowRoadSupport.h"

namespace qvtest {

TEST_F(QVFeatureWindowRoadTest, VavezidoPhotoMovesPinchesAndTurnsUnderTheMouse) {
    // The original photo is the first step.
    const std::size_t stepsBefore = std::max<std::size_t>(editingSteps(), 1);
    auto screen = openFeature<QVVavezidoViewController>(kCanvasSection, 3);
    ASSERT_TRUE(screen);
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    auto photo = [&] { return processor->objects().at(0); };
    const MVView& canvas = *screen->mvView();
    const double side = processor->output()->size().width;
    const pf::Point centre{side / 2, side / 2};
    ASSERT_NEAR(photo()->center().x, centre.x, 1e-6) << "the photo opens at the canvas's centre";
    const pf::Rect opened = photo()->boundingRect();
    // A gesture has ended once the screen draws from the processor's output again.
    auto gestureEnded = [&] { return !screen->processToScreen() && still(); };

    // Drags from the centre, near the corners and on the edges all move the photo by the drag,
    // and a drag back to where each started snaps it exactly onto the centre again.
    const double inX = opened.width() * 0.45, inY = opened.height() * 0.42;
    const pf::Point grabs[] = {{0, 0}, {-inX, -inY}, {inX, -inY}, {-inX, inY}, {inX, inY},
                               {0, -inY}, {0, inY}, {-inX, 0}, {inX, 0}};
    for (const pf::Point grab : grabs) {
        SCOPED_TRACE(testing::Message() << "a drag from (" << grab.x << ", " << grab.y << ") off the centre");
        // Inwards, so that the pointer stays over the window.
        const pf::Point by{grab.x != 0 ? -0.3 * grab.x : 150, grab.y != 0 ? -0.3 * grab.y : 100};
        const pf::Point from = onCanvas(canvas, centre + grab);
        const pf::Point to = onCanvas(canvas, centre + grab + by);
        hands().drag({from, to});
        ASSERT_TRUE(waitFor(gestureEnded));
        EXPECT_NEAR(photo()->center().x, centre.x + by.x, 6);
        EXPECT_NEAR(photo()->center().y, centre.y + by.y, 6);
        hands().drag({to, from});
        ASSERT_TRUE(waitFor(gestureEnded));
        EXPECT_NEAR(photo()->center().x, centre.x, 1e-3) << "snapped onto the centre";
        EXPECT_NEAR(photo()->center().y, centre.y, 1e-3) << "snapped onto the centre";
    }

    // A pinch: four notches of the wheel with Control held spread two fingers by 1.1^4.
    hands().keyDown(DesktopHands::Key::Control);
    hands().wheel(onCanvas(canvas, centre), 4);
    hands().keyUp(DesktopHands::Key::Control);
    ASSERT_TRUE(waitFor(gestureEnded));
    const double grown = photo()->boundingRect().width();
    EXPECT_GT(grown, side * 1.3) << "the photo grew under the pinch";
    EXPECT_NEAR(photo()->center().x, centre.x, 2);

    // A turn: eight notches with Alt held turn by 1.6 radians, and the snap lands the photo on
    // the quarter turn.
    hands().keyDown(DesktopHands::Key::Alt);
    hands().wheel(onCanvas(canvas, centre), 8);
    hands().keyUp(DesktopHands::Key::Alt);
    ASSERT_TRUE(waitFor(gestureEnded));
    auto quad = std::dynamic_pointer_cast<QVTransformableQuad>(photo());
    ASSERT_TRUE(quad) << "a transformed photo is a transformable quad";
    const double angle = quad->snappableAngle();
    const double quarter = std::numbers::pi / 2;
    const double turns = angle / quarter;
    EXPECT_NEAR(turns, std::round(turns), 1e-5) << "the turn snaps onto a quarter turn: " << angle;
    EXPECT_EQ(std::lround(turns) % 4 != 0, true) << "a quarter turn, not the start: " << angle;

    {
        const cv::Mat shot = shownOnScreen();
        ASSERT_FALSE(shot.empty());
        saveScreenshot(shot, "window-vavezido");
    }
    accept(*screen);
    EXPECT_EQ(editingSteps(), stepsBefore + 1);
    EXPECT_EQ(session()->project()->descriptionOfEditingStepAtIndex(editingSteps() - 1), std::optional<std::string>("Vavezido"));
    EXPECT_EQ(session()->mainScreenTexture()->size(), cv::Size2d(side, side)) << "the square canvas is the new photo";
}

}  // namespace qvtest
