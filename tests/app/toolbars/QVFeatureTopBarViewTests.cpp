/*
 * Checks the feature top bar as a row in a portrait window and as a column in a vertically compact
 * one, together with its presses, alphas, tints and pan gesture. The fixture writes the button and
 * arrow images to a temporary folder and makes it the main bundle before it creates the bar, an
 * order the size and tint checks rely on. placeBar switches the screen and the frame together and
 * lets the layout settle. Synthesized touches then run through the window to a recording delegate,
 * with positions given in the bar's own coordinates.
 */
#include "app/toolbars/bars/QVFeatureTopBarView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace feature_top_bar_view_tests {

// Records which presses arrive; the optional ones only when `full` is set, as a delegate that
// implements only the required method would.
class PressLog : public QVFeatureTopBarViewDelegate {
public:
    explicit PressLog(bool full) : full_(full) {}
    void featureTopBarDidRejectChanges(QVFeatureTopBarView&) override { presses.push_back("reject"); }
    // When full_ is false the call goes on to the base class, so the test runs the default that a
    // delegate without this method would get, and nothing is added to presses.
    void featureTopBarDidAcceptChanges(QVFeatureTopBarView& bar) override {
        if (full_)
            presses.push_back("accept");
        else
            QVFeatureTopBarViewDelegate::featureTopBarDidAcceptChanges(bar);
    }
    void featureTopBarHelpPressed(QVFeatureTopBarView& bar) override {
        if (full_)
            presses.push_back("help");
        else
            QVFeatureTopBarViewDelegate::featureTopBarHelpPressed(bar);
    }
    std::vector<std::string> presses;

private:
    bool full_;
};

// The default profile serves as the portrait phone, 375 points wide. The compact one turns it to
// 667 x 375 and changes only the vertical size class.
std::shared_ptr<pf::Screen> phoneScreen(bool verticalCompact) {
    pf::DeviceProfile profile;
    if (verticalCompact) {
        profile.screenSize = {667, 375};
        profile.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
    }
    return pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile));
}

// The bar's three images as bundle files: a mid-grey 40 x 40 for the two buttons and a 12 x 6
// arrow, so that tints are visible and the arrow has a size to be laid out by.
class FeatureTopBarTest : public qvtest::UITest {
protected:
    void SetUp() override {
        const cv::Mat grey(40, 40, CV_8UC4, cv::Scalar(128, 128, 128, 255));
        ASSERT_TRUE(cv::imwrite((bundle.path() / "FeatureTopBarButtonReject.png").string(), grey));
        ASSERT_TRUE(cv::imwrite((bundle.path() / "FeatureTopBarButtonAccept.png").string(), grey));
        ASSERT_TRUE(cv::imwrite((bundle.path() / "FeatureTopBarArrow.png").string(),
                                cv::Mat(6, 12, CV_8UC4, cv::Scalar(255, 255, 255, 255))));
        // The override applies to the whole process, so TearDown has to undo it. It is set before
        // the bar is made, so that the bar finds these images.
        pf::Bundle::setMainPathOverride(bundle.path());
        window->makeKeyAndVisible();
        bar = QVFeatureTopBarView::make("Adjust");
        window->addSubview(bar);
        placeBar(false);
    }
    void TearDown() override {
        pf::Bundle::setMainPathOverride(std::nullopt);
        UITest::TearDown();
    }
    // A row along the top of the portrait phone, or a column down the left of the landscape one.
    void placeBar(bool verticalCompact) {
        window->setScreen(phoneScreen(verticalCompact));
        // In the column the bar's sides swap, from 375 x 44 to 44 x 375. The row starts at y 20,
        // so bar and window coordinates differ there.
        bar->setFrame(verticalCompact ? pf::Rect::make(0, 0, 44, 375) : pf::Rect::make(0, 20, 375, 44));
        window->layoutIfNeeded();
        runLoop();
    }
    // Converts the bounds instead of reading the frame, so the result is in the bar's coordinates
    // whichever view the part sits in.
    pf::Rect inBar(const pf::View& view) const { return view.convertRectToView(view.bounds(), bar.get()); }
    void tapInBar(double x, double y) {
        // A null target means window coordinates. In the row, the point (24, 22) in the bar
        // becomes (24, 42) in the window.
        const pf::Point p = bar->convertPointToView({x, y}, nullptr);
        touches.tap(p);
        runLoop();
    }

    qvtest::TemporaryDirectory bundle;
    std::shared_ptr<pf::Window> window = pf::Window::make();
    // Initialized from window, so it has to stay declared after it: members are initialized in the
    // order of their declaration.
    pf::TouchSynthesizer touches{window};
    std::shared_ptr<QVFeatureTopBarView> bar;
};

void expectRect(const pf::Rect& actual, double x, double y, double w, double h, const char* what) {
    EXPECT_NEAR(actual.origin.x, x, 1e-6) << what;
    EXPECT_NEAR(actual.origin.y, y, 1e-6) << what;
    EXPECT_NEAR(actual.size.width, w, 1e-6) << what;
    EXPECT_NEAR(actual.size.height, h, 1e-6) << what;
}

// Both makers lack a way to name the feature and must raise. The coder is refused even though its
// dictionary holds a featureName entry.
TEST(QVFeatureTopBarViewTest, MakingTheBarWithoutItsNameRaises) {
    const std::function<void()> makers[] = {
        [] { (void)QVFeatureTopBarView::makeWithFrame(pf::Rect::make(0, 0, 320, 44)); },
        [] {
            (void)QVFeatureTopBarView::makeWithCoder(
                pf::Value(pf::Dictionary{{pf::Value("featureName"), pf::Value("Adjust")}}));
        },
    };
    for (const auto& make : makers) {
        try {
            make();
            ADD_FAILURE() << "made a bar";
        } catch (const MVInternalInconsistencyException& e) {
            EXPECT_NE(std::string(e.what()).find("Use the -initWithFeatureName: initializer"), std::string::npos);
        }
    }
}

TEST_F(FeatureTopBarTest, PartsAreLaidOutAlongTheRowAndDownTheColumnAndBack) {
    EXPECT_EQ(bar->featureLabel()->text(), "Adjust");
    EXPECT_EQ(bar->backgroundColor(), qv_backgroundColor());
    // Row 375 x 44: 2-point insets, help 15 points clear of both buttons.
    expectRect(inBar(*bar->rejectButton()), 2, 0, 44, 44, "reject");
    expectRect(inBar(*bar->acceptButton()), 375 - 2 - 44, 0, 44, 44, "accept");
    // Help fills what the buttons leave: it starts at 2 + 44 + 15 = 61 and ends at 375 - 2 - 44 -
    // 15 = 314, so it is 253 wide.
    expectRect(inBar(*bar->helpButton()), 2 + 44 + 15, 0, (375 - 2 - 44 - 15) - (2 + 44 + 15), 44, "help");
    // The label spans the whole bar, not just the space between the buttons, and sits 1 point
    // lower. The arrow is centred at 187.5 and ends 4 points above the bottom edge.
    expectRect(bar->featureLabel()->frame(), 0, 1, 375, 44, "label");
    expectRect(bar->arrowImageView()->frame(), 187.5 - 6, 44 - 4 - 6, 12, 6, "arrow");
    EXPECT_TRUE(bar->featureLabel()->transform().isIdentity());
    EXPECT_TRUE(bar->arrowImageView()->transform().isIdentity());
    qvtest::saveScreenshot((*window->renderImage())->mat(), "feature-top-bar-row");

    // Column 44 x 375: accept at the top, reject at the bottom, name and arrow turned.
    placeBar(true);
    expectRect(inBar(*bar->acceptButton()), 0, 2, 44, 44, "accept");
    expectRect(inBar(*bar->rejectButton()), 0, 375 - 2 - 44, 44, 44, "reject");
    expectRect(inBar(*bar->helpButton()), 0, 2 + 44 + 15, 44, (375 - 2 - 44 - 15) - (2 + 44 + 15), "help");
    // A quarter turn counterclockwise, so the name reads upwards. This matches the buttons:
    // accept, on the right of the row, goes to the top of the column.
    const auto turn = pf::AffineTransform::makeRotation(-std::numbers::pi / 2);
    EXPECT_EQ(bar->featureLabel()->transform(), turn);
    EXPECT_EQ(bar->arrowImageView()->transform(), turn);
    // The label's unturned size swaps the bar's sides; turned, it covers the bar.
    EXPECT_NEAR(bar->featureLabel()->bounds().size.width, 375, 1e-6);
    EXPECT_NEAR(bar->featureLabel()->bounds().size.height, 44, 1e-6);
    // The label's 1-point shift turns with it: down in the row, to the right in the column, hence
    // 22 + 1.
    EXPECT_NEAR(bar->featureLabel()->center().x, 22 + 1, 1e-6);
    EXPECT_NEAR(bar->featureLabel()->center().y, 187.5, 1e-6);
    // The turned arrow (6 wide, 12 high on screen) keeps 1.5 points from the right edge.
    EXPECT_NEAR(bar->arrowImageView()->center().x, 44 - 1.5 - 6, 1e-6);
    EXPECT_NEAR(bar->arrowImageView()->center().y, 187.5, 1e-6);
    qvtest::saveScreenshot((*window->renderImage())->mat(), "feature-top-bar-column");

    // Going back must undo everything the column set. A transform left in place would still turn
    // the name and the arrow in the row.
    placeBar(false);
    expectRect(inBar(*bar->acceptButton()), 375 - 2 - 44, 0, 44, 44, "accept again");
    expectRect(inBar(*bar->helpButton()), 61, 0, 375 - 61 - 61, 44, "help again");
    EXPECT_TRUE(bar->featureLabel()->transform().isIdentity());
    EXPECT_TRUE(bar->arrowImageView()->transform().isIdentity());
}

// The window is already compact when this bar joins it, so no change of size class follows. The
// bar has to take its orientation from the window it enters.
TEST_F(FeatureTopBarTest, ABarPutIntoACompactWindowStandsOnItsSideAtOnce) {
    placeBar(true);
    auto fresh = QVFeatureTopBarView::make("Crop");
    // Starts at x 100, clear of the fixture's own bar, which covers 0 to 44.
    fresh->setFrame(pf::Rect::make(100, 0, 44, 375));
    window->addSubview(fresh);
    window->layoutIfNeeded();
    const pf::Rect accept = fresh->acceptButton()->frame(), reject = fresh->rejectButton()->frame();
    EXPECT_NEAR(accept.origin.y, 2, 1e-6);
    EXPECT_NEAR(reject.origin.y + reject.size.height, 375 - 2, 1e-6);
    EXPECT_EQ(fresh->featureLabel()->transform(), pf::AffineTransform::makeRotation(-std::numbers::pi / 2));
}

TEST_F(FeatureTopBarTest, TapsReachTheDelegateByWhereTheyLand) {
    struct Case {
        double x;
        const char* press;  // null: no press
    };
    // Reject covers 2..46, help 61..314, accept 329..373; the name lies under help.
    const Case cases[] = {{24, "reject"}, {351, "accept"}, {187.5, "help"}, {62, "help"},
                          {313, "help"},  {58, nullptr},   {318, nullptr},  {1, nullptr}};
    auto full = std::make_shared<PressLog>(true);
    auto rejectOnly = std::make_shared<PressLog>(false);
    bar->setDelegate(full);
    for (const auto& c : cases) {
        full->presses.clear();
        tapInBar(c.x, 22);
        EXPECT_EQ(full->presses, c.press ? std::vector<std::string>{c.press} : std::vector<std::string>{}) << c.x;
    }
    // A delegate of the required method alone hears rejects only.
    bar->setDelegate(rejectOnly);
    for (double x : {24.0, 351.0, 187.5}) tapInBar(x, 22);
    EXPECT_EQ(rejectOnly->presses, std::vector<std::string>{"reject"});
    // The bar does not keep its delegate, and presses without one go nowhere.
    std::weak_ptr<PressLog> gone = rejectOnly;
    rejectOnly.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(bar->delegate());
    tapInBar(24, 22);
}

// The bar's alphas are read from the views themselves: a value set directly on the button or the
// arrow shows in the bar's getter, and the reverse.
TEST_F(FeatureTopBarTest, AlphasReadTheirViewsWhoeverSetThem) {
    bar->setAcceptAlpha(0);
    EXPECT_EQ(bar->acceptButton()->alpha(), 0);
    bar->acceptButton()->setAlpha(0.4);
    EXPECT_NEAR(bar->acceptAlpha(), 0.4, 1e-6);
    EXPECT_EQ(bar->arrowAlpha(), 1);
    bar->setArrowAlpha(0);
    EXPECT_EQ(bar->arrowImageView()->alpha(), 0);
    bar->arrowImageView()->setAlpha(0.7);
    EXPECT_NEAR(bar->arrowAlpha(), 0.7, 1e-6);
    // An invisible accept button is not hit: the tap goes nowhere.
    auto log = std::make_shared<PressLog>(true);
    bar->setDelegate(log);
    bar->setAcceptAlpha(0);
    tapInBar(351, 22);
    EXPECT_TRUE(log->presses.empty());
}

TEST_F(FeatureTopBarTest, EveryColourTintsTheUntouchedImages) {
    const auto original = bar->acceptImage();
    ASSERT_TRUE(original);
    EXPECT_EQ(bar->acceptButton()->imageForState(pf::ControlStateNormal), original);
    const pf::Color first = pf::Color::rgba(1, 0, 0), second = pf::Color::rgba(0.2, 0.8, 0.4);
    // Two colours in a row show whether the second tint starts from the original image. Starting
    // from the red result, green would already be 0 and could not reach 0.8 * 128, about 102.
    bar->setColor(first);
    bar->setColor(second);
    EXPECT_EQ(bar->color(), second);
    EXPECT_EQ(bar->acceptImage(), original);
    for (const auto& button : {bar->acceptButton(), bar->rejectButton()}) {
        auto shown = button->imageForState(pf::ControlStateNormal);
        ASSERT_TRUE(shown);
        // Multiplying mid-grey (128) by the colour: about half of each of its channels.
        const cv::Vec4b p = qvtest::pixel(*shown, shown->mat().cols / 2, shown->mat().rows / 2);
        EXPECT_NEAR(p[0], 0.2 * 128, 2);
        EXPECT_NEAR(p[1], 0.8 * 128, 2);
        EXPECT_NEAR(p[2], 0.4 * 128, 2);
        EXPECT_EQ(p[3], 255);
        // Builds the result of tinting twice on purpose and requires the shown pixel to be clearly
        // different. The point (20, 20) is the middle of the 40 x 40 image.
        auto twice = qv_colorizeWithColor(*qv_colorizeWithColor(*original, first), second);
        EXPECT_GT(qvtest::channelDistance(p, qvtest::pixel(*twice, 20, 20)), 20);
    }
}

TEST_F(FeatureTopBarTest, APanAddedAvoidingTheButtonsStartsOnlyInTheMiddle) {
    int began = 0;
    // Counts only the Began state, so one drag adds at most one however many moves follow.
    bar->addGestureRecognizerAvoidingButtons(pf::PanGestureRecognizer::make([&](pf::GestureRecognizer& pan) {
        if (pan.state() == pf::GestureRecognizerState::Began) ++began;
    }));
    // Presses at x in the middle of the bar's height and moves straight down in six steps of 8
    // points, 48 in all. Time advances by a sixtieth of a second after each event, and x stays the
    // same, so the start alone decides the outcome.
    const auto drag = [&](double x) {
        const pf::Point start = bar->convertPointToView({x, 22}, nullptr);
        touches.touchDown(1, start);
        advance(1.0 / 60);
        for (int i = 1; i <= 6; ++i) {
            touches.touchMove(1, {start.x, start.y + 8.0 * i});
            advance(1.0 / 60);
        }
        touches.touchUp(1);
        advance(1.0 / 60);
    };
    drag(24);
    drag(351);
    EXPECT_EQ(began, 0);
    // This drag starts over the help button and must still begin the pan: the buttons avoided are
    // reject and accept.
    drag(187.5);
    EXPECT_EQ(began, 1);
}

}  // namespace feature_top_bar_view_tests
}  // namespace
