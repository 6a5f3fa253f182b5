// The road a user walks on the launched application: Crop from the features pane (16:9, a corner
// drag, a pinch, a clockwise turn, about 10° of straightening, undo, redo, accept), then Skew
// (vertical perspective, accept), each checked against OpenCV's rotation, warp and crop of the
// photo; after a restart the project holds both edits.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/retouch/MVPerspectiveProcessor.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/features/geometry/QVGeometryFeatureClasses.h"
#include "app/features/geometry/crop/QVCropAndPerspectiveProcessor.h"
#include "app/features/geometry/crop/QVCropViewController.h"
#include "app/features/geometry/crop/QVSkewViewController.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuContainerView.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/SliderDragTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace {
namespace QVCropRoadTest_ {

// This is an upper limit, not a pause: each wait ends as soon as its condition holds, and running
// out of the 30 seconds is a failed check.
constexpr double kCropSettleSeconds = 30;
constexpr long kCanvasSection = 0;  // the features pane's Crop, Skew, Refit, Vavezido

// The editing picture turned by the processor's quarter turns, warped by OpenCV onto the perspective
// processor's corners at its (final) output size, and cut to the editing rectangle scaled as the
// final pass scales it; transparent areas over `under`.
cv::Mat expectedCrop(const cv::Mat& photo, const QVCropAndPerspectiveProcessor& processor, const cv::Scalar& under) {
    cv::Mat turned = photo;
    // The double modulo brings negative counts into 0 to 3 as well: -1 gives -1 % 4 = -1, then 3,
    // so one turn back becomes three clockwise turns.
    for (std::int64_t i = 0; i < ((processor.rotations() % 4) + 4) % 4; ++i) cv::rotate(turned, turned, cv::ROTATE_90_CLOCKWISE);
    const cv::Size size(processor.intermediateTexture()->size());
    const auto& p = *processor.perspectiveProcessor();
    const float w = turned.cols, h = turned.rows;
    // OpenCV puts pixel centres on whole numbers, so the outer edges of a picture 300 wide lie at
    // -0.5 and 299.5. Using 0 and 300 would shift the result by half a pixel. The order of the
    // corners must match the one in `corners`.
    const cv::Point2f source[] = {{-0.5f, -0.5f}, {w - 0.5f, -0.5f}, {-0.5f, h - 0.5f}, {w - 0.5f, h - 0.5f}};
    const MVVector2 corners[] = {p.topLeft(), p.topRight(), p.bottomLeft(), p.bottomRight()};
    cv::Point2f target[4];
    // The processor's corners are fractions of the output: x = 0 lands on -0.5 and x = 1 on width
    // - 0.5, the same edge convention as the source points.
    for (int i = 0; i < 4; ++i) target[i] = {corners[i].x * size.width - 0.5f, corners[i].y * size.height - 0.5f};
    cv::Mat warped;
    cv::warpPerspective(turned, warped, cv::getPerspectiveTransform(source, target), size, cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, under);
    // Whole-pixel sizes can make the two scales differ a little, so their mean is taken. For
    // 201x301 drawn at 402x603 they are 2 and 2.0033, and k is about 2.0017.
    const double k = (size.width / w + size.height / h) / 2;
    const MVRect r = processor.cropRectangle();
    // Both edges are rounded and then subtracted, rather than rounding the width. With k = 1, x =
    // 10.4 and width 5.4 the edges are 10 and 16, so the width is 6, while the rounded width would
    // be 5.
    const cv::Rect region(std::lround(r.x * k), std::lround(r.y * k),
                          std::lround((r.x + r.width) * k) - std::lround(r.x * k),
                          std::lround((r.y + r.height) * k) - std::lround(r.y * k));
    // Rounding can push the region past the picture, and OpenCV throws on a region outside the
    // matrix, so it is intersected with the bounds first.
    return warped(region & cv::Rect(0, 0, size.width, size.height)).clone();
}

// The largest and mean colour difference away from the edges of the picture.
std::pair<int, double> interiorDifference(const cv::Mat& a, const cv::Mat& b) {
    // A size mismatch is recorded here, and the worst values are returned because absdiff throws
    // on unequal sizes. The caller's limits then fail too.
    EXPECT_EQ(a.size(), b.size());
    if (a.size() != b.size()) return {255, 255};
    cv::Mat inner = cv::Mat::zeros(a.size(), CV_8U);
    // A rim of three pixels is left out, as edge blending differs between renderers. Both sides
    // must be at least 6 pixels, or the rectangle would have a negative size.
    inner(cv::Rect(3, 3, a.cols - 6, a.rows - 6)).setTo(255);
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    int largest = 0;
    double sum = 0;
    long count = 0;
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.cols; ++x) {
            if (!inner.at<uchar>(y, x)) continue;
            // Both pictures must be 8-bit with four channels. Only the first three are compared,
            // so a difference in alpha goes unnoticed here.
            const cv::Vec4b d = diff.at<cv::Vec4b>(y, x);
            for (int c = 0; c < 3; ++c) {
                largest = std::max<int>(largest, d[c]);
                sum += d[c];
            }
            ++count;
        }
    // The sum runs over three channels for each pixel, hence 3.0 * count. A picture with no
    // interior gives a mean of 0 instead of a division by zero.
    return {largest, count ? sum / (3.0 * count) : 0};
}

class QVCropRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        // Registration comes before the base set-up, so the feature classes are known by the time
        // a test calls launch().
        QVFeatureRegisterClasses();
        QVGeometryFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
    }
    // Accepts the open screen by a real tap and returns once it has gone. A failed ASSERT leaves
    // only this helper, so callers follow it with an ASSERT of their own on the number of editing
    // steps.
    void accept(pf::TouchSynthesizer& touches, QVFeatureViewController& screen) {
        auto button = screen.topBar()->acceptButton();
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*button, std::nullopt, kCropSettleSeconds))
            << "the accept button is at rest under the finger";
        qvtest::tapView(touches, *button);
        // Both conditions are needed: the screen must no longer be presented, and the main
        // controller must have let go of its feature controller, before another row can be opened.
        ASSERT_TRUE(pf::RunLoop::main()->runUntil(
            [&] { return !delegate->rootViewController()->presentedViewController() && !main()->featureViewController(); },
            kCropSettleSeconds));
    }
    static bool waitFor(const std::function<bool()>& done) {
        return pf::RunLoop::main()->runUntil(done, kCropSettleSeconds);
    }
    // Touches are given in window coordinates while the crop rectangle is in content units, so a
    // point goes from content to canvas and then to the window. It has to be computed afresh if
    // the canvas zooms.
    static pf::Point windowPoint(const MVView& canvas, pf::Point content) {
        return canvas.convertPointToView(convertPointFromContentToView(canvas, content), nullptr);
    }

};

TEST_F(QVCropRoadTest, CropAndSkewOpenEditUndoAcceptAndSurviveARestart) {
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kCropSettleSeconds, *opened).ok());
    auto session = main()->session();
    ASSERT_TRUE(session);
    pf::TouchSynthesizer touches(delegate->window());

    // ---- Crop ----
    auto crop = openFeatureRow<QVCropViewController>(touches, kCanvasSection, 0);
    ASSERT_TRUE(crop) << "the Crop row opens the crop screen";
    auto processor = crop->cropProcessor();
    ASSERT_TRUE(processor);
    // Taken before any edit, because the session's main texture is replaced by the accepted crop,
    // and this picture is the source for the expected one.
    const cv::Mat original = session->mainScreenTexture()->image();
    // Items are addressed by key path, so "Tools" and "Rotate" become "Tools" and "Tools.Rotate".
    // The wait for a still screen matters because the gestures that follow compute their points
    // from the current layout.
    auto select = [&](const std::string& category, const std::string& item) {
        qvtest::chooseToolbarItems(*crop, touches, {category, category + "." + item}, kCropSettleSeconds);
        EXPECT_TRUE(qvtest::waitForStillScreen(kCropSettleSeconds)) << "the screen comes to rest";
    };
    select("FixedRatios", "16x9");
    ASSERT_EQ(processor->ratioPreset(), QVCropRatio(QVCropRatio16x9));
    MVRect r = processor->cropRectangle();
    // The tolerance leaves room for a rectangle that does not hit the ratio exactly: 16:9 is
    // 1.778, so 1.728 to 1.828 passes.
    EXPECT_NEAR(r.width / r.height, 16.0 / 9.0, 0.05);

    // A corner dragged inwards by a finger.
    const auto& canvas = *crop->mvView();
    // Four units inside the bottom right corner, so that the finger lands within the picture and
    // still in the corner's region.
    const pf::Point corner{r.x + r.width - 4, r.y + r.height - 4};
    touches.touchDown(0, windowPoint(canvas, corner));
    wait(0.05);
    for (int i = 1; i <= 8; ++i) {
        // The finger covers a quarter of the width and a quarter of the height in eight equal
        // steps, so its path keeps the locked ratio.
        touches.touchMove(0, windowPoint(canvas, {corner.x - r.width * 0.25 * i / 8, corner.y - r.height * 0.25 * i / 8}));
        wait(1.0 / 30);
    }
    touches.touchUp(0);
    // A drag of a quarter should leave about 75% of the width. The limit of 90% proves the resize
    // without depending on the exact start of the gesture.
    EXPECT_TRUE(waitFor([&] { return processor->cropRectangle().width < r.width * 0.9 && qvtest::screenStill(); }))
        << "the corner drag narrows the rectangle";
    const MVRect dragged = processor->cropRectangle();
    EXPECT_LT(dragged.width, r.width * 0.9);
    EXPECT_NEAR(dragged.width / dragged.height, 16.0 / 9.0, 0.05);

    // A pinch: two fingers come together over the rectangle, which shrinks about its centre.
    const pf::Point c{dragged.x + dragged.width / 2, dragged.y + dragged.height / 2};
    // Each finger starts a quarter of the width from the centre and ends at 70% of that. For a
    // width of 400 the offsets go from 100 to 70.
    const double spread = dragged.width / 4;
    // Both fingers go down, move and lift in single calls, so at no step is one finger alone on
    // the canvas, where it could count as a drag.
    touches.touchesDown({{0, windowPoint(canvas, {c.x - spread, c.y})}, {1, windowPoint(canvas, {c.x + spread, c.y})}});
    wait(0.05);
    for (int i = 1; i <= 6; ++i) {
        const double s = spread * (1 - 0.3 * i / 6);
        touches.touchesMove({{0, windowPoint(canvas, {c.x - s, c.y})}, {1, windowPoint(canvas, {c.x + s, c.y})}});
        wait(1.0 / 30);
    }
    touches.touchesUp({0, 1});
    EXPECT_TRUE(waitFor([&] {
        return processor->cropRectangle().width < dragged.width * 0.95 && qvtest::screenStill();
    })) << "the pinch shrinks the rectangle";
    const MVRect pinched = processor->cropRectangle();
    EXPECT_LT(pinched.width, dragged.width * 0.95);
    EXPECT_NEAR(pinched.width / pinched.height, 16.0 / 9.0, 0.05);

    // A clockwise quarter turn: the rectangle turns with the picture and stays at 9:16.
    const pf::Size before = processor->size();
    select("Tools", "Rotate");
    EXPECT_EQ(processor->rotations(), 1);
    // A quarter turn swaps the sides, which is why the size was read before the tool was chosen.
    EXPECT_EQ(processor->size(), (pf::Size{before.height, before.width}));
    r = processor->cropRectangle();
    EXPECT_NEAR(r.width / r.height, 9.0 / 16.0, 0.05);

    // Straightening: the slider dragged until about 10°.
    select("Tools", "Straighten");
    // A finger drawn right across the picture, lifted at about 10 degrees.
    auto turned = [&] { return processor->rotationAngle() >= 10 * M_PI / 180; };
    EXPECT_TRUE(qvtest::dragAcrossUntil(touches, canvas, 2, turned, kCropSettleSeconds))
        << "a drag across the picture turns it by 10 degrees";
    // The drag stops at the first angle of 10 degrees or more, so it may overshoot. 8.5 to 11.5
    // degrees is accepted once the screen has come to rest.
    EXPECT_TRUE(waitFor([&] {
        return std::abs(processor->rotationAngle() - 10 * M_PI / 180) <= 1.5 * M_PI / 180 && qvtest::screenStill();
    })) << "the slider straightens by about 10 degrees";
    // Kept as it came out, not as 10 degrees, because the redo below has to restore this very
    // value.
    const double angle = processor->rotationAngle();
    EXPECT_NEAR(angle, 10 * M_PI / 180, 1.5 * M_PI / 180);

    // Undo takes back the straightening, then the turn; redo brings both back.
    auto bar = crop->stateBar();
    // The condition passed in must describe the state this step brings. One that already holds
    // would let the wait end before the press has had its effect.
    auto press = [&](std::uint64_t item, const std::function<bool()>& brought, const char* what) {
        qvtest::tapStateBarButton(touches, *bar, item, kCropSettleSeconds);
        EXPECT_TRUE(waitFor([&] { return brought() && qvtest::screenStill(); })) << what;
    };
    press(QVStateBarItemUndo, [&] { return processor->rotationAngle() == 0; }, "the undo takes back the straightening");
    EXPECT_DOUBLE_EQ(processor->rotationAngle(), 0);
    EXPECT_EQ(processor->rotations(), 1);
    press(QVStateBarItemUndo, [&] { return processor->rotations() == 0; }, "the second undo takes back the turn");
    EXPECT_EQ(processor->rotations(), 0);
    // The rectangle must match the one before the turn exactly, which shows that the turn and its
    // change of the rectangle are one undo step.
    EXPECT_EQ(processor->cropRectangle(), pinched);
    press(QVStateBarItemRedo, [&] { return processor->rotations() == 1; }, "the redo brings the turn");
    press(QVStateBarItemRedo, [&] { return processor->rotationAngle() == angle; },
          "the second redo brings the straightening");
    EXPECT_EQ(processor->rotations(), 1);
    EXPECT_DOUBLE_EQ(processor->rotationAngle(), angle);
    // Read after the last redo and compared again after the accept, since expectedCrop takes the
    // rectangle from the processor and relies on it being unchanged.
    const MVRect chosen = processor->cropRectangle();
    ASSERT_TRUE(qvtest::waitForStillScreen(kCropSettleSeconds));

    accept(touches, *crop);
    ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and the crop";
    EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>("Crop"));
    EXPECT_EQ(processor->cropRectangle(), chosen);
    const cv::Mat cropped = session->mainScreenTexture()->image();
    // Areas outside the turned picture are expected to be transparent black. Their colour counts
    // in the comparison, their alpha does not.
    const cv::Mat expected = expectedCrop(original, *processor, cv::Scalar(0, 0, 0, 0));
    ASSERT_EQ(cropped.size(), expected.size());
    {
        const auto [largest, mean] = interiorDifference(cropped, expected);
        // One pixel on a sharp edge may differ by up to 32 through interpolation, while the low
        // mean rules out a shift or a wrong angle over the whole picture.
        EXPECT_LE(largest, 32);
        EXPECT_LE(mean, 2.0);
    }
    // The test's own references are dropped so that they do not keep the closed screen and its
    // processor alive while the next one opens.
    crop.reset();
    processor.reset();

    // ---- Skew ----
    auto skew = openFeatureRow<QVSkewViewController>(touches, kCanvasSection, 1);
    ASSERT_TRUE(skew) << "the Skew row opens the skew screen";
    auto skewProcessor = skew->cropProcessor();
    ASSERT_TRUE(skewProcessor);
    qvtest::chooseToolbarItems(*skew, touches, {"Perspective", "Perspective.Vertical"}, kCropSettleSeconds);
    // A fatal failure inside a helper returns only from that helper, so it is checked here to stop
    // the test itself.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(qvtest::waitForStillScreen(kCropSettleSeconds));
    // A finger drawn 200 points right across the middle of the picture.
    {
        const auto& skewCanvas = *skew->mvView();
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(skewCanvas, std::nullopt, kCropSettleSeconds))
            << "the canvas is at rest under the finger";
        const pf::Point middle = qvtest::windowCentreOf(skewCanvas);
        qvtest::dragFinger(touches, {{middle.x - 100, middle.y}, {middle.x + 100, middle.y}});
    }
    // The sign is left open: the check asks for a clear tilt, not for a direction.
    EXPECT_TRUE(waitFor([&] { return std::abs(skewProcessor->perspectiveVertical()) > 0.02 && qvtest::screenStill(); }))
        << "the drag tilts the picture";
    EXPECT_GT(std::abs(skewProcessor->perspectiveVertical()), 0.02);
    const MVRect skewRect = skewProcessor->cropRectangle();
    // On a tilted picture the full rectangle would take in empty corners, so the chosen one has to
    // be smaller in area than the processor's picture.
    EXPECT_LT(skewRect.width * skewRect.height, skewProcessor->size().width * skewProcessor->size().height);

    accept(touches, *skew);
    ASSERT_EQ(session->project()->editingSteps(), 3u);
    const cv::Mat skewed = session->mainScreenTexture()->image();
    // Flattened: not a pixel is transparent.
    cv::Mat alpha;
    cv::extractChannel(skewed, alpha, 3);
    double lowest = 0;
    cv::minMaxLoc(alpha, &lowest);
    EXPECT_EQ(lowest, 255);
    // The source is the accepted crop, not the photo, because Skew edits the result of the
    // previous step. The background is opaque black, matching the flattened result.
    const cv::Mat skewExpected = expectedCrop(cropped, *skewProcessor, cv::Scalar(0, 0, 0, 255));
    ASSERT_EQ(skewed.size(), skewExpected.size());
    {
        const auto [largest, mean] = interiorDifference(skewed, skewExpected);
        EXPECT_LE(largest, 40);
        EXPECT_LE(mean, 2.5);
    }
    // Copied out before the session is released, as it is compared after the restart.
    const std::string project = session->project()->identifier();
    skew.reset();
    skewProcessor.reset();
    // The session goes before quit(), so nothing held by the test keeps the first run's objects
    // alive into the second.
    session.reset();
    quit();

    // ---- Restart ----
    launch();
    // No photo is opened this time: the application has to bring back its project by itself.
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kCropSettleSeconds).ok());
    auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
    ASSERT_TRUE(reopened) << "the remembered project is opened";
    EXPECT_EQ(reopened->identifier(), project);
    ASSERT_TRUE(main()->session());
    EXPECT_EQ(main()->session()->project()->editingSteps(), 3u);
    // The saved picture is read back and compared with the one held from before quit(). A
    // difference of up to 8 is allowed instead of asking for equal pixels.
    EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), skewed), 8);
}

}  // namespace QVCropRoadTest_
}  // namespace
