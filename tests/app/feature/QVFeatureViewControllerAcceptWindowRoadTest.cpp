// A road through the application's desktop window over a 12-megapixel photo (4000 × 3000), once,
// as a hand goes: Clarity opened by a click on its row in the features pane, a preset clicked, the
// edit accepted with ✓. On a software renderer the long work of each step (the screen's first
// picture, the full-size result, the edit's files) runs off the main thread, and all the while the
// window goes on drawing: the opening transition, the progress over the last picture of the canvas
// while the full-size result renders, the transition back, until the accepted photo shows. And a
// new user's first accept, with the tool tips on: the Compare tip up over the progress bar when ✓
// is clicked, and what shows under the bar watched until the screen goes.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

#include "MVEngine/gpu/MVBandedDraw.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/views/QVProgressAnimationView.h"
#include "app/features/tone/QVClarityViewController.h"
#include "app/tutorials/QVToolTipView.h"
#include "app/tutorials/QVToolTipsBehavior.h"
#include "platform/ui/input/WindowHost.h"
#include "tests/app/features/FeatureWindowRoadSupport.h"
#include "tests/support/TestSupport.h"

namespace qvtest {

namespace {

const cv::Size kPhotoSize(4000, 3000);
// The longest the opening and the accept may take: the 12-megapixel work of either takes half a
// minute under the sanitizers with other tests beside it.
constexpr double kLongStep = 120;

// What the application is doing, as a turn of the main run loop finds it.
enum Phase : unsigned {
    Opening = 1 << 0,     // a feature screen asked for and not up yet: the pane closing, the screen built, its transition
    Preparing = 1 << 1,   // the screen's first picture made on the GPU queue
    Presenting = 1 << 2,  // the opening transition
    Rendering = 1 << 3,   // the accepted edit's full-size result rendered on the GPU queue
    Keeping = 1 << 4,     // the accepted edit's files made off the main thread
    Dismissing = 1 << 5,  // the transition back to the main screen
    Returning = 1 << 6,   // from the accepted screen's going until the main screen rests with the photo
};
constexpr struct {
    Phase phase;
    const char* name;
} kPhases[] = {{Opening, "opening"},     {Preparing, "preparing"}, {Presenting, "presenting"},
               {Rendering, "rendering"}, {Keeping, "keeping"},     {Dismissing, "dismissing"},
               {Returning, "returning"}};
constexpr std::size_t kPhaseCount = std::size(kPhases);

// The frames the window presents and the strips full-size passes draw off the main thread, looked
// at in every turn of the main run loop that a wait runs. What a turn brought counts for every
// phase that was on at its start or at its end. Also the longest time the window went without a
// new frame in a stretch (from a click up to the stretch's last frame), and in each phase.
class FrameWatch {
public:
    using Clock = std::chrono::steady_clock;

    explicit FrameWatch(const pf::WindowHost& host) : host_(host) {}

    void beginStretch() {
        look(phasesBefore_);
        lastFrameAt_ = Clock::now();
        longestGap_ = {};
    }
    void look(unsigned phases) {
        const auto at = Clock::now();
        const unsigned during = phases | phasesBefore_;
        const std::uint64_t frames = host_.presentedFrames(), strips = MVBandedDraw::stripsDrawn();
        const auto gap = at - lastFrameAt_;
        for (std::size_t i = 0; i < kPhaseCount; ++i) {
            Count& c = counts_[i];
            if (phases & kPhases[i].phase) {
                if (!c.seen) c.firstOn = at;
                c.seen = true;
                c.lastOn = at;
            }
            if (!(during & kPhases[i].phase)) continue;
            c.strips += strips - strips_;
            if (frames == frames_) continue;
            c.frames += frames - frames_;
            c.longestGap = std::max(c.longestGap, gap);
        }
        if (frames != frames_) {
            longestGap_ = std::max(longestGap_, gap);
            lastFrameAt_ = at;
        }
        frames_ = frames;
        strips_ = strips;
        phasesBefore_ = phases;
    }
    // The time the watching itself took from the main thread until now (a screenshot) counts as no gap.
    void restartGapClock() { lastFrameAt_ = Clock::now(); }

    std::uint64_t frames(Phase phase) const { return count(phase).frames; }
    std::uint64_t strips(Phase phase) const { return count(phase).strips; }
    bool seen(Phase phase) const { return count(phase).seen; }
    static double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
    double longestGapMilliseconds() const { return milliseconds(longestGap_); }

    // Each phase that was on: its frames, its length, its longest gap and the strips drawn meanwhile.
    std::string summary() const {
        std::string s;
        for (std::size_t i = 0; i < kPhaseCount; ++i) {
            const Count& c = counts_[i];
            if (!c.seen) continue;
            char line[160];
            std::snprintf(line, sizeof line, "  %-10s %4llu frames in %5.0f ms, longest gap %4.0f ms, %3llu strips\n",
                          kPhases[i].name, static_cast<unsigned long long>(c.frames),
                          milliseconds(c.lastOn - c.firstOn), milliseconds(c.longestGap),
                          static_cast<unsigned long long>(c.strips));
            s += line;
        }
        return s;
    }

private:
    struct Count {
        std::uint64_t frames = 0, strips = 0;
        bool seen = false;
        Clock::time_point firstOn, lastOn;
        Clock::duration longestGap{};
    };
    const Count& count(Phase phase) const {
        for (std::size_t i = 0; i < kPhaseCount; ++i)
            if (kPhases[i].phase == phase) return counts_[i];
        return counts_[0];
    }

    const pf::WindowHost& host_;
    std::uint64_t frames_ = host_.presentedFrames(), strips_ = MVBandedDraw::stripsDrawn();
    unsigned phasesBefore_ = 0;
    Count counts_[kPhaseCount];
    Clock::time_point lastFrameAt_ = Clock::now();
    Clock::duration longestGap_{};
};

// The mean absolute difference of two colour pictures of one size, over their channels.
double meanDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    const cv::Scalar mean = cv::mean(difference);
    return (mean[0] + mean[1] + mean[2]) / 3;
}

// How far the large-scale tones of a picture spread: the standard deviation of its grey blurred
// over twenty pixels (a tenth of a phone screen's canvas).
double largeScaleSpread(const cv::Mat& bgr) {
    cv::Mat grey, large;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    grey.convertTo(grey, CV_32F);
    cv::GaussianBlur(grey, large, {}, 20);
    cv::Scalar mean, deviation;
    cv::meanStdDev(large, mean, deviation);
    return deviation[0];
}

class QVFeatureViewControllerAcceptWindowRoadTest : public QVFeatureWindowRoadTest {
protected:
    std::filesystem::path photo() const override {
        static TemporaryDirectory folder{"quarvel-12-megapixel-photo"};
        static const std::filesystem::path path = [] {
            cv::Mat image = cv::imread(fixturePath("photos/leuvenA.jpg").string(), cv::IMREAD_COLOR);
            cv::resize(image, image, kPhotoSize, 0, 0, cv::INTER_CUBIC);
            const std::filesystem::path written = folder.path() / "leuven-12mp.jpg";
            cv::imwrite(written.string(), image);
            return written;
        }();
        return path;
    }

    // What the X server shows of a rectangle of the window, in OpenCV's colour order.
    static cv::Mat shownBGR(const pf::Rect& rect, bool settled = true) {
        const cv::Mat rgba = settled ? shownOnScreen(rect) : hands().screenshot(rect);
        cv::Mat bgr;
        if (!rgba.empty()) cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
        return bgr;
    }

    // The window's points that show the whole photo on a canvas.
    static pf::Rect photoOnCanvas(const MVView& canvas) {
        const pf::Point topLeft = onCanvas(canvas, {0, 0});
        const pf::Point bottomRight = onCanvas(canvas, {double(kPhotoSize.width), double(kPhotoSize.height)});
        return pf::Rect::make(topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
    }
    // Those a little inside the photo's edges, left of `right`.
    static pf::Rect insidePhotoOnCanvas(const MVView& canvas, double right = INFINITY) {
        const pf::Rect whole = photoOnCanvas(canvas);
        return pf::Rect::make(whole.minX(), whole.minY(), std::min(whole.maxX(), right) - whole.minX(), whole.height())
            .insetBy(2, 2);
    }

    // A photo file, decoded by OpenCV, reduced to what the main canvas shows in `shown` (points),
    // at the size of a screenshot of it.
    static cv::Mat photoAsShown(const std::filesystem::path& file, const MVView& canvas, const pf::Rect& shown,
                                cv::Size pixels) {
        const cv::Mat read = cv::imread(file.string(), cv::IMREAD_COLOR);
        EXPECT_EQ(read.size(), kPhotoSize) << file;
        if (read.size() != kPhotoSize) return {};
        const pf::Rect all = photoOnCanvas(canvas);
        const double sx = kPhotoSize.width / all.width(), sy = kPhotoSize.height / all.height();
        const cv::Rect inPhoto(cvRound((shown.minX() - all.minX()) * sx), cvRound((shown.minY() - all.minY()) * sy),
                               cvRound(shown.width() * sx), cvRound(shown.height() * sy));
        cv::Mat reduced;
        cv::resize(read(inPhoto & cv::Rect({}, kPhotoSize)), reduced, pixels, 0, 0, cv::INTER_AREA);
        return reduced;
    }
};

// The same launch as a new user gets it: with the tool tips on.
class QVAcceptProgressWindowRoadTest : public QVFeatureViewControllerAcceptWindowRoadTest {
protected:
    bool showsToolTips() const override { return true; }
};

}  // namespace

TEST_F(QVFeatureViewControllerAcceptWindowRoadTest, OpenEditAndAcceptOverA12MegapixelPhotoKeepTheWindowDrawing) {
    ASSERT_EQ(session()->mainScreenTexture()->size(), cv::Size2d(kPhotoSize));
    pf::WindowHost& host = *delegate()->window()->host();
    const MVView& mainCanvas = *main()->mvView();
    openSection(kImageSection);
    // The photo on the main screen, where the features pane does not cover it.
    const pf::Rect pane = main()->mainMenu()->containerView()->convertRectToView(
        main()->mainMenu()->containerView()->bounds(), nullptr);
    const pf::Rect mainShown = insidePhotoOnCanvas(mainCanvas, pane.minX());
    ASSERT_GT(mainShown.width(), 100);
    const cv::Mat before = shownBGR(mainShown);

    FrameWatch watch(host);
    std::weak_ptr<QVClarityViewController> watched;
    bool acceptClicked = false;
    auto phasesNow = [&] {
        unsigned on = 0;
        auto m = main();
        auto asked = m->featureViewController();
        if (asked && !featureScreenUp<QVClarityViewController>(*delegate())) on |= Opening;
        if (asked && asked->isPreparingForPresentation()) on |= Preparing;
        if (asked && asked->isBeingPresented()) on |= Presenting;
        if (auto s = watched.lock()) {
            if (s->isAcceptRenderingInBackground()) on |= Rendering;
            if (s->isBeingDismissed()) on |= Dismissing;
        }
        if (m->isKeepingAcceptedEdit()) on |= Keeping;
        if (acceptClicked && !asked && (delegate()->rootViewController()->presentedViewController() || !still()))
            on |= Returning;
        return on;
    };
    // While the full-size result renders, the canvas goes on showing the edit (read once, after
    // two frames of the rendering).
    cv::Mat edited, whileRendering;
    pf::Rect featureShown;
    eachTurn() = [&] {
        const unsigned on = phasesNow();
        watch.look(on);
        if ((on & Rendering) && whileRendering.empty() && watch.frames(Rendering) >= 2) {
            whileRendering = shownBGR(featureShown, false);
            watch.restartGapClock();
        }
    };

    watch.beginStretch();
    auto screen = openFeature<QVClarityViewController>(kImageSection, 1, kLongStep);
    ASSERT_TRUE(screen);
    const double openGap = watch.longestGapMilliseconds();
    watched = screen;

    clickItem(*screen, "Presets.Quarvel.Crisp");
    ASSERT_TRUE(screen->featureTextureBehindScreen()) << "the screen shows the edit without its full-size result";
    featureShown = insidePhotoOnCanvas(*screen->mvView());
    edited = shownBGR(featureShown);
    const std::size_t stepsBefore = editingSteps();

    watch.beginStretch();
    acceptClicked = true;
    click(*screen->topBar()->acceptButton());
    screen.reset();
    ASSERT_TRUE(waitFor(
        [&] {
            return !main()->featureViewController() && !delegate()->rootViewController()->presentedViewController() &&
                   still();
        },
        kLongStep))
        << "the accepted screen does not go";
    const double acceptGap = watch.longestGapMilliseconds();
    eachTurn() = nullptr;
    std::printf("The window's frames over a 12-megapixel photo, by phase:\n%s"
                "longest gap between frames: %.0f ms opening the feature, %.0f ms accepting the edit\n",
                watch.summary().c_str(), openGap, acceptGap);

    // The window kept presenting frames all the way.
    EXPECT_GE(watch.frames(Presenting), 2u) << "the opening transition was not drawn";
    EXPECT_TRUE(watch.seen(Rendering)) << "the full-size result was not rendered in the background";
    EXPECT_GE(watch.frames(Rendering), 3u) << "the window stopped drawing while the accepted edit rendered";
    // Strips queued back to back starve the window's frames (one frame in ten strips and more);
    // taking turns with them, it draws one at least every few strips.
    EXPECT_GE(4 * watch.frames(Rendering), watch.strips(Rendering))
        << "the window's frames waited behind the full-size result's strips";
    EXPECT_TRUE(watch.seen(Keeping));
    EXPECT_GE(watch.frames(Keeping), 1u) << "the window stopped drawing while the edit's files were made";
    EXPECT_GE(watch.frames(Returning), 2u) << "the transition back to the main screen was not drawn";

    // While it rendered, the canvas showed the edit, not a blank or another picture.
    ASSERT_FALSE(whileRendering.empty()) << "the window was not read while the full-size result rendered";
    ASSERT_EQ(whileRendering.size(), edited.size());
    EXPECT_LT(meanDifference(whileRendering, edited), 1.0);

    // The history holds the edit (the first one also keeps the original, as its first step).
    EXPECT_GE(editingSteps(), stepsBefore + 1);
    EXPECT_EQ(session()->project()->descriptionOfEditingStepAtIndex(editingSteps() - 1),
              std::optional<std::string>("Clarity"));
    auto stored = session()->project()->imageFileOfEditingStepAtIndex(editingSteps() - 1);
    ASSERT_TRUE(stored.ok()) << stored.error().debugDescription();

    // The main screen shows the stored step, as OpenCV reads its file and reduces it, and not the
    // photo before; the photo before was what the screen showed of the original file.
    const cv::Mat after = shownBGR(mainShown);
    ASSERT_EQ(after.size(), before.size());
    const cv::Mat original = photoAsShown(photo(), mainCanvas, mainShown, after.size());
    const cv::Mat step = photoAsShown(*stored, mainCanvas, mainShown, after.size());
    ASSERT_FALSE(original.empty() || step.empty());
    const double shownBefore = meanDifference(before, original), shownAfter = meanDifference(after, step);
    EXPECT_LT(shownBefore, 8.0) << "the main screen did not show the original as its file holds it";
    EXPECT_LT(shownAfter, 1.5 * shownBefore + 1) << "the main screen does not show the stored step of the accepted edit";
    EXPECT_GT(meanDifference(after, before), 4 * shownAfter) << "the accepted edit changed little on screen";
    // Clarity pulls the large-scale tones towards mid grey, as its file has it too.
    EXPECT_LT(largeScaleSpread(after), 0.8 * largeScaleSpread(before));
    EXPECT_NEAR(largeScaleSpread(after), largeScaleSpread(step), 0.1 * largeScaleSpread(step));
}


// A new user's first Clarity edit over a 12-megapixel photo: the value dragged on the canvas with
// the mouse brings up the Compare tip over the progress bar under the top bar; ✓ clicked while it
// shows. From the moment the progress is due (its delay after the screen took the click and began
// the full-size render) until the screen goes, what the X server shows under the bar changes at
// least every tenth of a second: the tip has made way for it, and the bar moves however long the
// full-size result takes.
TEST_F(QVAcceptProgressWindowRoadTest, AcceptWithTheFirstTipUpShowsTheProgressMovingAllTheWay) {
    ASSERT_EQ(session()->mainScreenTexture()->size(), cv::Size2d(kPhotoSize));
    auto screen = openFeature<QVClarityViewController>(kImageSection, 1, kLongStep);
    ASSERT_TRUE(screen);
    clickItem(*screen, "Adjust");
    clickItem(*screen, "Adjust.Clarity");
    const MVView& canvas = *screen->mvView();
    const pf::Rect c = canvas.convertRectToView(canvas.bounds(), nullptr);
    hands().drag({{c.minX() + 0.15 * c.width(), c.midY()}, {c.maxX() - 0.1 * c.width(), c.midY()}});
    auto tips = screen->toolTipsBehavior();
    ASSERT_TRUE(tips);
    ASSERT_TRUE(waitFor([&] { return tips->tipView() && tips->tipView()->alpha() >= 1 && still(); }))
        << "the first value change brings up no tip";
    const std::string tipText = tips->tipView()->attributedText()->string();
    EXPECT_EQ(tipText.rfind("Press and hold Compare", 0), 0u) << tipText;
    auto bar = screen->progressAnimationBehavior()->progressView();
    const pf::Rect strip = bar->convertRectToView(bar->bounds(), nullptr);
    const auto bubble = tips->tipView()->backgroundView();
    ASSERT_TRUE(bubble->convertRectToView(bubble->bounds(), nullptr).intersects(strip))
        << "the tip does not cover the progress bar (the case this road walks)";
    const std::size_t stepsBefore = editingSteps();

    using Clock = std::chrono::steady_clock;
    const double due = screen->progressAnimationBehavior()->progressStartDelay();
    std::weak_ptr<QVClarityViewController> watched = screen;
    std::optional<Clock::time_point> accepting;
    Clock::time_point lastChange;
    Clock::duration longestStill{};
    cv::Mat shown;
    bool watching = false, ended = false, tipWhileRendering = false, rendered = false;
    int changes = 0;
    eachTurn() = [&] {
        if (ended) return;
        const auto at = Clock::now();
        auto s = watched.lock();
        // The wait ends where the screen starts to go.
        if (!s || s->isBeingDismissed()) {
            if (watching) longestStill = std::max(longestStill, at - lastChange);
            ended = true;
            return;
        }
        if (s->isAcceptRenderingInBackground()) {
            rendered = true;
            if (tips->tipView()) tipWhileRendering = true;
            // The click has reached the screen: the progress is due its delay from here, not from
            // the moment the X server was sent the click.
            if (!accepting) accepting = at;
        }
        if (!watching) {
            if (!accepting || at - *accepting < std::chrono::duration<double>(due)) return;
            watching = true;
            lastChange = at;
        }
        const cv::Mat now = hands().screenshot(strip);
        if (now.empty()) return;
        if (!shown.empty() && now.size() == shown.size() && cv::norm(now, shown, cv::NORM_INF) > 0) {
            longestStill = std::max(longestStill, at - lastChange);
            lastChange = at;
            ++changes;
        }
        shown = now;
    };
    click(*screen->topBar()->acceptButton());
    screen.reset();
    ASSERT_TRUE(waitFor(
        [&] {
            return !main()->featureViewController() && !delegate()->rootViewController()->presentedViewController() &&
                   still();
        },
        kLongStep))
        << "the accepted screen does not go";
    eachTurn() = nullptr;
    const double longest = FrameWatch::milliseconds(longestStill);
    std::printf("Under the progress bar: %d changes, the longest still stretch %.0f ms\n", changes, longest);

    EXPECT_TRUE(ended);
    EXPECT_TRUE(rendered) << "the full-size result was not rendered in the background";
    EXPECT_FALSE(tipWhileRendering) << "the tip stayed up while the accept rendered";
    EXPECT_GE(changes, 3);
    EXPECT_LE(longest, 100) << "the pixels under the progress bar stood still for " << longest << " ms";
    // The history holds the edit (the first one also keeps the original, as its first step).
    EXPECT_GE(editingSteps(), stepsBefore + 1);
    EXPECT_EQ(session()->project()->descriptionOfEditingStepAtIndex(editingSteps() - 1),
              std::optional<std::string>("Clarity"));
}

}  // namespace qvtest
