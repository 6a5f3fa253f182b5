/*
 * Drives the intro from the inside out: one page's fade, the size presets, the page layout and the
 * loading of a presentation, then the paged screen and the overlay inside a window. The fixture
 * holds the device profile as it was and the window under test; a test that needs a certain device
 * sets the profile before it builds the controller. Presentations are read through a loader over a
 * bundle folder, either the shipped resources or a temporary one. The tests with touches or a
 * timeout move the time on by advance() and check the state between the steps.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/foundation/models/QVJSONModule.h"
#include "app/foundation/models/QVLayoutModelInventory.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/menu/QVMenuClasses.h"
#include "app/tutorials/QVTutorialsClasses.h"
#include "app/tutorials/intro/QVIntroPresentation.h"
#include "app/tutorials/intro/QVIntroScreenView.h"
#include "app/tutorials/intro/QVIntroScreenViewController.h"
#include "app/tutorials/intro/QVIntroScreenViewStyleModel.h"
#include "app/tutorials/intro/QVIntroViewController.h"
#include "app/tutorials/intro/QVMainIntroOverlayViewController.h"
#include "app/foundation/views/QVViewController.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/Label.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/PageControl.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVIntroTests_ {

// Builds a page model from a dictionary with a fixed title and the given video name, so a page can
// be tested without a presentation file. The classes are registered here as well as in SetUp, so
// the helper does not lean on its caller; registering twice within one test has to be harmless.
std::shared_ptr<QVIntroScreenModel> screenModel(const std::string& video) {
    QVTutorialsRegisterClasses();
    auto model = pf::Model::withDictionary(QVIntroScreenModel::staticClass(),
                                           pf::Dictionary{{"title", pf::Value("T")}, {"video", pf::Value(video)}});
    // The factory hands back the base model type. The cast gives the page its concrete model, and
    // would give null for a model of another class.
    return std::dynamic_pointer_cast<QVIntroScreenModel>(*model);
}

}  // namespace QVIntroTests_
}  // namespace

using namespace QVIntroTests_;

// Keeps the device profile, which is global state, from leaking between tests: it is saved before
// a test and put back after it, whatever the test set in between.
class QVIntroTest : public qvtest::UITest {
protected:
    void SetUp() override {
        // A copy rather than a reference: tests replace the current profile, and TearDown needs
        // the values from before that.
        saved_ = *pf::DeviceProfile::current();
        QVMenuRegisterClasses();
        QVTutorialsRegisterClasses();
    }
    void TearDown() override {
        // The window goes first, so its views and controllers are let go while the base fixture
        // still stands and the test's own profile is still the current one.
        window_.reset();
        qvtest::UITest::TearDown();
        pf::DeviceProfile::setCurrent(saved_);
    }
    pf::DeviceProfile saved_;
    // Loops assign a new window for each case, which drops the fixture's hold on the one before,
    // so a case does not lay out in its predecessor's window.
    std::shared_ptr<pf::Window> window_;
};

// Progress is clamped to 0..1; the page's alpha is its smoothstep, and the video plays only at 1.
TEST_F(QVIntroTest, ProgressFadesBySmoothstepAndPlaysOnlyAtOne) {
    // The view is asked for once before any progress is set, because the checks below read the
    // alpha of the page's loaded screen view.
    auto page = QVIntroScreenViewController::make(screenModel("Intro.Clip.mp4"), QVIntroScreenViewController::FullScreen);
    (void)page->view();
    struct Case {
        double set, stored, alpha;
        bool playing;
    };
    // With p as the clamped progress, the alpha is p * p * (3 - 2 * p): 0.25 gives 0.0625 * 2.5 =
    // 0.15625. At 0.999 the alpha is already about 0.999997, yet the video must stay still, so
    // playing has to hang on the progress and not on how opaque the page looks. The values outside
    // the range, -0.5 and 1.7, are stored as 0 and 1.
    for (const Case& c : {Case{-0.5, 0, 0, false}, Case{0.25, 0.25, 0.15625, false}, Case{0.5, 0.5, 0.5, false},
                          Case{0.999, 0.999, 0.999 * 0.999 * (3 - 2 * 0.999), false}, Case{1.7, 1, 1, true}}) {
        SCOPED_TRACE(c.set);
        page->setTransitionProgress(c.set);
        EXPECT_DOUBLE_EQ(page->transitionProgress(), c.stored);
        EXPECT_NEAR(page->introScreenView()->alpha(), c.alpha, 1e-12);
        EXPECT_EQ(page->isVideoPlaying(), c.playing);
    }
    // The name is split at its last dot, so a dot inside the name stays there: "Intro.Clip.mp4"
    // gives "Intro.Clip" and "mp4".
    const auto [name, extension] = page->introScreen()->videoNameAndExtension();
    EXPECT_EQ(name, "Intro.Clip");
    EXPECT_EQ(extension, "mp4");
}

// The nearest preset by Euclidean distance over width and height, from each table.
TEST_F(QVIntroTest, PresetsAreTakenFromTheNearestSize) {
    // Asks the full-screen table for a size and casts the layout model to the intro's style, whose
    // measures the checks read.
    const auto intro = [](double w, double h) {
        return std::dynamic_pointer_cast<QVIntroScreenViewStyleModel>(
            QVIntroScreenViewStyleModel::introScreenPresetProvider()->layoutModelForViewSize({w, h}));
    };
    // No preset has to match exactly: 400 x 690 lies sqrt(14 * 14 + 2 * 2), about 14.1, from 414 x
    // 692 and takes that preset's values.
    auto between = intro(400, 690);
    ASSERT_TRUE(between);
    EXPECT_DOUBLE_EQ(between->titleBaselineOffset(), 73) << "414 x 692";
    EXPECT_DOUBLE_EQ(between->introTitleFontSize(), 27);
    auto small = intro(320, 436);
    EXPECT_TRUE(small->isVideoHeightConstant());
    EXPECT_DOUBLE_EQ(small->videoHeight(), 250);
    EXPECT_DOUBLE_EQ(intro(768, 980)->titleBaselineOffset(), 89);
    // The slides have a table of their own, so at the same width of 768 the title offset is 80
    // here and 89 in the intro's table.
    auto slide = std::dynamic_pointer_cast<QVIntroScreenViewStyleModel>(
        QVIntroScreenViewStyleModel::tutorialSlideLayoutProvider()->layoutModelForViewSize({768, 925}));
    EXPECT_DOUBLE_EQ(slide->titleBaselineOffset(), 80);
    // Styles are compared by their values. 321 x 437 is one point off in both directions and must
    // still end at a style equal to the small one.
    EXPECT_TRUE(small->isEqualToStyle(*intro(321, 437)));
    EXPECT_FALSE(small->isEqualToStyle(*between));
}

// The media area and its square at the worked sizes; an equal style remakes nothing.
TEST_F(QVIntroTest, ScreenViewLaysOutTheMediaSquare) {
    struct Case {
        double width, height, top, area, square;
    };
    // The square's side is the smaller of the media area's width and height. At 320 wide the area
    // is 250 high, so the square is 250 and leaves 35 on either side; at 375 it fills the area; at
    // 1024 it is 425, with 299.5 on either side.
    for (const Case& c : {Case{320, 436, 0, 250, 250}, Case{375, 623, 0, 375, 375}, Case{1024, 724, 40, 425, 425}}) {
        SCOPED_TRACE(c.width);
        window_ = pf::Window::make();
        window_->setFrame(pf::Rect::make(0, 0, c.width, c.height));
        auto view = QVIntroScreenView::make(pf::Rect::make(0, 0, c.width, c.height),
                                            QVIntroScreenViewStyleModel::introStyleForViewSize({c.width, c.height}));
        view->setTitle("Title");
        view->setBody(std::string("A body text that runs over more than one line of the page."));
        window_->addSubview(view);
        // The frames read below come from constraints, so they mean nothing until this layout has
        // run.
        window_->layoutIfNeeded();
        const pf::Rect area = view->contentContainerView()->frame();
        EXPECT_NEAR(area.minY(), c.top, 0.5);
        EXPECT_NEAR(area.height(), c.area, 0.5);
        EXPECT_NEAR(area.width(), c.width, 0.5);
        const pf::Rect square = view->contentView()->frame();
        EXPECT_NEAR(square.width(), c.square, 0.5);
        EXPECT_NEAR(square.height(), c.square, 0.5);
        EXPECT_NEAR(square.midX(), area.width() / 2, 0.5);
        // The count is taken after the first layout, so only what setStyle adds can change it. The
        // style set next is asked for anew at the same size, which makes equal values enough to
        // skip the rebuild.
        const std::size_t rebuilds = view->constraintRebuildCount();
        view->setStyle(QVIntroScreenViewStyleModel::introStyleForViewSize({c.width, c.height}));
        EXPECT_EQ(view->constraintRebuildCount(), rebuilds);
    }
}

// A presentation without screens cannot be shown: refused when it loads, not addressed.
TEST_F(QVIntroTest, PresentationWithoutScreensIsRefused) {
    qvtest::TemporaryDirectory bundle{"quarvel-intro-bundle"};
    // The file is well formed and has a title, so the empty list of screens is the one thing left
    // to refuse it for.
    std::ofstream(bundle.path() / "IntroPresentation.json") << R"({"title": "Welcome", "screens": []})";
    QVMTLLoader loader(pf::Bundle::atPath(bundle.path()));
    auto refused = QVIntroPresentation::load(loader);
    EXPECT_FALSE(refused.ok());
    QVMTLLoader shipped(pf::Bundle::atPath(qvtest::sourceDir() / "resources"));
    auto loaded = QVIntroPresentation::load(shipped);
    ASSERT_TRUE(loaded.ok());
    EXPECT_GE((*loaded)->screens().size(), 3u);
    EXPECT_EQ((*loaded)->title(), "Welcome to Quarvel");
    // The file holds keys for the titles; getting the key itself back would mean that the text was
    // not looked up on loading.
    EXPECT_NE((*loaded)->screens().front()->title(), "Intro.Edit.Title") << "stored localized";
}

// Full screen, paged by a finger: each swipe brings the next page in whole (the page turned to is
// not left at the fade of a neighbour once the pages re-centre), the finish button shows on the
// last page only.
TEST_F(QVIntroTest, FullScreenIntroPagesBySwipes) {
    // The idiom and the screen size are set before the intro is made, so whatever it reads from
    // the profile while it is built already describes a 375 x 667 phone.
    pf::DeviceProfile p = saved_;
    p.idiom = pf::UserInterfaceIdiom::Phone;
    p.screenSize = {375, 667};
    pf::DeviceProfile::setCurrent(p);
    QVMTLLoader shipped(pf::Bundle::atPath(qvtest::sourceDir() / "resources"));
    auto intro = QVIntroViewController::make(*QVIntroPresentation::load(shipped));
    // Counts the finish calls, so the test can tell that paging alone, even as far as the last
    // page, does not end the intro.
    struct Recorder : QVIntroViewControllerDelegate {
        int finished = 0;
        void introViewControllerDidFinish() override { ++finished; }
    };
    auto recorder = std::make_shared<Recorder>();
    intro->setDelegate(recorder);
    window_ = pf::Window::make();
    window_->makeKeyAndVisible();
    window_->setFrame(pf::Rect::make(0, 0, 375, 667));
    window_->setRootViewController(intro);
    window_->layoutIfNeeded();
    // Lets the first appearance run its course before the start state is read: first page whole,
    // finish button hidden.
    advance(0.1);
    ASSERT_TRUE(intro->topBarView());
    ASSERT_TRUE(intro->finishButton());
    EXPECT_EQ(intro->finishButton()->alpha(), 0);
    EXPECT_DOUBLE_EQ(intro->screenControllerForIndex(0)->transitionProgress(), 1) << "the first page plays";
    EXPECT_DOUBLE_EQ(intro->pageControlBottomOffset(), 28.5);

    pf::TouchSynthesizer touches(window_);
    const std::size_t pages = intro->screenControllers().size();
    // Three pages are the least that has a middle page, with a neighbour on both sides when the
    // pages re-centre.
    ASSERT_GE(pages, 3u);
    for (std::size_t next = 1; next < pages; ++next) {
        SCOPED_TRACE(next);
        // A swipe from right to left; halfway through, the two pages share the fade.
        touches.touchDown(0, {330, 300});
        advance(1.0 / 60);
        // Twelve moves of 25 points, one a frame, take the finger from x = 330 to x = 30. That is
        // 300 of 375 points, or 0.8 of a page, so the release lies well past the middle.
        for (int step = 1; step <= 12; ++step) {
            touches.touchMove(0, {330 - 25.0 * step, 300});
            advance(1.0 / 60);
            // At step 6 the finger is at x = 180, having gone 150 points, or 0.4 of a page. The
            // wide bounds allow for a drag that starts to count a little late, while the sum of 1
            // holds wherever the pages stand: what one loses the other gains.
            if (step == 6) {
                const double outgoing = intro->screenControllerForIndex(next - 1)->transitionProgress();
                const double incoming = intro->screenControllerForIndex(next)->transitionProgress();
                EXPECT_GT(outgoing, 0.2);
                EXPECT_LT(outgoing, 0.9);
                EXPECT_NEAR(outgoing + incoming, 1, 1e-6);
            }
        }
        touches.touchUp(0);
        // Gives the pages time to come to rest and re-centre; the progress values are final only
        // after that.
        advance(1.0);
        // Fatal on purpose: the checks below and the next swipe all take it that this page is the
        // current one.
        ASSERT_EQ(intro->pageViewController()->pageIndex(), next);
        EXPECT_EQ(intro->pageControl()->currentPage(), long(next));
        EXPECT_DOUBLE_EQ(intro->screenControllerForIndex(next)->transitionProgress(), 1) << "the page shows whole";
        EXPECT_DOUBLE_EQ(intro->screenControllerForIndex(next)->introScreenView()->alpha(), 1);
        EXPECT_DOUBLE_EQ(intro->screenControllerForIndex(next - 1)->transitionProgress(), 0);
        // With three pages the button stays at 0 for next = 1 and turns to 1 for next = 2.
        EXPECT_EQ(intro->finishButton()->alpha(), next + 1 == pages ? 1 : 0);
    }
    // The finish button's press is walked in the window road, where the intro is the root screen's.
    EXPECT_EQ(recorder->finished, 0);
}

// After the first frame every page spans the intro's width and its title fits in the page, on a
// phone and on a pad, whether the intro is the window's root or pinned by constraints into a
// container as the application's root screen holds it.
TEST_F(QVIntroTest, PagesSpanTheIntroAfterTheFirstLayout) {
    struct Case {
        const char* name;
        pf::UserInterfaceIdiom idiom;
        double width, height;
        bool contained;
    };
    for (const Case& c : {Case{"phone", pf::UserInterfaceIdiom::Phone, 375, 667, false},
                          Case{"phone in a container", pf::UserInterfaceIdiom::Phone, 375, 667, true},
                          Case{"pad", pf::UserInterfaceIdiom::Pad, 768, 1024, false},
                          Case{"pad in a container", pf::UserInterfaceIdiom::Pad, 768, 1024, true},
                          Case{"pad landscape in a container", pf::UserInterfaceIdiom::Pad, 1024, 768, true}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from the saved profile and not from the previous case's, so only the
        // idiom and the screen size differ.
        pf::DeviceProfile p = saved_;
        p.idiom = c.idiom;
        p.screenSize = {c.width, c.height};
        pf::DeviceProfile::setCurrent(p);
        QVMTLLoader shipped(pf::Bundle::atPath(qvtest::sourceDir() / "resources"));
        auto intro = QVIntroViewController::make(*QVIntroPresentation::load(shipped));
        window_ = pf::Window::make();
        window_->makeKeyAndVisible();
        window_->setFrame(pf::Rect::make(0, 0, c.width, c.height));
        if (c.contained) {
            // As the root screen does while its view loads: its view has no size yet when the
            // intro is pinned into it and laid out, and the window sizes it afterwards.
            auto container = std::make_shared<QVViewController>();
            const auto& root = container->view();
            // The intro becomes a child controller before its view is pinned: constraints between
            // two views need a common ancestor, and the container's view is that ancestor.
            qv_addChildViewController(*container, intro, *root);
            const auto& child = intro->view();
            // Must come before the constraints; otherwise the view's autoresizing mask would add
            // constraints of its own, which conflict with the four edges.
            ASSERT_TRUE(child->setTranslatesAutoresizingMaskIntoConstraints(false).ok());
            ASSERT_TRUE(pf::LayoutConstraint::activate({child->topAnchor().constraintEqualTo(root->topAnchor()),
                                                        child->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
                                                        child->leftAnchor().constraintEqualTo(root->leftAnchor()),
                                                        child->rightAnchor().constraintEqualTo(root->rightAnchor())})
                            .ok());
            // Lays the intro out while the container has not been sized by the window, so a page
            // width fixed at this moment would show up as wrong in the checks below.
            root->layoutIfNeeded();
            window_->setRootViewController(container);
        } else {
            window_->setRootViewController(intro);
        }
        window_->layoutIfNeeded();
        advance(0.1);
        const auto& introView = intro->view();
        // Fatal, because the widths further down are measured against the intro's and would say
        // nothing if this one were off.
        ASSERT_NEAR(introView->bounds().width(), c.width, 0.5);
        const auto& pager = intro->pageViewController();
        EXPECT_NEAR(pager->view()->frame().width(), c.width, 0.5);
        // The inner pager's frame, one level below the pager's own view: it has to start at 0 and
        // span the full width as well.
        const pf::Rect pages = pager->pageViewController()->view()->frame();
        EXPECT_NEAR(pages.minX(), 0, 0.5);
        EXPECT_NEAR(pages.width(), c.width, 0.5);
        // The first page and the one after it are the two that are placed at the start, so later
        // pages are not asked for their views.
        for (std::size_t i : {std::size_t{0}, std::size_t{1}}) {
            SCOPED_TRACE(i);
            auto page = intro->screenControllerForIndex(i);
            ASSERT_TRUE(page && page->isViewLoaded()) << "the page and its neighbour are placed";
            EXPECT_NEAR(page->view()->frame().width(), c.width, 0.5);
            const auto& screen = page->introScreenView();
            EXPECT_NEAR(screen->frame().width(), c.width, 0.5);
            const auto& title = screen->titleLabel();
            // Converted into the page's coordinates, so the label's place can be held against the
            // page's edges however deeply it is nested.
            const pf::Rect inPage = title->convertRectToView(title->bounds(), page->view().get());
            EXPECT_GE(inPage.minX(), -0.5);
            EXPECT_LE(inPage.maxX(), c.width + 0.5);
            // A label narrower than its natural width would be cut even when its frame lies inside
            // the page, so the width is checked apart from the edges.
            EXPECT_GE(title->bounds().width(), title->intrinsicContentSize().width - 0.5) << "the title is not cut";
            EXPECT_NEAR(inPage.midX(), c.width / 2, 0.5);
            const pf::Rect body = screen->bodyLabel()->frame();
            EXPECT_NEAR(body.width(), c.width - 2 * screen->style()->bodyMargin(), 0.5);
        }
    }
}

// The overlay goes 2 s after it appeared, on the stepped clock; a tap first cancels the timeout.
TEST_F(QVIntroTest, OverlayGoesAfterTwoSecondsOrATap) {
    for (bool tapFirst : {false, true}) {
        SCOPED_TRACE(tapFirst ? "tap" : "timeout");
        window_ = pf::Window::make();
        window_->makeKeyAndVisible();
        window_->setFrame(pf::Rect::make(0, 0, 375, 667));
        auto base = pf::ViewController::make();
        window_->setRootViewController(base);
        auto overlay = QVMainIntroOverlayViewController::make();
        // Leaves the presenting view in place beneath the overlay.
        overlay->setModalPresentationStyle(pf::ModalPresentationStyle::OverFullScreen);
        base->presentViewController(overlay, false);
        advance(0.1);
        ASSERT_EQ(base->presentedViewController(), overlay);
        EXPECT_TRUE(overlay->isDismissScheduled());
        if (tapFirst) {
            pf::TouchSynthesizer touches(window_);
            touches.tap({200, 400});
            // Only about 1.1 s have passed since the overlay was presented, short of its 2 s, so
            // it is the tap and not the timeout that took it away.
            advance(1);
            EXPECT_FALSE(overlay->isDismissScheduled());
            EXPECT_FALSE(base->presentedViewController());
            continue;
        }
        // Together with the 0.1 s above this makes 1.9 s, just before the limit; the next 0.2 s
        // cross it at 2.1 s, and the second after that leaves room for the dismissal to finish.
        advance(1.8);
        EXPECT_EQ(base->presentedViewController(), overlay) << "not before 2 s";
        advance(0.2);
        advance(1);
        EXPECT_FALSE(base->presentedViewController());
    }
}
