/*
 * Tests a circular patch retouch through pixels read back from the GPU, then the ring of candidate
 * sources and the overlay that draws the two circles and their arrow. The fixture holds one
 * processor over an input, a mask and an output texture; place() sets mode and geometry, and
 * render() processes and reads the output. Results are compared with the photo, a second render or
 * an OpenCV result, inside a disc or along a circle. Settings stay in the processor, so one step's
 * values carry into the next unless the model is reset or make() builds a new processor.
 */
#include "app/features/retouch/QVCircularPatchProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <opencv2/imgproc.hpp>
#ifdef QV_HAVE_OPENCV_PHOTO
#include <opencv2/photo.hpp>
#endif
#include "tests/support/ReferenceTools.h"

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVKit/MVException.h"
#include "app/features/retouch/QVCircularPatchOverlayView.h"
#include "app/features/retouch/QVCircularPatchPotentialSourcesGenerator.h"
#include "app/features/retouch/QVRetouchFeatureClasses.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "platform/runtime/KeyedArchiver.h"
#include "platform/runtime/KeyedUnarchiver.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "platform/ui/views/Window.h"
#include "platform/graphics/Screen.h"

namespace {
namespace QVCircularPatchProcessorTest_ {

class QVCircularPatchProcessorTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        QVRetouchFeaturesRegisterClasses();
        // Width and height differ, so swapped axes in a render would show against the photo.
        photo = qvtest::fixturePhotoRGBA("photos/building.jpg", {401, 301});
        make(photo);
    }
    // Replaces the textures and the processor together. Settings made before a call are gone
    // afterwards, so a test that brings its own image calls this first and sets radius, flip and
    // the rest after it. The mask is 255 throughout and has the image's size.
    void make(const cv::Mat& image) {
        input = MVMMTexture::makeWithImage(image);
        output = MVTexture::byteRGBATextureWithSize(image.size());
        mask = MVMMTexture::makeWithImage(cv::Mat(image.size(), CV_8U, cv::Scalar(255)));
        processor = std::make_shared<QVCircularPatchProcessor>(input, mask, output);
    }
    // Sets mode, radius and the two centres and nothing else: flip, rotation and feathering keep
    // what an earlier step gave them. Nothing is drawn until render().
    void place(std::uint64_t mode, pf::Point source, pf::Point target, double radius) {
        processor->setCircularPatchMode(QVCircularPatchMode(mode));
        processor->setRadius(radius);
        processor->setSourceCenter(source);
        processor->setTargetCenter(target);
    }
    cv::Mat render() {
        processor->process();
        return output->image();
    }
    // The whole input copied, then the patch: what the processor gives without its upkeep.
    cv::Mat fullRender() {
        // Overwrites the same output texture that render() writes, so a result to be compared with
        // it has to be read before this call.
        processor->invalidateOutput();
        return render();
    }

    cv::Mat photo;
    std::shared_ptr<MVTexture> input, output, mask;
    std::shared_ptr<QVCircularPatchProcessor> processor;
};

// Gives 255 where a pixel's centre is within the radius, the rim included. Around (10, 10) with
// radius 1, pixel (9, 9) has its centre about 0.71 away and is in; pixel (8, 9) is about 1.58 away
// and is out.
cv::Mat discMask(cv::Size size, pf::Point center, double radius) {
    cv::Mat m(size, CV_8U, cv::Scalar(0));
    // Pixel centres lie at half coordinates.
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            if (std::hypot(x + 0.5 - center.x, y + 0.5 - center.y) <= radius) m.at<std::uint8_t>(y, x) = 255;
    return m;
}

// Largest absolute difference in one of the first three channels, over the pixels where the mask
// is not zero. Alpha is left out, so two images that differ in opacity alone give 0.
int largestDifferenceIn(const cv::Mat& a, const cv::Mat& b, const cv::Mat& where) {
    cv::Mat d;
    cv::absdiff(a, b, d);
    double largest = 0;
    std::vector<cv::Mat> channels;
    cv::split(d, channels);
    for (int c = 0; c < 3; ++c) {
        double m = 0;
        cv::minMaxLoc(channels[c], nullptr, &m, nullptr, nullptr, where);
        largest = std::max(largest, m);
    }
    return static_cast<int>(largest);
}

// Mean colour distance along the circle of the given radius around the centre, between two images.
double rimError(const cv::Mat& a, const cv::Mat& b, pf::Point center, double radius) {
    double sum = 0;
    int count = 0;
    // One sample per degree. At radius 36 the circle is about 226 pixels long, so some pixels are
    // counted more than once, which a mean tolerates.
    for (int i = 0; i < 360; ++i) {
        const double t = i * std::numbers::pi / 180;
        // Truncation gives the pixel that contains the point, since pixel x spans x to x + 1. The
        // indices are not checked against the image: the circle must lie wholly inside it, as 280
        // ± 36 by 190 ± 36 does in 401 by 301.
        const int x = static_cast<int>(center.x + radius * std::cos(t)), y = static_cast<int>(center.y + radius * std::sin(t));
        const cv::Vec4b p = a.at<cv::Vec4b>(y, x), q = b.at<cv::Vec4b>(y, x);
        sum += std::sqrt(std::pow(p[0] - q[0], 2) + std::pow(p[1] - q[1], 2) + std::pow(p[2] - q[2], 2));
        ++count;
    }
    return sum / count;
}

TEST_F(QVCircularPatchProcessorTest, CreationChecksItsTexturesAndStartsAsAPassthrough) {
    // The output may not be the input itself, and neither the input nor the mask may be null; each
    // is refused in the constructor.
    EXPECT_THROW(QVCircularPatchProcessor(input, mask, input), MVInvalidArgumentException);
    EXPECT_THROW(QVCircularPatchProcessor(input, nullptr, output), MVInvalidArgumentException);
    EXPECT_THROW(QVCircularPatchProcessor(nullptr, mask, output), MVInvalidArgumentException);

    EXPECT_EQ(processor->circularPatchMode().value(), QVCircularPatchModeNone);
    EXPECT_TRUE(qv_pointIsNull(processor->sourceCenter()));
    EXPECT_TRUE(qv_pointIsNull(processor->targetCenter()));
    EXPECT_EQ(processor->radius(), 0);
    EXPECT_EQ(processor->alpha(), 1);
    EXPECT_EQ(processor->smoothingAlpha(), 1);
    EXPECT_FALSE(processor->shouldDrawPatch());
    EXPECT_EQ(processor->inputModel(), processor->defaultInputModel());
    EXPECT_EQ(qvtest::largestDifference(render(), photo), 0) << "a new processor copies its input";
    EXPECT_FALSE(qv_pointIsNull({1, std::nan("")})) << "null only when both are NaN";
}

TEST_F(QVCircularPatchProcessorTest, RotationFollowsTheFlipAndFeatheringIsBounded) {
    // The engine keeps its own angle beside the processor's, and this test compares the two.
    auto& engine = *processor->processor();
    processor->setRotation(0.5);
    EXPECT_DOUBLE_EQ(engine.rotation(), 0.5);
    processor->setFlip(true);
    EXPECT_DOUBLE_EQ(engine.rotation(), 0.5) << "flipping turns nothing";
    // The engine's angle moves by the change in rotation, with its sign reversed while flipped:
    // from 0.5 to 1.0 is a change of +0.5, so the engine goes from 0.5 to 0.5 - 0.5 = 0. The
    // processor still reports the 1.0 it was given.
    processor->setRotation(1.0);
    EXPECT_DOUBLE_EQ(engine.rotation(), 0.0) << "a flipped source turns the other way";
    EXPECT_DOUBLE_EQ(processor->rotation(), 1.0);
    // A refused value must leave the old one in place, here 1.0 and below a feathering of 0.
    EXPECT_THROW(processor->setRotation(std::nan("")), MVInvalidArgumentException);
    EXPECT_DOUBLE_EQ(processor->rotation(), 1.0);

    EXPECT_THROW(processor->setFeatheringAlpha(1.5), MVInvalidArgumentException);
    EXPECT_DOUBLE_EQ(processor->featheringAlpha(), 0);
    // The upper bound belongs to the range: 1 is accepted where 1.5 was not.
    processor->setFeatheringAlpha(1);
    EXPECT_DOUBLE_EQ(engine.featheringAlpha(), 1);
}

TEST_F(QVCircularPatchProcessorTest, TheBestSourceIsObservedAndNoneStopsOnlyTheDrawing) {
    place(QVCircularPatchModePatch, {100, 100}, {250, 150}, 30);
    int heard = 0;
    auto observation = qv_observe(*processor, "sourceCenter", [&](const pf::Value&, const pf::Value&) { ++heard; });
    // Picks one of the two centres and assigns it as the source. The assignment has to reach
    // observers of the "sourceCenter" key, or a listener would keep showing the old place.
    processor->setBestSourceCenterForCenters({{60, 60}, {320, 220}});
    EXPECT_GE(heard, 1);
    const cv::Mat patched = render();
    EXPECT_GT(qvtest::largestDifference(patched, photo), 10);
    // None hides the patch without forgetting it: centres and radius survive, so going back to
    // Patch must reproduce the earlier image exactly, with no new call to place().
    processor->setCircularPatchMode(QVCircularPatchMode(QVCircularPatchModeNone));
    EXPECT_EQ(qvtest::largestDifference(render(), photo), 0);
    processor->setCircularPatchMode(QVCircularPatchMode(QVCircularPatchModePatch));
    EXPECT_EQ(qvtest::largestDifference(render(), patched), 0);
}

// A drag renders the patch many times; each render restores only the square of the patch before it
// and must give what a whole copy gives, also when the patch leaves the photo, the input changes
// underneath or someone else writes the output.
TEST_F(QVCircularPatchProcessorTest, RestoringOnlyThePreviousPatchGivesTheFullRender) {
    place(QVCircularPatchModePatch, {80, 90}, {200, 150}, 40);
    struct Step {
        pf::Point source, target;
        double radius;
        std::uint64_t mode;
    };
    // The second circle leaves the photo on the left and at the bottom (20 - 55 < 0, 280 + 55 >
    // 301), the third on the right and at the top (395 + 30 > 401, 5 - 30 < 0). The None step has
    // to remove the patch before it while drawing nothing itself, and the last one grows to radius
    // 70.
    const Step steps[] = {{{90, 95}, {210, 160}, 40, QVCircularPatchModePatch},
                          {{300, 80}, {20, 280}, 55, QVCircularPatchModeHeal},
                          {{300, 80}, {395, 5}, 30, QVCircularPatchModeClone},
                          {{100, 200}, {150, 60}, 12, QVCircularPatchModeNone},
                          {{100, 200}, {150, 60}, 70, QVCircularPatchModePatch}};
    for (const Step& step : steps) {
        place(step.mode, step.source, step.target, step.radius);
        const cv::Mat kept = render();
        // The full render leaves this step's patch in the output, so the next step again starts
        // with an old patch to take away.
        EXPECT_EQ(qvtest::largestDifference(kept, fullRender()), 0) << step.target.x;
    }
    // Someone else writes the output: the next render copies everything.
    output->clearWithColor(MVVector4{0, 0, 0, 0});
    // Restoring just the old square would leave zeros over the rest of the output, so the
    // processor has to notice that its texture was written by another hand.
    const cv::Mat afterClear = render();
    EXPECT_EQ(qvtest::largestDifference(afterClear, fullRender()), 0);
    // The input changes: likewise.
    const cv::Mat flipped = [&] {
        cv::Mat f;
        cv::flip(photo, f, 0);
        return f;
    }();
    // The texture object stays the same and only its content changes, so comparing pointers would
    // not reveal it.
    input->load(flipped);
    const cv::Mat afterInput = render();
    EXPECT_EQ(qvtest::largestDifference(afterInput, fullRender()), 0);
    // Outside the last patch's square the output is the input.
    const cv::Rect square(cv::Rect2d(processor->patchedRect()));
    cv::Mat outside(photo.size(), CV_8U, cv::Scalar(255));
    outside(square).setTo(0);
    EXPECT_EQ(largestDifferenceIn(afterInput, flipped, outside), 0);
}

// Clone against OpenCV's affine warp of the source disc (turned by minus the engine's rotation,
// mirrored by the flip), away from the rim; Heal and Patch must meet the target's surroundings
// along the rim better than Clone does, and about as well as OpenCV's seamless clone of the same
// disc does.
TEST_F(QVCircularPatchProcessorTest, CloneMatchesAnAffineWarpAndHealAndPatchMeetTheRim) {
    const pf::Point source{120, 110}, target{280, 190};
    const double radius = 40;
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip);
        // Clears the flip and rotation of the previous round, so both rounds turn from the same
        // start.
        processor->resetInputModel();
        place(QVCircularPatchModeClone, source, target, radius);
        // The flip comes before the rotation because the order decides the engine's sign: turning
        // by 0.4 from zero gives 0.4 unflipped and -0.4 flipped. Theta is therefore read back from
        // the engine instead of being taken as 0.4.
        processor->setFlip(flip);
        processor->setRotation(0.4);
        const double theta = processor->processor()->rotation();
        const cv::Mat cloned = render();
        // Output pixel p (OpenCV coordinates, pixel centres at integers) reads the input at
        // S + A (p + 0.5 - T) - 0.5 with A = R(-theta) diag(mirror, 1).
        const double m = flip ? -1 : 1, c = std::cos(-theta), s = std::sin(-theta);
        const cv::Matx22d A(c * m, -s, s * m, c);
        // The 0.5 shifts convert between half-coordinate pixel centres and OpenCV's integer ones.
        // The output position (279.5, 189.5), which is the target centre, then reads the input at
        // (119.5, 109.5), the source centre, whatever the turn or flip.
        const cv::Vec2d offset = cv::Vec2d(source.x - 0.5, source.y - 0.5) - A * cv::Vec2d(target.x - 0.5, target.y - 0.5);
        const cv::Mat M = (cv::Mat_<double>(2, 3) << A(0, 0), A(0, 1), offset[0], A(1, 0), A(1, 1), offset[1]);
        cv::Mat warped;
        // M already leads from output to input, and WARP_INVERSE_MAP stops OpenCV from inverting
        // it. The source disc spans 80 to 160 by 70 to 150, inside the photo, so the border mode
        // does not affect the pixels compared.
        cv::warpAffine(photo, warped, M, photo.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REFLECT);
        // Compared up to 32 of the 40 pixels of radius, with 4 levels left for differences in
        // interpolation. Beyond 42 pixels the photo has to be untouched to the last level.
        EXPECT_LE(largestDifferenceIn(cloned, warped, discMask(photo.size(), target, radius * 0.8)), 4);
        EXPECT_EQ(largestDifferenceIn(cloned, photo, ~discMask(photo.size(), target, radius + 2)), 0);
    }

    // Drops the flip and rotation left by the loop, which place() would not clear; otherwise the
    // rim errors below would describe a turned source.
    processor->resetInputModel();
    place(QVCircularPatchModeClone, source, target, radius);
    // Measured at radius 36, just inside the rim, against the photo's own colours there: the
    // smaller the distance, the better the patch runs into its surroundings.
    const double cloneError = rimError(render(), photo, target, radius * 0.9);
    place(QVCircularPatchModePatch, source, target, radius);
    const double patchError = rimError(render(), photo, target, radius * 0.9);
    place(QVCircularPatchModeHeal, source, target, radius);
    const double healError = rimError(render(), photo, target, radius * 0.9);
    EXPECT_LT(patchError, cloneError);
    EXPECT_LT(healError, cloneError);

#ifdef QV_HAVE_OPENCV_PHOTO
    cv::Mat bgr, seamless;
    cv::cvtColor(photo, bgr, cv::COLOR_RGBA2BGR);
    cv::Mat shifted;
    // Moves the photo by (160, 80), target minus source, so the source disc comes to lie over the
    // target. Without the inverse flag warpAffine takes this as a forward map.
    const cv::Mat T = (cv::Mat_<double>(2, 3) << 1, 0, target.x - source.x, 0, 1, target.y - source.y);
    cv::warpAffine(bgr, shifted, T, bgr.size());
    // seamlessClone centres the mask's bounding box on the given point. The disc is already
    // centred on the target, so passing the target again moves nothing.
    cv::seamlessClone(shifted, bgr, discMask(photo.size(), target, radius), cv::Point(int(target.x), int(target.y)),
                      seamless, cv::NORMAL_CLONE);
    cv::Mat seamlessRGBA;
    cv::cvtColor(seamless, seamlessRGBA, cv::COLOR_BGR2RGBA);
    const double seamlessError = rimError(seamlessRGBA, photo, target, radius * 0.9);
    EXPECT_LT(seamlessError, cloneError) << "the reference meets the rim better than a clone";
    // Heal must meet the rim as well as the reference does, Patch close to it.
    EXPECT_LE(healError, 1.1 * seamlessError) << "clone " << cloneError << ", seamless " << seamlessError;
    // If the reference error were 10, Heal could reach 11 and Patch 15.
    EXPECT_LE(patchError, 1.5 * seamlessError) << "clone " << cloneError << ", seamless " << seamlessError;
#else
    QV_SKIP_WITHOUT_REFERENCE_TOOL("OpenCV's photo module is not installed");
#endif
}

TEST_F(QVCircularPatchProcessorTest, TheInputModelKeepsTheNullPointThroughAKeyedArchive) {
    // Taken before any centre is set, so the archive has to carry the null points, which are NaN
    // in both coordinates.
    const pf::Dictionary model = processor->inputModel();
    auto data = pf::KeyedArchiver::archivedData(pf::Value(model));
    ASSERT_TRUE(data.ok()) << data.error().debugDescription();
    auto back = pf::KeyedUnarchiver::unarchive(*data);
    ASSERT_TRUE(back.ok()) << back.error().debugDescription();
    const pf::Dictionary* restored = back->asDictionary();
    ASSERT_TRUE(restored);
    // Gives the processor real centres and a mode first; without this the checks below would hold
    // even if setInputModel() did nothing.
    place(QVCircularPatchModePatch, {10, 10}, {50, 50}, 5);
    processor->setInputModel(*restored);
    // NaN is not equal to itself, so a null point is tested with qv_pointIsNull and not by
    // comparison.
    EXPECT_TRUE(qv_pointIsNull(processor->sourceCenter()));
    EXPECT_TRUE(qv_pointIsNull(processor->targetCenter()));
    EXPECT_EQ(processor->circularPatchMode().value(), QVCircularPatchModeNone);
}

// --- Candidates.

TEST(QVCircularPatchPotentialSourcesGeneratorTest, TheRingAndItsFittingRule) {
    EXPECT_THROW(QVCircularPatchPotentialSourcesGenerator({100, 100}, 0), MVInvalidArgumentException);
    // Compares lists in order, so the place where the ring starts and the direction in which it
    // runs are part of what is tested.
    auto near = [](const std::vector<pf::Point>& a, const std::vector<pf::Point>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::abs(a[i].x - b[i].x) > 1e-9 || std::abs(a[i].y - b[i].y) > 1e-9) return false;
        return true;
    };
    struct Case {
        pf::Size size;
        pf::Point target;
        double radius;
        std::vector<pf::Point> expected;
    };
    // The ring has three times the radius, starts at +x and runs towards +y: target (100, 100)
    // with radius 10 gives (130, 100) first, then (100, 130). In the second case (-10, 100) does
    // not fit and is left out, leaving three. In the third, (37, 7) is clamped to (15, 7) and
    // (-23, 7) to (0, 7).
    const Case cases[] = {
        {{1000, 1000}, {100, 100}, 10, {{130, 100}, {100, 130}, {70, 100}, {100, 70}}},
        {{1000, 1000}, {20, 100}, 10, {{50, 100}, {20, 130}, {20, 70}}},
        // Smaller than the circle: nothing fits, all four come back clamped.
        {{15, 15}, {7, 7}, 10, {{15, 7}, {7, 15}, {0, 7}, {7, 0}}},
        // (130, 100) with radius 10 touches the right edge at 140: it fits.
        {{140, 1000}, {100, 100}, 10, {{130, 100}, {100, 130}, {70, 100}, {100, 70}}},
    };
    for (const Case& c : cases) {
        QVCircularPatchPotentialSourcesGenerator generator(c.size, 4);
        EXPECT_TRUE(near(generator.sourceCenterCandidatesForTargetCenter(c.target, c.radius), c.expected))
            << c.target.x << " in " << c.size.width;
    }
    // A ring of 300 around (2000, 1500) fits well inside 4000 by 3000, so no candidate is dropped
    // and index 1 is one step of 14.4 degrees: about (2290.6, 1574.6).
    QVCircularPatchPotentialSourcesGenerator heal({4000, 3000}, 25);
    const auto ring = heal.sourceCenterCandidatesForTargetCenter({2000, 1500}, 100);
    ASSERT_EQ(ring.size(), 25u);
    EXPECT_NEAR(ring[1].x, 2000 + 300 * std::cos(2 * std::numbers::pi / 25), 1e-9);
    EXPECT_NEAR(ring[1].y, 1500 + 300 * std::sin(2 * std::numbers::pi / 25), 1e-9);
}

// A synthetic photo whose only patch matching the target's surroundings lies on the ring: that
// candidate wins, also with the source turned and mirrored.
TEST_F(QVCircularPatchProcessorTest, TheAutomaticSourceFindsTheOnlyMatchingSurroundings) {
    const cv::Size size(300, 300);
    const pf::Point target{150, 150};
    const double radius = 20;
    QVCircularPatchPotentialSourcesGenerator generator({300, 300}, 25);
    const auto candidates = generator.sourceCenterCandidatesForTargetCenter(target, radius);
    // Candidate 7 is used by index below, which needs the full ring. With radius 20 it spans 70 to
    // 230 in a 300 pixel image, so nothing is dropped.
    ASSERT_EQ(candidates.size(), 25u);
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip);
        // Noise everywhere; the ring around the target and the one around candidate 7 are the same
        // radial colour ramp (rotation and mirror invariant).
        cv::Mat image(size, CV_8UC4);
        // The upper bound of randu is exclusive, so 256 lets a channel reach 255.
        cv::randu(image, cv::Scalar(0, 0, 0, 255), cv::Scalar(256, 256, 256, 256));
        image.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 255; });
        for (pf::Point c : {target, candidates[7]})
            for (int y = int(c.y - radius - 4); y <= int(c.y + radius + 4); ++y)
                for (int x = int(c.x - radius - 4); x <= int(c.x + radius + 4); ++x) {
                    // Distances are taken from pixel centres to the exact candidate centre, which
                    // is not a whole number. The two discs of radius 24 lie 60 apart and so do not
                    // overwrite each other.
                    const double d = std::hypot(x + 0.5 - c.x, y + 0.5 - c.y);
                    if (d > radius + 4) continue;
                    // At the rim, d = 20, the colour is (120, 135, 128); at the disc's edge, d =
                    // 24, it is (144, 111, 128). Colour depends on distance alone.
                    const auto v = static_cast<std::uint8_t>(std::clamp(d * 6, 0.0, 255.0));
                    image.at<cv::Vec4b>(y, x) = {v, static_cast<std::uint8_t>(255 - v), 128, 255};
                }
        make(image);
        processor->setRadius(radius);
        processor->setFlip(flip);
        processor->setRotation(0.7);
        processor->setTargetCenter(target);
        // Takes nothing but the candidates; radius, flip, rotation and target come from the
        // processor and must be set before this call.
        processor->setBestSourceCenterForCenters(candidates);
        EXPECT_NEAR(processor->sourceCenter().x, candidates[7].x, 1e-9);
        EXPECT_NEAR(processor->sourceCenter().y, candidates[7].y, 1e-9);
    }
}

// --- Overlay geometry.

class FixedOverlayCoordinates : public QVCircularPatchOverlayCoordinateProvider {
public:
    // Fixed values stand in for a canvas, so the overlay's points can be worked out by hand: at
    // scale 2, content position 300 falls at 150 points.
    FixedOverlayCoordinates(double scale, double zoom) : scale_(scale), zoom_(zoom) {}
    double contentScaleFactor() const override { return scale_; }
    double zoomScale() const override { return zoom_; }

private:
    double scale_, zoom_;
};

// Looks at the points that define the path's elements, not at the line between them. A position
// halfway along a shaft is not found; its ends are. The tolerance applies to x and y separately.
bool pathHasPoint(const pf::Path& path, pf::Point p, double tolerance = 1e-6) {
    bool found = false;
    path.forEachElement([&](const pf::PathElement& e) {
        for (const pf::Point& q : e.points)
            if (std::abs(q.x - p.x) < tolerance && std::abs(q.y - p.y) < tolerance) found = true;
    });
    return found;
}

TEST(QVCircularPatchOverlayViewTest, TheArrowAndTheGapOfTheWorkedExample) {
    EXPECT_THROW(QVCircularPatchOverlayView(nullptr), MVInvalidArgumentException);
    auto overlay = QVCircularPatchOverlayView::make(std::make_shared<FixedOverlayCoordinates>(2, 1));
    EXPECT_EQ(overlay->sourceLayer()->opacity(), 0);
    // The centres start out null, so a model has to be set before the first update.
    EXPECT_THROW(overlay->updateWithTransform(pf::AffineTransform::identity()), MVInvalidArgumentException)
        << "null centres are refused";
    overlay->setCircularPatchMode(QVCircularPatchMode(QVCircularPatchModePatch));
    // Source directly left of the target, 200 content pixels apart, radius 40.
    overlay->setOverlayModel({{300, 300}, {100, 300}, 40, 0});
    // 40 content pixels at scale 2 and zoom 1 are 20 points.
    EXPECT_DOUBLE_EQ(overlay->transformedRadius(), 20);
    // Zero does not stand for +x here: an arrow pointing right reads as minus a quarter turn.
    EXPECT_DOUBLE_EQ(overlay->sourceTargetAngle(), -std::numbers::pi / 2);
    overlay->updateWithTransform(pf::AffineTransform::identity());
    const pf::Path source = *overlay->sourceLayer()->path();
    // The source centre lies at (50, 150) points: the shaft from 20 to 70 points, the tip at 75,
    // pointing right.
    EXPECT_TRUE(pathHasPoint(source, {70, 150}));
    EXPECT_TRUE(pathHasPoint(source, {120, 150}));
    // The centres are 100 points apart. Less the target's radius of 20 and a margin of 5, the tip
    // is 75 from the source centre, at x = 50 + 75 = 125. The head's base lies 5 back, at 120, and
    // reaches 5 to either side.
    EXPECT_TRUE(pathHasPoint(source, {125, 150}));
    EXPECT_TRUE(pathHasPoint(source, {120, 145}));
    EXPECT_TRUE(pathHasPoint(source, {120, 155}));
    // The rotation tick along +x, inward from the rim.
    EXPECT_TRUE(pathHasPoint(source, {60, 150}));
    // The rim's gap of 10 points (0.5 radians) is centred on the arrow: the arc starts at +0.25 rad.
    const pf::PathElement first = source.element(0);
    EXPECT_NEAR(first.points[0].x, 50 + 20 * std::cos(0.25), 1e-6);
    EXPECT_NEAR(first.points[0].y, 150 + 20 * std::sin(0.25), 1e-6);
    const pf::Rect target = overlay->targetLayer()->path()->boundingBox();
    EXPECT_NEAR(target.midX(), 150, 1e-6);
    EXPECT_NEAR(target.width(), 40, 1e-6);

    // Overlapping circles: the arrow shrinks to its head at the rim.
    overlay->setOverlayModel({{130, 300}, {100, 300}, 40, 0});
    // The centres are now 15 points apart, so 15 - 20 - 5 would put the tip behind the source
    // centre. It stays at the rim plus the head instead: 50 + 20 + 5 = 75.
    overlay->updateWithTransform(pf::AffineTransform::identity());
    EXPECT_TRUE(pathHasPoint(*overlay->sourceLayer()->path(), {75, 150}));

    // Heal shows only the target; None clears both.
    overlay->setCircularPatchMode(QVCircularPatchMode(QVCircularPatchModeHeal));
    // In Heal the source layer has a path without elements, after an update; None takes the path
    // away at once, without one. Code that reads the path has to tell empty from absent.
    overlay->updateWithTransform(pf::AffineTransform::identity());
    EXPECT_TRUE(overlay->sourceLayer()->path()->isEmpty());
    EXPECT_FALSE(overlay->targetLayer()->path()->isEmpty());
    overlay->setCircularPatchMode(QVCircularPatchMode(QVCircularPatchModeNone));
    EXPECT_FALSE(overlay->sourceLayer()->path());
    EXPECT_FALSE(overlay->targetLayer()->path());

    bool called = false;
    overlay->setSourceAndTargetState(QVCircularPatchOverlayStateInactive, false, [&] { called = true; });
    EXPECT_TRUE(called) << "an unanimated change completes at once";
    EXPECT_DOUBLE_EQ(overlay->targetLayer()->opacity(), 0.4);
    EXPECT_DOUBLE_EQ(overlay->sourceLayer()->lineWidth(), 1.5);
}


// The widget drawn by the toolkit's compositor in an offscreen window: the arrow's tip and the
// rim's gap fall on the pixels the worked example's numbers give, and a state change fades over
// 0.1 s and then completes.
class QVCircularPatchOverlayScreenshotTest : public qvtest::UITest {};

TEST_F(QVCircularPatchOverlayScreenshotTest, TheTipAndTheGapLandWhereTheNumbersSay) {
    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    const double scale = window->screen()->scale();
    // The provider takes the window's own scale and the model below is multiplied by it, so
    // positions in points hold on a screen of whatever scale.
    auto overlay = QVCircularPatchOverlayView::make(std::make_shared<FixedOverlayCoordinates>(scale, 1));
    overlay->setFrame(window->bounds());
    window->addSubview(overlay);
    overlay->setCircularPatchMode(QVCircularPatchMode(QVCircularPatchModePatch));
    // Radius 20 points, the centres 100 points apart at zoom 1: the source at (60, 150) points.
    const double r = 20 * scale;
    overlay->setOverlayModel({{160 * scale, 150 * scale}, {60 * scale, 150 * scale}, r, 0});
    overlay->updateWithTransform(pf::AffineTransform::identity());
    bool done = false;
    overlay->setSourceAndTargetState(QVCircularPatchOverlayStateActive, true, [&] { done = true; });
    advance(0.05);
    EXPECT_FALSE(done);
    // The state reads as Active at once, while the fade is still running and the completion has
    // not been called.
    EXPECT_EQ(overlay->sourceState(), QVCircularPatchOverlayStateActive);
    advance(0.06);
    // The clock stands at 0.11 s after the previous step, past the fade's end; one more frame
    // gives the completion time to arrive.
    advance(1.0 / 60);
    EXPECT_TRUE(done) << "the fade ends after 0.1 s";

    auto shot = window->renderImage();
    ASSERT_TRUE(shot.ok()) << shot.error().debugDescription();
    const cv::Mat& px = (*shot)->mat();
    // The brightest pixel near a point in points (a 2-pixel neighbourhood).
    auto brightness = [&](pf::Point p) {
        int best = 0;
        // The screenshot is in pixels, hence the scale. There is no bounds check, so the point
        // must lie at least 2 pixels inside the image.
        const int cx = static_cast<int>(std::lround(p.x * scale)), cy = static_cast<int>(std::lround(p.y * scale));
        for (int y = cy - 2; y <= cy + 2; ++y)
            for (int x = cx - 2; x <= cx + 2; ++x) {
                const cv::Vec4b v = px.at<cv::Vec4b>(y, x);
                // The mean of the colour channels weighted by alpha: white at alpha 128 counts as
                // 255 * 128 / 255 = 128.
                best = std::max(best, (v[0] + v[1] + v[2]) / 3 * v[3] / 255);
            }
        return best;
    };
    EXPECT_GT(brightness({60 + 74.5, 150}), 150) << "the tip at 75 points";
    // 77.5 lies midway between the tip at 75 and the target's rim at 80, so neither should light
    // it.
    EXPECT_LT(brightness({60 + 77.5, 150}), 60) << "nothing past the tip";
    EXPECT_GT(brightness({60 - 20, 150}), 150) << "the rim opposite the arrow";
    // The gap is 10 points on a radius of 20, or 0.25 radians to each side of the arrow: 0.17
    // falls inside it, about 3.4 points below the shaft, and 0.4 lies beyond it on the drawn rim.
    EXPECT_LT(brightness({60 + 20 * std::cos(0.17), 150 + 20 * std::sin(0.17)}), 60) << "the gap beside the arrow";
    EXPECT_GT(brightness({60 + 20 * std::cos(0.4), 150 + 20 * std::sin(0.4)}), 150) << "the rim past the gap";
    EXPECT_GT(brightness({60, 150 + 20}), 150) << "the rim below the centre";
    EXPECT_GT(brightness({160, 150 - 20}), 150) << "the target circle";
}

}  // namespace QVCircularPatchProcessorTest_
}  // namespace
