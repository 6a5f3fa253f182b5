#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVBandedDraw.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVRenderState.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "platform/graphics/GLFrameGate.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

namespace {

using gputest::GPUTest3;

// A strip budget no strip exceeds: the strips stay as planned.
constexpr std::chrono::nanoseconds kNoBudget = std::chrono::nanoseconds::max();

// The strips of a target cover each of its pixels once, bottom first, each a whole number of tile
// rows but the last; a target of a screen's size, or of two strips, is one strip.
TEST(MVBandedDrawStripsTest, CoverTheTargetOnceInWholeTilesOfRows) {
    struct Case {
        const char* name;
        cv::Rect target;
        std::size_t strips;
    };
    const Case cases[] = {
        {"12 MP photo", {0, 0, 4000, 3000}, 12},          // 256 rows a strip, the last 184
        {"offset and clipped", {10, 37, 2100, 1601}, 4},  // 448 rows a strip
        {"narrow and tall", {0, 0, 100, 40000}, 4},       // 10432 rows a strip
        {"wider than a strip of 64 rows", {0, 0, 40000, 200}, 4},
        {"phone screen", {0, 0, 750, 1334}, 1},
        {"two strips' worth", {0, 0, 2048, 1024}, 1},
        {"empty", {0, 0, 0, 3000}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<cv::Rect> strips = MVBandedDraw::bandsForTarget(c.target);
        ASSERT_EQ(strips.size(), c.strips);
        int next = c.target.y;
        for (std::size_t i = 0; i < strips.size(); ++i) {
            const cv::Rect& strip = strips[i];
            EXPECT_EQ(strip.x, c.target.x);
            EXPECT_EQ(strip.width, c.target.width);
            EXPECT_EQ(strip.y, next);
            if (strips.size() > 1 && i + 1 < strips.size()) {
                EXPECT_EQ(strip.height % MVBandedDraw::kBandRowMultiple, 0);
                EXPECT_LE(static_cast<long long>(strip.area()), std::max<long long>(
                                                                    MVBandedDraw::kBandPixels,
                                                                    1LL * MVBandedDraw::kBandRowMultiple * strip.width));
            }
            next = strip.y + strip.height;
        }
        if (!strips.empty()) {
            EXPECT_EQ(next, c.target.y + c.target.height);
        }
    }
}

// A strip slower than the budget makes the next ones as many whole tiles of rows as fit in it (one
// tile at least); strips well within it grow again, up to their band; others keep their rows.
TEST(MVBandedDrawStripsTest, StripsShrinkToTheBudgetAndGrowBackToTheBand) {
    using std::chrono::milliseconds;
    const int tile = MVBandedDraw::kBandRowMultiple, budget = int(MVBandedDraw::kStripBudget.count());
    struct Case {
        const char* name;
        int rows, drawn;
        milliseconds took;
        int band, next;
    };
    const Case cases[] = {
        {"four budgets' time: a quarter of the rows", 256, 256, milliseconds(4 * budget), 256, 64},
        {"three budgets: whole tiles, rounded down", 448, 448, milliseconds(3 * budget), 448, 128},
        {"very slow: one tile, never less", 256, 256, milliseconds(100 * budget), 256, tile},
        {"a one-tile strip too slow: stays one tile", tile, tile, milliseconds(10 * budget), 256, tile},
        {"within the budget: the same rows", 128, 128, milliseconds(budget * 3 / 4), 256, 128},
        {"quick: twice the rows", 64, 64, milliseconds(1), 448, 128},
        {"quick, up to the band at most", 256, 256, milliseconds(1), 448, 448},
        {"a quick remainder of a band: the rows stay", 256, 56, milliseconds(1), 256, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int next = MVBandedDraw::nextStripRows(c.rows, c.drawn, c.took, c.band);
        EXPECT_EQ(next, c.next);
        EXPECT_TRUE(next % tile == 0 || next == c.band);
    }
}

class MVBandedDrawTest : public GPUTest3 {
protected:
    // Larger than two strips: 3.8 MP, drawn in four strips of 448 rows and one of 8 rows.
    static constexpr int kWidth = 2100, kHeight = 1800;

    // Noise, premultiplied and half transparent in places, so that a seam or a pixel drawn twice
    // (blending over itself) shows.
    static cv::Mat noisePicture(cv::Size size) {
        cv::Mat picture(size, CV_8UC4);
        cv::RNG rng(118);
        rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
        std::vector<cv::Mat> channels;
        cv::split(picture, channels);
        for (int c = 0; c < 3; ++c) cv::min(channels[c], channels[3], channels[c]);
        cv::merge(channels, picture);
        return picture;
    }

    // Runs the body on another thread with a context of the test's sharegroup current there.
    template <class Body>
    void offTheMainThread(Body body) {
        auto other = gputest::makeContext(3, context->sharegroup());
        gputest::onOtherThread([&] {
            MVGLContext::setCurrentContext(other);
            body(*other);
            glFinish();
            MVGLContext::setCurrentContext(nullptr);
        });
    }
};

// A scaled source drawn over a background with blending, once on the main thread (whole) and once
// off it (in strips): every byte the same.
TEST_F(MVBandedDrawTest, PassOffTheMainThreadDrawsInStripsTheSamePixelsAsWhole) {
    const cv::Size size(kWidth, kHeight);
    auto source = MVMMTexture::makeWithImage(noisePicture({kWidth / 3, kHeight / 3}));
    const cv::Mat background(size, CV_8UC4, cv::Scalar(30, 90, 150, 255));
    // A source rectangle off the texel grid, so that every pixel interpolates.
    const cv::Rect2d sourceRect(0.3, 0.7, kWidth / 3.0 - 1.1, kHeight / 3.0 - 0.9);
    const cv::Rect2d targetRect(0, 0, kWidth, kHeight);
    const auto drawInto = [&](const std::shared_ptr<MVTexture>& target) {
        auto drawer = MVRectDrawer::drawerWithSourceTexture(source);
        drawer->setRenderState(MVRenderState::sourceOver());
        drawer->drawRect(targetRect, MVFbo::fboWithTexture(target), sourceRect);
    };

    auto whole = MVMMTexture::makeWithImage(background);
    drawInto(whole);
    auto striped = MVMMTexture::makeWithImage(background);
    int stripsDrawn = 0;
    offTheMainThread([&](MVGLContext& other) {
        drawInto(striped);
        // The same decision on this thread, counted over a framebuffer of the target's size.
        auto fbo = MVFbo::fboWithTexture(striped);
        fbo->bindAndExecute([&] {
            MVBandedDraw::draw(other, [&] { ++stripsDrawn; }, true, pf::GLFrameGate::kLongestWait, kNoBudget);
        });
    });
    EXPECT_EQ(stripsDrawn, 5);

    const cv::Mat expected = whole->image(), actual = striped->image();
    EXPECT_GT(cv::norm(expected, background, cv::NORM_INF), 0) << "the pass drew nothing";
    EXPECT_EQ(cv::norm(actual, expected, cv::NORM_INF), 0);

    // Strips that all take longer than their budget shrink to a tile of rows each: the same bytes.
    auto tiled = MVMMTexture::makeWithImage(background);
    std::vector<int> rows;
    offTheMainThread([&](MVGLContext& other) {
        auto drawer = MVRectDrawer::drawerWithSourceTexture(source);
        drawer->setRenderState(MVRenderState::sourceOver());
        auto fbo = MVFbo::fboWithTexture(tiled);
        fbo->bindAndExecute([&] {
            MVBandedDraw::draw(
                other,
                [&] {
                    rows.push_back(int(other.scissorBox().height));
                    drawer->drawRect(targetRect, fbo, sourceRect);
                },
                true, pf::GLFrameGate::kLongestWait, std::chrono::nanoseconds(0));
        });
    });
    ASSERT_GT(rows.size(), 5u);
    EXPECT_EQ(rows.front(), 448) << "the first strip is a whole band";
    for (std::size_t i = 1; i + 1 < rows.size(); ++i) EXPECT_EQ(rows[i], MVBandedDraw::kBandRowMultiple) << i;
    EXPECT_EQ(cv::norm(tiled->image(), expected, cv::NORM_INF), 0);

    // On the main thread the same framebuffer is drawn once.
    int drawnOnMain = 0;
    MVFbo::fboWithTexture(whole)->bindAndExecute([&] { MVBandedDraw::draw(*context, [&] { ++drawnOnMain; }); });
    EXPECT_EQ(drawnOnMain, 1);
}

// Under whatever state the owner left (blending, a colour mask, its own scissor box), the strips
// stay inside the owner's scissor box, and the scissor test and box come back as they were, also
// when a strip's draw throws.
TEST_F(MVBandedDrawTest, StripsKeepToTheOwnersScissorAndRestoreItUnderAnyAmbientState) {
    const cv::Size size(kWidth, kHeight);
    const cv::Scalar white(255, 255, 255, 255), black(0, 0, 0, 255);
    const cv::Rect ownersBox(100, 150, 1800, 1500);
    for (const auto& ambient : drawertest::hostileAmbientStates()) {
        SCOPED_TRACE(ambient.name);
        auto target = MVMMTexture::makeWithImage(cv::Mat(size, CV_8UC4, black));
        std::vector<cv::Rect2d> boxes;
        offTheMainThread([&](MVGLContext& other) {
            auto fbo = MVFbo::fboWithTexture(target);
            fbo->bindAndDraw([&] {
                other.executeAndPreserveState([&](MVGLContext& current) {
                    ambient.set(current);
                    current.setScissorTestEnabled(true);
                    current.setScissorBox(cv::Rect2d(ownersBox));
                    const MVGLContextValues before = current.valuesForCurrentState();
                    // Strips as planned, however long they take on a busy machine.
                    MVBandedDraw::draw(
                        current,
                        [&] {
                            boxes.push_back(current.scissorBox());
                            // A clear writes what the scissor lets through, as a draw does.
                            MVRenderState::replace().executeInScope(current,
                                                                    [&] { current.clearWithColor({1, 1, 1, 1}); });
                        },
                        true, pf::GLFrameGate::kLongestWait, kNoBudget);
                    EXPECT_TRUE(drawertest::sameState(current.valuesForCurrentState(), before));
                    GLint box[4] = {0, 0, 0, 0};
                    glGetIntegerv(GL_SCISSOR_BOX, box);
                    EXPECT_EQ(cv::Rect(box[0], box[1], box[2], box[3]), ownersBox) << "GL's own scissor box";
                    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));

                    EXPECT_THROW(MVBandedDraw::draw(current, [] { throw std::runtime_error("failed strip"); }),
                                 std::runtime_error);
                    EXPECT_TRUE(drawertest::sameState(current.valuesForCurrentState(), before));
                });
            });
        });
        ASSERT_EQ(boxes.size(), 3u);  // 2.7 MP inside the box, 576 rows a strip
        cv::Rect2d covered;
        for (const auto& box : boxes) {
            EXPECT_EQ(cv::Rect(box), cv::Rect(box) & ownersBox);
            covered = covered.empty() ? box : (covered | box);
        }
        EXPECT_EQ(cv::Rect(covered), ownersBox);
        cv::Mat expected(size, CV_8UC4, black);
        expected(ownersBox).setTo(white);
        EXPECT_EQ(cv::norm(target->image(), expected, cv::NORM_INF), 0);
    }
}

// Code that sets GL's state itself draws in strips clipped by GL's own scissor off the main thread,
// each strip of its target once, and finds the scissor test off and its box as before; on the main
// thread it draws once, unclipped.
TEST_F(MVBandedDrawTest, StripsOfCodeKeepingItsOwnGLStateAreClippedByGLsScissor) {
    const cv::Scalar black(0, 0, 0, 255), white(255, 255, 255, 255);
    const cv::Rect target(0, 100, kWidth, 1400), box(7, 9, 11, 13);
    auto texture = MVMMTexture::makeWithImage(cv::Mat(kHeight, kWidth, CV_8UC4, black));
    std::vector<cv::Rect> scissors;
    offTheMainThread([&](MVGLContext&) {
        MVFbo::fboWithTexture(texture)->bindAndDraw([&] {
            glDisable(GL_SCISSOR_TEST);
            glScissor(box.x, box.y, box.width, box.height);
            glClearColor(1, 1, 1, 1);
            MVBandedDraw::drawClippedByGL(
                target,
                [&] {
                    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
                    GLint b[4] = {0, 0, 0, 0};
                    glGetIntegerv(GL_SCISSOR_BOX, b);
                    scissors.emplace_back(b[0], b[1], b[2], b[3]);
                    // A clear writes what the scissor lets through, as a draw does: unclipped, all of it.
                    glClear(GL_COLOR_BUFFER_BIT);
                },
                kNoBudget);
            EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
            GLint b[4] = {0, 0, 0, 0};
            glGetIntegerv(GL_SCISSOR_BOX, b);
            EXPECT_EQ(cv::Rect(b[0], b[1], b[2], b[3]), box);
        });
    });
    ASSERT_EQ(scissors.size(), 4u);  // 2.9 MP: three strips of 448 rows and one of 56
    cv::Rect covered;
    for (const cv::Rect& s : scissors) covered = covered.empty() ? s : (covered | s);
    EXPECT_EQ(covered, target);
    cv::Mat expected(kHeight, kWidth, CV_8UC4, black);
    expected(target).setTo(white);
    EXPECT_EQ(cv::norm(texture->image(), expected, cv::NORM_INF), 0);

    int drawnOnMain = 0;
    MVBandedDraw::drawClippedByGL(target, [&] {
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        ++drawnOnMain;
    });
    EXPECT_EQ(drawnOnMain, 1);
}

// A window's frame that begins while a pass is drawn in strips goes before the pass's next strip:
// the strip waits at the frame gate until the frame has been queued, then the rest follow. (The
// wait is given a bound it never reaches here, so that only the frame's end lets it pass.)
TEST_F(MVBandedDrawTest, AFrameBegunWhileStripsAreDrawnGoesBeforeTheNextStrip) {
    auto target = MVMMTexture::makeWithImage(cv::Mat(kHeight, kWidth, CV_8UC4, cv::Scalar(0, 0, 0, 255)));
    auto other = gputest::makeContext(3, context->sharegroup());
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> order;
    bool firstStripDrawn = false, frameBegun = false;
    std::atomic<bool> passDrawn{false};
    std::thread pass([&] {
        MVGLContext::setCurrentContext(other);
        MVFbo::fboWithTexture(target)->bindAndExecute([&] {
            MVBandedDraw::draw(
                *other,
                [&] {
                    std::unique_lock lock(mutex);
                    order.push_back("strip");
                    if (firstStripDrawn) return;
                    firstStripDrawn = true;
                    changed.notify_all();
                    changed.wait(lock, [&] { return frameBegun; });
                },
                true, std::chrono::minutes(10), kNoBudget);
        });
        glFinish();
        MVGLContext::setCurrentContext(nullptr);
        passDrawn = true;
    });
    std::optional<pf::GLFrameGate::Frame> frame;
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return firstStripDrawn; });
        frame.emplace();
        frameBegun = true;
    }
    changed.notify_all();
    // The pass comes to the gate before its second strip (or, if it does not wait there, ends).
    while (pf::GLFrameGate::waitingThreads() == 0 && !passDrawn) std::this_thread::yield();
    {
        std::lock_guard lock(mutex);
        order.push_back("frame");
    }
    frame.reset();
    pass.join();
    EXPECT_EQ(order, (std::vector<std::string>{"strip", "frame", "strip", "strip", "strip", "strip"}));
}

}  // namespace
