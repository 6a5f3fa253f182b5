#include "app/tutorials/QVSlideshowView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace QVSlideshowViewTests_ {

// Slides are plain views tagged with their index.
class Slides : public QVSlideshowViewDelegate {
public:
    explicit Slides(std::size_t count) : count(count) {}
    std::size_t slideshowViewNumberOfSlides(QVSlideshowView&) override { return count; }
    std::shared_ptr<pf::View> slideshowViewViewForSlideIndex(QVSlideshowView&, std::size_t index) override {
        EXPECT_LT(index, count);
        auto view = pf::View::make();
        view->setTag(static_cast<long>(index));
        ++made;
        return view;
    }
    std::size_t count;
    int made = 0;
};

long shownSlide(const pf::View& container) {
    return container.subviews().empty() ? -1 : container.subviews().front()->tag();
}

class QVSlideshowViewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        slideshow = QVSlideshowView::make(pf::Rect::make(0, 0, 200, 150));
        window->addSubview(slideshow);
        slideshow->setStillDuration(1.0);
        slideshow->setTransitionDuration(0.5);
    }
    void TearDown() override {
        slideshow->pauseAndRemoveOngoingAnimations();
        slideshow->removeFromSuperview();
        UITest::TearDown();
    }
    long outgoing() const { return shownSlide(*slideshow->outgoingView()); }
    long incoming() const { return shownSlide(*slideshow->incomingView()); }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<QVSlideshowView> slideshow;
};

TEST_F(QVSlideshowViewTest, StartsStoppedOnTheCurtainWithSlidesZeroAndOne) {
    auto slides = std::make_shared<Slides>(3);
    slideshow->setDelegate(slides);
    EXPECT_EQ(slideshow->transition(), QVSlideshowTransitionCurtain);
    EXPECT_FALSE(slideshow->isPlaying());
    EXPECT_EQ(outgoing(), 0);
    EXPECT_EQ(incoming(), 1);
    EXPECT_EQ(slideshow->slideView()->outgoingView(), slideshow->outgoingView());
    EXPECT_FALSE(slideshow->slideView()->isHidden());
    // Nothing moves while stopped.
    advance(5);
    EXPECT_EQ(outgoing(), 0);
    EXPECT_EQ(slideshow->animationsInProgress(), 0u);
}

// Each slide stands still for stillDuration, then a transition of transitionDuration brings the
// next; the order loops, for both transitions. Stepped a frame at a time, each change of the shown
// slide comes one still and one transition after the one before (within two frames).
TEST_F(QVSlideshowViewTest, ThreeSlidesLoopInOrderWithTheirTimings) {
    for (unsigned transition : {0u, 1u}) {
        SCOPED_TRACE(transition);
        auto slides = std::make_shared<Slides>(3);
        slideshow->setTransition(transition);
        slideshow->setDelegate(slides);
        const double start = now();
        slideshow->play();
        std::vector<long> order{outgoing()};
        std::vector<double> changes;
        while (now() - start < 7.6) {
            advance(1.0 / 60);
            if (outgoing() != order.back()) {
                order.push_back(outgoing());
                changes.push_back(now() - start);
            }
        }
        EXPECT_EQ(order, (std::vector<long>{0, 1, 2, 0, 1, 2}));
        ASSERT_EQ(changes.size(), 5u);
        double previous = 0;
        for (double at : changes) {
            EXPECT_NEAR(at - previous, 1.5, 2.0 / 60);
            previous = at;
        }
        EXPECT_EQ(incoming(), (order.back() + 1) % 3);
        slideshow->pauseAndRemoveOngoingAnimations();
        runLoop();
    }
}

TEST_F(QVSlideshowViewTest, OneSlideKeepsItsPictureAndNoSlidesPlayNothing) {
    auto one = std::make_shared<Slides>(1);
    slideshow->setDelegate(one);
    EXPECT_EQ(outgoing(), 0);
    EXPECT_EQ(incoming(), 0);
    slideshow->play();
    for (int i = 0; i < 3; ++i) {
        advance(1.6);
        EXPECT_EQ(outgoing(), 0);
        EXPECT_EQ(incoming(), 0);
        EXPECT_EQ(slideshow->animationsInProgress(), 0u) << "nothing to sweep over";
        EXPECT_TRUE(slideshow->animatingLayers().empty());
    }
    slideshow->pauseAndRemoveOngoingAnimations();
    runLoop();

    auto none = std::make_shared<Slides>(0);
    slideshow->setDelegate(none);
    EXPECT_EQ(outgoing(), -1);
    EXPECT_EQ(incoming(), -1);
    slideshow->play();
    EXPECT_TRUE(slideshow->isPlaying());
    EXPECT_EQ(slideshow->animationsInProgress(), 0u);
    advance(5);
    EXPECT_EQ(none->made, 0);
}

// A pause during a transition lets it finish and rests on the new slide; removing the animations
// ends it at once, on the slide that was coming in.
TEST_F(QVSlideshowViewTest, PauseDuringATransitionRestsOnTheNewSlide) {
    auto slides = std::make_shared<Slides>(3);
    slideshow->setDelegate(slides);
    slideshow->play();
    advance(1.2);  // inside the first transition
    slideshow->pause();
    EXPECT_EQ(slideshow->animationsInProgress(), 1u);
    EXPECT_EQ(outgoing(), 0);
    advance(0.4);
    EXPECT_EQ(outgoing(), 1);
    EXPECT_EQ(slideshow->animationsInProgress(), 0u);
    advance(5);
    EXPECT_EQ(outgoing(), 1);

    // play() while stopped starts one chain; a second play() starts no other.
    slideshow->play();
    slideshow->play();
    EXPECT_EQ(slideshow->animationsInProgress(), 1u);
    advance(1.2);
    slideshow->pauseAndRemoveOngoingAnimations();
    runLoop();
    EXPECT_EQ(slideshow->animationsInProgress(), 0u);
    EXPECT_EQ(outgoing(), 2);
    advance(5);
    EXPECT_EQ(outgoing(), 2);
}

TEST_F(QVSlideshowViewTest, SteppingBackFromTheFirstSlideReachesTheLast) {
    auto slides = std::make_shared<Slides>(3);
    slideshow->setDelegate(slides);
    slideshow->showPrevious();
    EXPECT_EQ(outgoing(), 2);
    EXPECT_EQ(incoming(), 0);
    slideshow->showNext();
    slideshow->showNext();
    EXPECT_EQ(outgoing(), 1);
    EXPECT_EQ(incoming(), 2);
}

// Switching the transition while stopped moves the containers between the slide view and the
// slideshow and keeps their slides.
TEST_F(QVSlideshowViewTest, ChangingTheTransitionKeepsTheSlides) {
    auto slides = std::make_shared<Slides>(3);
    slideshow->setDelegate(slides);
    slideshow->setTransition(QVSlideshowTransitionFade);
    EXPECT_EQ(slideshow->outgoingView()->superview(), slideshow);
    EXPECT_EQ(slideshow->incomingView()->alpha(), 0);
    EXPECT_TRUE(slideshow->slideView()->isHidden());
    EXPECT_EQ(outgoing(), 0);
    EXPECT_EQ(incoming(), 1);
    slideshow->setTransition(QVSlideshowTransitionCurtain);
    EXPECT_NE(slideshow->outgoingView()->superview(), slideshow);
    EXPECT_EQ(slideshow->incomingView()->alpha(), 1);
    EXPECT_EQ(outgoing(), 0);
    EXPECT_EQ(incoming(), 1);
    // Another value sets nothing up and plays nothing.
    slideshow->setTransition(7);
    slideshow->play();
    EXPECT_EQ(slideshow->animationsInProgress(), 0u);
}

}  // namespace QVSlideshowViewTests_
}  // namespace
