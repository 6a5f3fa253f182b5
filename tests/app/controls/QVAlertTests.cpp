/*
 * Checks the alerts from model to screen: which button entries are accepted and how they are
 * arranged, what a tap reports and in what order, how the card is laid out, coloured, presented
 * and dismissed, and what the standard alerts contain. The fixture puts a window with a root
 * controller in place, and real touches go through that window. Bus events, the handler and the
 * controller delegate write into one shared log, so their order can be compared as a single list.
 * Time moves only as far as the tests advance it, and animated states are read between those
 * steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertView.h"
#include "app/controls/alerts/QVAlertViewContentMessageWithDismissButtonView.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/controls/alerts/QVAlertViewPresentationController.h"
#include "app/controls/alerts/QVAlertViewSingleButtonView.h"
#include "app/controls/alerts/QVAlertViewThreeButtonsView.h"
#include "app/controls/alerts/QVAlertViewTransitioning.h"
#include "app/controls/alerts/QVAlertViewTwoButtonView.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/controllers/TransitionContext.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace alert_tests {

using Log = std::vector<std::string>;

// Every bus event an alert posts, as text, in order.
class BusRecorder : public pf::Object {
    PF_CLASS(BusRecorder, pf::Object)
public:
    std::shared_ptr<Log> log;
    // Gives lines such as "pressed Alert.Top". The log pointer is used unchecked, so it must be
    // set before the recorder observes the bus.
    void onButton(const std::shared_ptr<QVButtonPressedEvent>& e) { log->push_back("pressed " + e->keyPath()); }
    void onVisibility(const std::shared_ptr<QVVisibilityChangedEvent>& e) {
        // Gives lines such as "shown 9 test alert": the state, the item's number and the key, with
        // "-" in place of a missing key.
        log->push_back(std::string(e->state() == QVVisibilityChangedEvent::Shown ? "shown " : "hidden ") +
                       std::to_string(e->item()) + " " + e->key().value_or("-"));
    }
};

class ViewDelegate : public QVAlertViewDelegate {
public:
    // Kept apart from the shared log, as the view's delegate is checked for which button it hears
    // of, not for its place among the events.
    void alertViewDidTapButton(QVAlertView&, std::uint64_t button) override { buttons.push_back(button); }
    std::vector<std::uint64_t> buttons;
};

class ControllerDelegate : public QVAlertViewControllerDelegate {
public:
    // Takes the same log as the bus recorder, so a delegate call can be placed before or after the
    // posted events.
    explicit ControllerDelegate(std::shared_ptr<Log> log) : log(std::move(log)) {}
    void alertViewControllerDidTapButton(QVAlertViewController& c, std::uint64_t button) override {
        // The controller is compared by address with `expected`, which a test has to set before
        // the tap; until then each call is logged as coming from another alert.
        log->push_back("delegate " + std::to_string(button) + (&c == expected ? "" : " from another alert"));
    }
    std::shared_ptr<Log> log;
    const QVAlertViewController* expected = nullptr;
};

// Keeps the log lines written while a test runs (targets cannot be removed, so one serves all).
class LogCapture : public MVLoggerTarget {
public:
    static LogCapture& shared() {
        static auto capture = [] {
            auto c = std::make_shared<LogCapture>();
            MVLogger::sharedLogger().registerTarget(c);
            return c;
        }();
        return *capture;
    }
    void outputString(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// The fixed key is the one that ends the visibility lines in the log, and the default category is
// the one whose colours the presentation test looks for.
std::shared_ptr<QVAlertModel> model(QVAlertModel::ButtonsText buttons, std::string message = "Something happened",
                                    QVCategory category = QVCategory(QVCategoryFilters)) {
    auto m = QVAlertModel::make();
    m->setKey("test alert");
    m->setMessage(std::move(message));
    m->setButtonsText(std::move(buttons));
    m->setCategory(category);
    return m;
}

// Takes a place in points and reads one pixel there: at a scale of 2, point (5, 660) is pixel (10,
// 1320). Fractions are cut off, and the bytes are turned into the 0 to 1 range of pf::Color.
pf::Color pixelColor(const pf::Image& image, pf::Point point) {
    const double s = image.scale();
    const cv::Vec4b p = qvtest::pixel(image, int(point.x * s), int(point.y * s));
    return pf::Color::rgba(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0);
}

// Compares red, green and blue, each within the tolerance; alpha is left out. The default allows
// three steps of an 8-bit channel, and checks on rendered pixels pass a wider one.
bool near(const pf::Color& a, const pf::Color& b, double tolerance = 3.0 / 255) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

// A window of the default 375 × 667 phone with a root controller, and the bus recorded.
class QVAlertTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        window->setRootViewController(root);
        // Joined before the recorder is registered, since its handlers write to the log without
        // checking it.
        recorder->log = log;
        QVEventBus::instance()->observeClass(&QVButtonPressedEvent::staticClass(), recorder,
                                             "onButton:", &BusRecorder::onButton);
        QVEventBus::instance()->observeClass(&QVVisibilityChangedEvent::staticClass(), recorder,
                                             "onVisibility:", &BusRecorder::onVisibility);
        runLoop();
    }
    void TearDown() override {
        // The observer goes first, so that a dismissal during the clean-up is no longer recorded.
        // The presented controller is then dismissed while the root is still in the window.
        QVEventBus::instance()->removeObserverForClass(recorder.get(), nullptr);
        if (root->presentedViewController()) root->dismissViewController(false);
        runLoop();
        window->setRootViewController(nullptr);
        UITest::TearDown();
    }
    // An alert view over the whole window, laid out.
    std::shared_ptr<QVAlertView> showView(const std::shared_ptr<QVAlertModel>& m) {
        // The view is added straight to the root's view, without a controller or a transition, and
        // laid out at once so that frames can be read on return. It stays there until the test
        // removes it.
        auto view = QVAlertView::make(m);
        view->setFrame(window->bounds());
        view->setDelegate(viewDelegate);
        root->view()->addSubview(view);
        view->layoutIfNeeded();
        return view;
    }
    void tapCenterOf(const pf::View& view) {
        // Converting to a null view gives window coordinates, which the touch synthesizer works
        // in.
        const pf::Rect r = view.convertRectToView(view.bounds(), nullptr);
        touches.tap({r.midX(), r.midY()});
        runLoop();
    }
    std::shared_ptr<pf::Image> render() {
        auto image = window->renderImage();
        EXPECT_TRUE(image.ok());
        // A failed render is noted as a failure and returned as null, so callers must assert on
        // the image before using it.
        return image.ok() ? *image : nullptr;
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<pf::ViewController> root = pf::ViewController::make();
    // Built from the window above, which therefore has to be declared first: members are
    // initialised in the order of their declaration.
    pf::TouchSynthesizer touches{window};
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<BusRecorder> recorder = std::make_shared<BusRecorder>();
    std::shared_ptr<ViewDelegate> viewDelegate = std::make_shared<ViewDelegate>();
};

// --- Alert model and view

TEST_F(QVAlertTest, TheButtonEntriesChooseTheArrangementOrAreRefused) {
    struct Case {
        QVAlertModel::ButtonsText buttons;
        const char* arrangement;  // null: refused
        bool closeButton;
    };
    // Entry 0 only adds the close button. What remains must be exactly {1}, {1, 2, 3} or {4, 5}: a
    // part of a set, such as {1, 2}, a mixture, such as {1, 4}, or nothing at all is refused.
    const Case cases[] = {
        {{{1, "OK"}}, "single", false},
        {{{0, ""}, {1, "Let's do it"}}, "single", true},
        {{{1, "A"}, {2, "B"}, {3, "C"}}, "three", false},
        {{{4, "Not now"}, {5, "Allow"}}, "two", false},
        {{{0, ""}, {4, "Not now"}, {5, "Allow"}}, "two", true},
        {{{1, "A"}, {4, "B"}, {5, "C"}}, nullptr, false},
        {{{0, ""}}, nullptr, false},
        {{{1, "A"}, {2, "B"}}, nullptr, false},
        {{{1, "A"}, {4, "B"}}, nullptr, false},
        {{}, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.buttons));
        // For a refused row the making itself has to throw, so the failure after it is reached
        // only if the entries were accepted.
        if (!c.arrangement) {
            try {
                (void)QVAlertView::make(model(c.buttons));
                ADD_FAILURE() << "accepted";
            } catch (const MVInvalidArgumentException& e) {
                // The sentence is searched for within the text, so the exception may carry more
                // around it.
                EXPECT_NE(std::string(e.what()).find("Button configuration is unsupported."), std::string::npos);
            }
            continue;
        }
        auto view = QVAlertView::make(model(c.buttons));
        // The type of the button view tells the arrangement. The "?" matches no row, so an unknown
        // view fails the comparison below.
        const std::string kind = std::dynamic_pointer_cast<QVAlertViewSingleButtonView>(view->buttonsView()) ? "single"
                                 : std::dynamic_pointer_cast<QVAlertViewThreeButtonsView>(view->buttonsView()) ? "three"
                                 : std::dynamic_pointer_cast<QVAlertViewTwoButtonView>(view->buttonsView())    ? "two"
                                                                                                               : "?";
        EXPECT_EQ(kind, c.arrangement);
        // The close button belongs to the message content and not to the button row, so it is
        // recognised by the type of the content view.
        EXPECT_EQ(
            std::dynamic_pointer_cast<QVAlertViewContentMessageWithDismissButtonView>(view->contentView()) != nullptr,
            c.closeButton);
        for (const auto& [id, text] : c.buttons) {
            // The close button's entry is skipped, as it is not part of the button row whose texts
            // are read here.
            if (id != QVAlertButtonDismiss) {
                EXPECT_EQ(view->buttons().textForButton(id), text);
            }
        }
        // Identifiers the arrangement lacks have no text.
        for (std::uint64_t id = 1; id <= 5; ++id) {
            if (!c.buttons.count(id)) {
                EXPECT_EQ(view->buttons().textForButton(id), std::nullopt) << id;
            }
        }
    }
}

TEST_F(QVAlertTest, EachTapIsPostedWithItsKeyPathAndThenReportedToTheDelegate) {
    struct Case {
        QVAlertModel::ButtonsText buttons;
        std::uint64_t tapped;
        const char* keyPath;
    };
    // Pairs each identifier with the place it is posted under: 0 Dismiss, 1 Top, 2 Middle, 3
    // Bottom, 4 Left and 5 Right.
    const Case cases[] = {
        {{{1, "OK"}}, 1, "Alert.Top"},
        {{{0, ""}, {1, "Let's do it"}}, 0, "Alert.Dismiss"},
        {{{1, "A"}, {2, "B"}, {3, "C"}}, 2, "Alert.Middle"},
        {{{1, "A"}, {2, "B"}, {3, "C"}}, 3, "Alert.Bottom"},
        {{{4, "Not now"}, {5, "Allow"}}, 4, "Alert.Left"},
        {{{4, "Not now"}, {5, "Allow"}}, 5, "Alert.Right"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyPath);
        // Both records start empty for each row, because they are compared whole: a second event
        // or call would fail the row too.
        log->clear();
        viewDelegate->buttons.clear();
        auto view = showView(model(c.buttons));
        std::shared_ptr<pf::View> target;
        // The close button has to be asked for first. Its alert also has a single button below,
        // and the last branch would tap that one instead.
        if (c.tapped == QVAlertButtonDismiss)
            target =
                std::static_pointer_cast<QVAlertViewContentMessageWithDismissButtonView>(view->contentView())->button();
        else if (auto three = std::dynamic_pointer_cast<QVAlertViewThreeButtonsView>(view->buttonsView()))
            target = three->buttons().at(c.tapped);
        else if (auto two = std::dynamic_pointer_cast<QVAlertViewTwoButtonView>(view->buttonsView()))
            target = two->buttons().at(c.tapped);
        else
            target = std::static_pointer_cast<QVAlertViewSingleButtonView>(view->buttonsView())->button();
        tapCenterOf(*target);
        EXPECT_EQ(*log, Log{std::string("pressed ") + c.keyPath});
        EXPECT_EQ(viewDelegate->buttons, std::vector<std::uint64_t>{c.tapped});
        // Takes this alert off the root before the next row adds its own over the same area.
        view->removeFromSuperview();
    }
}

TEST_F(QVAlertTest, TheCardKeepsTheAlertWidthGrowsWithTheMessageAndLetsOtherTouchesThrough) {
    const double width = 290;  // the alert width of a 667-point screen
    auto shortView = showView(model({{1, "OK"}}, "Short"));
    std::string longMessage;
    // Sixty times nine characters, 540 in all, far more than fits on one line of a 290-point card.
    for (int i = 0; i < 60; ++i) longMessage += "wrapping ";
    auto longView = showView(model({{1, "OK"}}, longMessage));
    const pf::Rect shortCard = shortView->cardFrame(), longCard = longView->cardFrame();
    EXPECT_EQ(shortCard.width(), width);
    EXPECT_EQ(longCard.width(), width);
    EXPECT_GT(longCard.height(), shortCard.height() + 100) << "a long message wraps onto more lines";
    EXPECT_GT(longView->contentView()->messageView()->frame().height(), 100);
    // The card is centred; the button row closes it at the bottom, 40 points high.
    EXPECT_NEAR(shortCard.midX(), 375 / 2.0, 0.5);
    EXPECT_NEAR(shortCard.midY(), 667 / 2.0, 0.5);
    // The row spans the card's full width and ends at its lower edge. Card and row are compared
    // directly, as both frames are given in the alert view's coordinates.
    EXPECT_EQ(shortView->buttonsView()->frame(), pf::Rect::make(shortCard.minX(), shortCard.maxY() - 40, width, 40));
    EXPECT_EQ(shortView->backgroundView()->frame(), shortCard);

    // A touch outside the card reaches the view behind the alert.
    EXPECT_EQ(shortView->hitTest({10, 10}, nullptr), nullptr);
    // Twenty points above the lower edge is the middle of the 40-point button row.
    EXPECT_NE(shortView->hitTest({shortCard.midX(), shortCard.maxY() - 20}, nullptr), nullptr);
}

TEST_F(QVAlertTest, ButtonArrangementsTakeTheCategoryColoursAndGeometry) {
    const QVCategory category(QVCategoryTools);
    // The two colours swap roles by arrangement: with two buttons the left rests in the secondary
    // and the right in the main colour, and both share a separate pressed colour. With three
    // buttons, the middle one rests in the secondary and turns to the main colour when pressed.
    const pf::Color main = *qv_colorForCategory(category), secondary = *qv_secondaryColorForCategory(category);
    const pf::Color pressed = qv_alertTwoButtonsHighlightedBackgroundColor();

    auto two = showView(model({{4, "Not now"}, {5, "Allow"}}, "Allow access?", category));
    auto twoButtons = std::static_pointer_cast<QVAlertViewTwoButtonView>(two->buttonsView())->buttons();
    const auto& left = *twoButtons.at(QVAlertButtonLeft);
    const auto& right = *twoButtons.at(QVAlertButtonRight);
    EXPECT_EQ(left.frame().width(), right.frame().width());
    EXPECT_EQ(left.frame().maxX(), right.frame().minX()) << "no gap";
    EXPECT_EQ(left.frame().height(), 40);
    EXPECT_TRUE(near(*qv_alertButtonBackgroundColor(left, pf::ControlStateNormal), secondary));
    EXPECT_TRUE(near(*qv_alertButtonBackgroundColor(right, pf::ControlStateNormal), main));
    EXPECT_TRUE(near(*qv_alertButtonBackgroundColor(left, pf::ControlStateHighlighted), pressed));
    EXPECT_TRUE(near(*qv_alertButtonBackgroundColor(right, pf::ControlStateHighlighted), pressed));

    // What shows on screen: pressing the left button turns it to the pressed colour.
    auto image = render();
    ASSERT_TRUE(image);
    const pf::Rect l = left.convertRectToView(left.bounds(), nullptr);
    const pf::Rect r = right.convertRectToView(right.bounds(), nullptr);
    // Sampled 6 points in from the outer edge of each button, away from the label in its middle,
    // so that the background is read and not the text.
    EXPECT_TRUE(near(pixelColor(*image, {l.minX() + 6, l.midY()}), secondary, 6.0 / 255));
    EXPECT_TRUE(near(pixelColor(*image, {r.maxX() - 6, r.midY()}), main, 6.0 / 255));
    qvtest::saveScreenshot(image->mat(), "alert-two-buttons");
    // The finger is put down and kept there, since the highlight lasts only while the button is
    // held; a full tap would be over before the render.
    touches.touchDown(1, {l.minX() + 6, l.midY()});
    runLoop();
    auto pressedImage = render();
    ASSERT_TRUE(pressedImage);
    EXPECT_TRUE(near(pixelColor(*pressedImage, {l.minX() + 6, l.midY()}), pressed, 6.0 / 255));
    // Ends the held touch by cancelling it, so nothing is left pressed for the second half of the
    // test.
    touches.cancelAll();
    runLoop();
    two->removeFromSuperview();

    auto three = showView(model({{1, "A"}, {2, "B"}, {3, "C"}}, "Choose", category));
    const auto& buttons = std::static_pointer_cast<QVAlertViewThreeButtonsView>(three->buttonsView())->buttons();
    const pf::Rect top = buttons.at(1)->frame(), middle = buttons.at(2)->frame(), bottom = buttons.at(3)->frame();
    // The three stacked rows are a point apart, unlike the two buttons side by side, which touch.
    EXPECT_EQ(middle.minY() - top.maxY(), 1);
    EXPECT_EQ(bottom.minY() - middle.maxY(), 1);
    EXPECT_EQ(bottom.maxY(), three->buttonsView()->bounds().maxY());
    EXPECT_EQ(top.width(), 290);
    EXPECT_TRUE(near(*qv_alertButtonBackgroundColor(*buttons.at(2), pf::ControlStateNormal), secondary));
    EXPECT_TRUE(near(*qv_alertButtonBackgroundColor(*buttons.at(2), pf::ControlStateHighlighted), main));
}

// --- Presentation and transition

// The card's vertical offset from its resting place after `t` seconds of the presenting
// transition: it waits a tenth of a second, then glides up on a critically damped spring that
// settles in 0.4 s to a thousandth: x(s) = h·e^(−ωs)(1 + ωs) with ω = ln(1000) / 0.4.
double cardOffset(double t, double height) {
    const double s = t - 0.1;
    // During the delay the card stays a full height below its place. For a height of 566 and t =
    // 0.2, s is 0.1 and omega times s about 1.727, which leaves some 274 points still to go.
    if (s <= 0) return height;
    const double omega = std::log(1000.0) / 0.4;
    return height * std::exp(-omega * s) * (1 + omega * s);
}

TEST_F(QVAlertTest, PresentingDimsTheScreenAndGlidesTheCardUpOnACriticallyDampedSpring) {
    // White underneath makes the dimmed colour at the end of the test a matter of simple blending.
    root->view()->setBackgroundColor(pf::Color::white());
    auto alert = QVAlertViewController::make(model({{1, "OK"}}, "Presented"));
    bool presented = false;
    log->clear();
    // Read before the presentation begins, so that each sample time below counts from the same
    // moment.
    const double start = now();
    root->presentViewController(alert, true, [&] { presented = true; });
    // The shown event is posted within the call itself, before any animation frame has run.
    EXPECT_EQ(*log, Log{"shown 9 test alert"});

    auto presentation = std::dynamic_pointer_cast<QVAlertViewPresentationController>(alert->presentationController());
    ASSERT_NE(presentation, nullptr);
    // Kept in a variable to follow its opacity through the whole transition.
    auto dimming = presentation->dimmingView();
    EXPECT_EQ(dimming->superview(), presentation->containerView());
    EXPECT_EQ(alert->view()->frame(), pf::Rect::make(0, 0, 375, 566)) << "667 × 0.85 = 566.95, rounded down";
    EXPECT_TRUE(alert->view()->clipsToBounds()) << "the card is clipped while it rises";
    auto card = alert->alertView();
    ASSERT_NE(card, nullptr);
    const double height = card->frame().height();
    EXPECT_EQ(height, 566);
    // The card's own centre already holds the final place while the animation runs; the moving
    // place has to be read from the presentation layer.
    const double rest = card->center().y;

    // Lies below any opacity, so the first sample passes and each later one must be higher than
    // the one before.
    double previousDim = -1;
    for (double t : {0.05, 0.15, 0.2, 0.3, 0.45}) {
        // Advances by what is missing to an absolute time, so that rounding to frames does not add
        // up over the samples.
        advance(start + t - now());
        const auto shown = card->layer()->presentationLayer();
        const double offset = shown->position().y - rest;
        // One frame of the display link is the finest the clock is read at.
        EXPECT_NEAR(offset, cardOffset(t, height),
                    std::abs(cardOffset(t, height) - cardOffset(t + 1.0 / 60, height)) + 0.5)
            << "t = " << t;
        const double dim = dimming->layer()->presentationLayer()->opacity();
        EXPECT_GT(dim, previousDim) << "the dimming fades in along";
        previousDim = dim;
    }
    // Brings the clock to about 0.65 s, past the transition's 0.5 s, so the completion has run and
    // the temporary clipping is gone.
    advance(0.2);
    EXPECT_TRUE(presented);
    EXPECT_FALSE(alert->view()->clipsToBounds()) << "clipping is restored";
    EXPECT_EQ(dimming->alpha(), 1);
    EXPECT_EQ(card->alpha(), 1);

    // At rest the card lies inside the screen, centred in the top 85 %, over the dimmed screen.
    const pf::Rect onScreen = card->convertRectToView(card->cardFrame(), nullptr);
    EXPECT_TRUE(window->bounds().contains(onScreen));
    EXPECT_NEAR(onScreen.midY(), 566 / 2.0, 0.5);
    auto image = render();
    ASSERT_TRUE(image);
    qvtest::saveScreenshot(image->mat(), "alert-presented");
    // The model was made without a category, so this is the resting button colour of its default
    // one.
    const pf::Color button = *qv_secondaryColorForCategory(QVCategory(QVCategoryFilters));
    EXPECT_TRUE(near(pixelColor(*image, {onScreen.minX() + 20, onScreen.maxY() - 20}), button, 8.0 / 255))
        << "the card's button sits at the bottom of the card";
    // The white screen underneath shows through the dimming colour at 70 %.
    const pf::Color dim = qv_dimmingViewBackgroundColor();
    // Ordinary blending over white: each channel is the dimming colour times its alpha, plus 1
    // times what the alpha leaves.
    const pf::Color dimmedWhite =
        pf::Color::rgba(dim.red * dim.alpha + (1 - dim.alpha), dim.green * dim.alpha + (1 - dim.alpha),
                        dim.blue * dim.alpha + (1 - dim.alpha));
    // At y = 660 the point lies below the presented view, which ends at 566, so nothing but the
    // dimming covers the white there.
    EXPECT_TRUE(near(pixelColor(*image, {5, 660}), dimmedWhite, 6.0 / 255)) << "the screen underneath is dimmed";
}

TEST_F(QVAlertTest, ATapClosesTheAlertAtOnceAndReportsInOrder) {
    auto alert = QVAlertViewController::make(model({{0, ""}, {1, "OK"}}, "Tap me"));
    auto controllerDelegate = std::make_shared<ControllerDelegate>(log);
    alert->setDelegate(controllerDelegate);
    controllerDelegate->expected = alert.get();
    // Writes into the same log as the delegate and the bus, which is what lets the order of all
    // four steps be compared below.
    alert->setHandler([this](std::uint64_t button) { log->push_back("handler " + std::to_string(button)); });
    root->presentViewController(alert, true);
    // Longer than the 0.5 s transition, so the tap meets a card at rest.
    advance(0.7);
    auto presentation = std::static_pointer_cast<QVAlertViewPresentationController>(alert->presentationController());
    // Holding the view keeps it alive after the presentation is torn down, so that its missing
    // superview can be checked.
    auto dimming = presentation->dimmingView();
    log->clear();

    tapCenterOf(*std::static_pointer_cast<QVAlertViewSingleButtonView>(alert->alertView()->buttonsView())->button());
    // The button's event comes first, then the handler, then the delegate, and the hidden event
    // last; all are posted by the time the tap returns, before the clock moves.
    EXPECT_EQ(*log, (Log{"pressed Alert.Top", "handler 1", "delegate 1", "hidden 9 test alert"}));
    // One frame is enough to finish a dismissal whose duration is zero.
    advance(1.0 / 60);
    EXPECT_EQ(root->presentedViewController(), nullptr) << "the dismissal takes no time";
    EXPECT_EQ(dimming->superview(), nullptr);
    EXPECT_EQ(alert->view()->window(), nullptr);

    // Presented again, the close button reports 0; with neither handler nor delegate the tap
    // still closes the alert and posts both events.
    auto plain = QVAlertViewController::make(model({{0, ""}, {1, "OK"}}, "Again"));
    root->presentViewController(plain, true);
    advance(0.7);
    log->clear();
    auto content =
        std::static_pointer_cast<QVAlertViewContentMessageWithDismissButtonView>(plain->alertView()->contentView());
    tapCenterOf(*content->button());
    advance(1.0 / 60);
    EXPECT_EQ(*log, (Log{"pressed Alert.Dismiss", "hidden 9 test alert"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(QVAlertTest, ACompactEnvironmentGivesThePresentedViewTheWholeContainer) {
    pf::DeviceProfile landscape;
    // Turned on its side, the phone is 375 points high and has a compact vertical size class; it
    // is this class that lifts the 85 % limit.
    landscape.screenSize = {667, 375};
    landscape.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
    window->setScreen(pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>(landscape)));
    runLoop();
    auto alert = QVAlertViewController::make(model({{1, "OK"}}));
    root->presentViewController(alert, false);
    advance(0.7);
    auto presentation = alert->presentationController();
    ASSERT_NE(presentation, nullptr);
    // The full size comes back. Under the 85 % rule the height would be 318 (375 × 0.85 = 318.75,
    // rounded down).
    EXPECT_EQ(presentation->sizeForChildContentContainer(*alert, {667, 375}), (pf::Size{667, 375}));
    EXPECT_EQ(alert->view()->frame().size, presentation->containerView()->bounds().size);
    root->dismissViewController(false);
    runLoop();
    window->setScreen(pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>(pf::DeviceProfile::phoneDefault())));
}

TEST_F(QVAlertTest, TheTransitionAnimatesOnlyAlertControllers) {
    // The duration depends only on the direction, 0.5 s to present and none to dismiss, so no
    // context is needed to ask for it.
    EXPECT_EQ(QVAlertViewTransitioning(true).transitionDuration(nullptr), 0.5);
    EXPECT_EQ(QVAlertViewTransitioning(false).transitionDuration(nullptr), 0.0);

    auto other = pf::ViewController::make();
    pf::TransitionContext::Parts parts;
    parts.container = pf::View::make(window->bounds());
    parts.from = root;
    parts.to = other;
    // A plain controller's view takes the place of an alert's, which is the condition the animator
    // has to refuse.
    parts.toView = other->view();
    parts.toFinalFrame = window->bounds();
    bool ended = false;
    // The callback stands in for the end of the transition and lets the test see that the context
    // was completed.
    auto context = std::make_shared<pf::TransitionContext>(parts, [&](bool) { ended = true; });
    try {
        QVAlertViewTransitioning(true).animateTransition(context);
        ADD_FAILURE() << "a view without a QVAlertView was animated";
    } catch (const MVInternalInconsistencyException& e) {
        EXPECT_NE(std::string(e.what()).find("[viewToAnimate isKindOfClass:[QVAlertView class]]"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("QVAlertViewTransitioning is expected to animate only"),
                  std::string::npos);
    }
    // The animator gave up with an exception, so the test ends the transition itself.
    context->completeTransition(false);
    EXPECT_TRUE(ended);
}

// --- Standard alerts

TEST_F(QVAlertTest, TheStandardAlertsCarryTheirKeysTextsButtonsAndCategories) {
    const QVCategory text(QVCategoryText);
    struct Case {
        std::shared_ptr<QVAlertViewController> alert;
        const char* key;
        const char* messageStart;
        QVAlertModel::ButtonsText buttons;
        std::uint64_t category;
    };
    const Case cases[] = {
        {QVAlertViewController::imageLoadingFailedAlertWithFeatureCategory(text),
         "image loading failed",
         "Oops! Your photo can not be loaded",
         {{1, "OK"}},
         QVCategoryText},
        {QVAlertViewController::photoLibraryNoPermissionsAlert(),
         "photos permissions",
         "Quarvel does not have access to your photos",
         {{0, ""}, {1, "Let's do it"}},
         QVCategoryMain},
        {QVAlertViewController::photoLibraryRestrictedAlert(),
         "photos restricted",
         "Quarvel is restricted from using your photos",
         {{1, "OK"}},
         QVCategoryMain},
        {QVAlertViewController::remoteResourceLoadingFailedAlertWithFeatureCategory(text),
         "remote resource downloading failed",
         "Content currently unavailable.\nPlease verify",
         {{1, "OK"}},
         QVCategoryText},
        {QVAlertViewController::invalidDeepLinkAlertWithFeatureCategory(text),
         "invalid deep link url",
         "The URL specified seems to be invalid.\nPlease make sure",
         {{1, "OK"}},
         QVCategoryText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto& m = *c.alert->model();
        EXPECT_EQ(m.key(), c.key);
        // Searching backwards from position 0 can match only at the start, so 0 means the message
        // begins with the given text and may go on after it.
        EXPECT_EQ(m.message().rfind(c.messageStart, 0), 0u) << m.message();
        EXPECT_EQ(m.buttonsText(), c.buttons);
        EXPECT_EQ(m.category().value(), c.category);
        EXPECT_EQ(c.alert->modalPresentationStyle(), pf::ModalPresentationStyle::Custom);
        // The permissions alert alone brings a handler of its own, since its second button does
        // more than close it.
        EXPECT_EQ(c.alert->handler() != nullptr, std::string(c.key) == "photos permissions");
    }

    // An OK alert of a category shows its button in the category's secondary colour, its main
    // colour while pressed.
    auto failed = QVAlertViewController::imageLoadingFailedAlertWithFeatureCategory(text);
    failed->loadViewIfNeeded();
    const auto& ok =
        *std::static_pointer_cast<QVAlertViewSingleButtonView>(failed->alertView()->buttonsView())->button();
    EXPECT_TRUE(near(*qv_alertButtonBackgroundColor(ok, pf::ControlStateNormal), *qv_secondaryColorForCategory(text)));
    EXPECT_TRUE(near(*qv_alertButtonBackgroundColor(ok, pf::ControlStateHighlighted), *qv_colorForCategory(text)));
}

TEST_F(QVAlertTest, LetsDoItAsksForTheSettingsPageAndTheCloseButtonOnlyCloses) {
    auto& capture = LogCapture::shared();
    auto opened = [&] {
        int n = 0;
        // Adds 1 for each log line that names the settings page; the request to open it is
        // observed through the log.
        for (const auto& line : capture.lines) n += line.find("app-settings:") != std::string::npos;
        return n;
    };
    for (std::uint64_t button : {QVAlertButtonDismiss, QVAlertButtonTop}) {
        SCOPED_TRACE(button);
        // Cleared for each button, so the count covers this one alert.
        capture.lines.clear();
        auto alert = QVAlertViewController::photoLibraryNoPermissionsAlert();
        root->presentViewController(alert, true);
        advance(0.7);
        auto view = alert->alertView();
        EXPECT_TRUE(std::dynamic_pointer_cast<QVAlertViewContentMessageWithDismissButtonView>(view->contentView()));
        if (button == QVAlertButtonTop)
            tapCenterOf(*std::static_pointer_cast<QVAlertViewSingleButtonView>(view->buttonsView())->button());
        else
            tapCenterOf(*std::static_pointer_cast<QVAlertViewContentMessageWithDismissButtonView>(view->contentView())
                             ->button());
        advance(1.0 / 60);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        // Both buttons close the alert, but just the top one leaves a line: one request after
        // "Let's do it", none after the close button.
        EXPECT_EQ(opened(), button == QVAlertButtonTop ? 1 : 0);
    }
}

TEST_F(QVAlertTest, AMissingTableEntryShowsTheEnglishText) {
    auto tables = pf::Injector::defaultInjector()->get<QVLocalizationTables>();
    ASSERT_NE(tables, nullptr);
    // The tables come from the default injector and are shared with other code, so the present one
    // is kept to be put back.
    auto previous = tables->defaultTable();
    const auto empty = std::filesystem::temp_directory_path() / "qv-alert-tests-empty-bundle";
    // Succeeds as well when an earlier run left the directory behind. Nothing is written to it, so
    // a table read from it has no entries.
    std::filesystem::create_directories(empty);
    tables->setDefaultTable(std::make_shared<QVLocalizationTable>(*pf::Bundle::atPath(empty), "Localizable"));
    auto alert = QVAlertViewController::invalidDeepLinkAlertWithFeatureCategory(QVCategory(QVCategoryMain));
    // Only the making of the alert runs with the empty table; the former one is back before
    // anything is checked, so a failed check cannot leave the empty one in place.
    tables->setDefaultTable(previous);
    EXPECT_EQ(alert->model()->message(),
              "The URL specified seems to be invalid.\nPlease make sure Quarvel is updated to the latest version and "
              "verify the source of the link");
    EXPECT_EQ(alert->model()->buttonsText().at(QVAlertButtonTop), "OK");
}

}  // namespace alert_tests
}  // namespace
