#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/bars/QVStateBarHidingBehavior.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Button.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace state_bar_tests {

constexpr double kBarHeight = 54;

std::shared_ptr<pf::Screen> phoneScreen(bool verticalCompact) {
    pf::DeviceProfile profile;
    if (verticalCompact) {
        profile.screenSize = {667, 375};
        profile.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
    }
    return pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile));
}

// One shared log, so that the order of delegate calls and posted events shows.
struct StateBarLog {
    std::vector<std::string> entries;
};

class BarDelegate : public QVStateBarViewDelegate {
public:
    explicit BarDelegate(std::shared_ptr<StateBarLog> log) : log_(std::move(log)) {}
    void stateBarViewItemPressed(QVStateBarView&, std::uint64_t item) override {
        log_->entries.push_back("pressed " + std::to_string(item));
    }
    void stateBarViewItemTouchedDown(QVStateBarView&, std::uint64_t item) override {
        log_->entries.push_back("down " + std::to_string(item));
    }
    void stateBarViewItemTouchedUp(QVStateBarView&, std::uint64_t item) override {
        log_->entries.push_back("up " + std::to_string(item));
    }

private:
    std::shared_ptr<StateBarLog> log_;
};

class BusRecorder : public pf::Object {
    PF_CLASS(BusRecorder, pf::Object)
public:
    std::shared_ptr<StateBarLog> log;
    void onPressed(const std::shared_ptr<QVButtonPressedEvent>& e) { log->entries.push_back("event " + e->keyPath()); }
    void onGesture(const std::shared_ptr<QVGestureEvent>& e) {
        log->entries.push_back(std::string("gesture ") + (e->state() == QVGestureEvent::Began ? "began " : "ended ") +
                               std::to_string(e->gesture()));
    }
    void onVisibility(const std::shared_ptr<QVVisibilityChangedEvent>& e) {
        log->entries.push_back("shown " + std::to_string(e->item()) + " " + e->key().value_or("-"));
    }
};

// A portrait (or landscape) phone window with a backdrop view under a regular state bar along
// its lower part, and the bar's images as bundle files: white 24-point squares (the highlighted
// compare image black), so that each part of a button has a colour of its own.
class StateBarTest : public qvtest::UITest {
protected:
    void SetUp() override {
        const cv::Mat white(24, 24, CV_8UC4, cv::Scalar(255, 255, 255, 255));
        for (const char* name :
             {"StateBarButtonUndo", "StateBarButtonRedo", "StateBarButtonTrash", "StateBarButtonFlatten",
              "StateBarButtonAdd", "StateBarButtonCompare", "StateBarButtonTutorial"})
            ASSERT_TRUE(cv::imwrite((bundle.path() / (std::string(name) + ".png")).string(), white));
        ASSERT_TRUE(cv::imwrite((bundle.path() / "StateBarButtonCompareHighlighted.png").string(),
                                cv::Mat(24, 24, CV_8UC4, cv::Scalar(0, 0, 0, 255))));
        pf::Bundle::setMainPathOverride(bundle.path());

        log = std::make_shared<StateBarLog>();
        recorder = std::make_shared<BusRecorder>();
        recorder->log = log;
        auto bus = QVEventBus::instance();
        bus->observeClass(&QVButtonPressedEvent::staticClass(), recorder, "onPressed:", &BusRecorder::onPressed);
        bus->observeClass(&QVGestureEvent::staticClass(), recorder, "onGesture:", &BusRecorder::onGesture);
        bus->observeClass(&QVVisibilityChangedEvent::staticClass(), recorder,
                          "onVisibility:", &BusRecorder::onVisibility);
        makeWindow(false);
    }
    void TearDown() override {
        QVEventBus::instance()->removeObserverForClass(recorder.get(), nullptr);
        pf::Bundle::setMainPathOverride(std::nullopt);
        UITest::TearDown();
    }
    void makeWindow(bool verticalCompact, std::uint64_t group = QVStateBarGroupRegular) {
        window = pf::Window::make(phoneScreen(verticalCompact));
        window->makeKeyAndVisible();
        const pf::Rect screenBounds = window->bounds();
        backdrop = pf::View::make(screenBounds);
        backdrop->setBackgroundColor(pf::Color{0, 0, 0, 1});
        window->addSubview(backdrop);
        bar = QVStateBarView::make(pf::Rect::make(0, screenBounds.height() - 100, screenBounds.width(), kBarHeight),
                                   QVCategory(QVCategoryFilters), group);
        window->addSubview(bar);
        delegate = std::make_shared<BarDelegate>(log);
        bar->setDelegate(delegate);
        window->layoutIfNeeded();
        touches = std::make_unique<pf::TouchSynthesizer>(window);
    }
    // Every item of the group: (slot, visible) of the shown ones; hidden ones are left out.
    std::map<std::uint64_t, std::pair<std::uint64_t, bool>> shownLayout() const {
        std::map<std::uint64_t, std::pair<std::uint64_t, bool>> layout;
        for (const auto& [type, model] : bar->barButtons())
            if (!bar->isItemHidden(type))
                layout[type] = {bar->positionForItem(type), bar->buttonForItem(type)->alpha() == 1};
        return layout;
    }
    pf::Point centreOf(std::uint64_t item) const {
        const auto button = bar->buttonForItem(item);
        return button->convertPointToView({22, 22}, nullptr);
    }
    void clearLog() { log->entries.clear(); }

    qvtest::TemporaryDirectory bundle;
    std::shared_ptr<StateBarLog> log;
    std::shared_ptr<BusRecorder> recorder;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<pf::View> backdrop;
    std::shared_ptr<QVStateBarView> bar;
    std::shared_ptr<BarDelegate> delegate;
    std::unique_ptr<pf::TouchSynthesizer> touches;
};

using Layout = std::map<std::uint64_t, std::pair<std::uint64_t, bool>>;

TEST_F(StateBarTest, ANewBarShowsNothingAndKnowsOnlyItsGroup) {
    // Regular: six buttons at their own slots, all invisible, all enabled.
    const std::map<std::uint64_t, std::uint64_t> slots = {{1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 5}, {6, 6}};
    ASSERT_EQ(bar->innerView()->subviews().size(), 6u);
    for (const auto& [item, slot] : slots) {
        SCOPED_TRACE(item);
        EXPECT_TRUE(bar->isItemHidden(item));
        EXPECT_EQ(bar->positionForItem(item), slot);
        EXPECT_EQ(bar->defaultPositionForItem(item), slot);
        ASSERT_NE(bar->buttonForItem(item), nullptr);
        EXPECT_EQ(bar->buttonForItem(item)->alpha(), 0);
        EXPECT_FALSE(bar->buttonForItem(item)->isHidden());
        EXPECT_TRUE(bar->isItemEnabled(item));
    }
    EXPECT_TRUE(bar->shownButtons().empty());
    // The tutorial item is not in the regular bar: hidden, no button, and hiding, enabling or
    // disabling it changes nothing; showing it is a programming error.
    EXPECT_TRUE(bar->isItemHidden(QVStateBarItemTutorial));
    EXPECT_EQ(bar->buttonForItem(QVStateBarItemTutorial), nullptr);
    EXPECT_EQ(bar->modelForItem(QVStateBarItemTutorial), nullptr);
    EXPECT_EQ(bar->positionForItem(QVStateBarItemTutorial), 0u);
    bar->hideItem(QVStateBarItemTutorial);
    bar->disableItem(QVStateBarItemTutorial);
    EXPECT_THROW(bar->showItem(QVStateBarItemTutorial), MVInternalInconsistencyException);
    EXPECT_TRUE(shownLayout().empty());

    // The tutorial bar holds its one button at slot 1.
    makeWindow(false, QVStateBarGroupTutorial);
    ASSERT_EQ(bar->innerView()->subviews().size(), 1u);
    EXPECT_EQ(bar->positionForItem(QVStateBarItemTutorial), 1u);
    EXPECT_TRUE(bar->isItemHidden(QVStateBarItemUndo));
    bar->showItem(QVStateBarItemTutorial);
    EXPECT_EQ(shownLayout(), (Layout{{7, {1, true}}}));
    EXPECT_THROW((void)QVStateBarButtonModel::barButtonsForGroup(2), MVInvalidArgumentException);
}

// Sequences of shows and hides with the slots and visibility after each step: buttons slide to
// the edge over empty slots, return to their own slot when its owner comes, never compact on a
// hide, and Flatten and Add share slot 5.
TEST_F(StateBarTest, ButtonsFindTheirSlots) {
    struct Step {
        bool show;
        std::uint64_t item;
        Layout expected;
    };
    struct Sequence {
        const char* name;
        std::vector<Step> steps;
    };
    const Sequence sequences[] = {
        {"trash, redo and undo appear, then undo and redo go",
         {{true, QVStateBarItemTrash, {{3, {1, true}}}},
          {true, QVStateBarItemRedo, {{3, {1, true}}, {2, {2, true}}}},
          {true, QVStateBarItemUndo, {{1, {1, true}}, {2, {2, true}}, {3, {3, true}}}},
          {false, QVStateBarItemUndo, {{2, {2, true}}, {3, {3, true}}}},
          {false, QVStateBarItemRedo, {{3, {3, true}}}}}},
        {"trash slides past an empty slot 2 only",
         {{true, QVStateBarItemUndo, {{1, {1, true}}}},
          {true, QVStateBarItemTrash, {{1, {1, true}}, {3, {2, true}}}},
          {true, QVStateBarItemRedo, {{1, {1, true}}, {2, {2, true}}, {3, {3, true}}}}}},
        {"flatten at the edge until compare comes",
         {{true, QVStateBarItemFlatten, {{4, {6, true}}}},
          {true, QVStateBarItemAdd, {{4, {6, true}}, {5, {5, true}}}},
          {true, QVStateBarItemCompare, {{4, {5, true}}, {5, {5, true}}, {6, {6, true}}}},
          // Both in slot 5: hiding one leaves the other visible.
          {false, QVStateBarItemAdd, {{4, {5, true}}, {6, {6, true}}}},
          // Hiding does not send Flatten back to the edge.
          {false, QVStateBarItemCompare, {{4, {5, true}}}}}},
        {"flatten and add with compare visible",
         {{true, QVStateBarItemCompare, {{6, {6, true}}}},
          {true, QVStateBarItemFlatten, {{4, {5, true}}, {6, {6, true}}}},
          {true, QVStateBarItemAdd, {{4, {5, true}}, {5, {5, true}}, {6, {6, true}}}}}},
    };
    for (const Sequence& sequence : sequences) {
        bar->hideAllItems();
        for (const auto& [type, model] : bar->barButtons()) bar->showItem(type);  // back to default slots
        bar->hideAllItems();
        for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
            const Step& step = sequence.steps[i];
            if (step.show)
                bar->showItem(step.item);
            else
                bar->hideItem(step.item);
            EXPECT_EQ(shownLayout(), step.expected) << sequence.name << ", step " << i;
        }
    }
}

// The slots measured on screen: 1 to 3 from the left, 4 to 6 from the right, 49 points apart,
// the buttons 44 points square and centred in the bar; in a portrait and a landscape window.
TEST_F(StateBarTest, SlotsLieAtTheirPlacesInBothLayouts) {
    for (bool compact : {false, true}) {
        makeWindow(compact);
        const double width = bar->bounds().width();
        // No button has slot 4 as its own or slides into it, so the five other slots are measured.
        bar->showItem(QVStateBarItemUndo);
        bar->showItem(QVStateBarItemRedo);
        bar->showItem(QVStateBarItemTrash);
        bar->showItem(QVStateBarItemCompare);
        bar->showItem(QVStateBarItemFlatten);
        window->layoutIfNeeded();
        const std::map<std::uint64_t, double> left = {{QVStateBarItemUndo, 0},
                                                      {QVStateBarItemRedo, 49},
                                                      {QVStateBarItemTrash, 98},
                                                      {QVStateBarItemFlatten, width - 49 - 44},
                                                      {QVStateBarItemCompare, width - 44}};
        for (const auto& [item, x] : left) {
            SCOPED_TRACE(std::to_string(item) + (compact ? " landscape" : " portrait"));
            const pf::Rect f = bar->buttonForItem(item)->frame();
            EXPECT_NEAR(f.origin.x, x, 1e-6);
            EXPECT_NEAR(f.origin.y, (kBarHeight - 44) / 2, 1e-6);
            EXPECT_NEAR(f.size.width, 44, 1e-6);
            EXPECT_NEAR(f.size.height, 44, 1e-6);
        }
        // A button that slides to the edge is laid out there.
        bar->hideAllItems();
        bar->showItem(QVStateBarItemTrash);
        window->layoutIfNeeded();
        EXPECT_NEAR(bar->buttonForItem(QVStateBarItemTrash)->frame().origin.x, 0, 1e-6);
    }
}

TEST_F(StateBarTest, EveryShowPostsOneVisibilityEventAndHidesPostNone) {
    bar->showItem(QVStateBarItemUndo);
    bar->showItem(QVStateBarItemUndo);  // already shown
    bar->showItem(QVStateBarItemTrash);
    bar->hideItem(QVStateBarItemTrash);
    bar->hideItem(QVStateBarItemTrash);  // already hidden
    bar->showItem(QVStateBarItemCompare);
    bar->hideAllItems();
    const std::string stateBar = std::to_string(QVVisibilityChangedEvent::StateBar);
    EXPECT_EQ(log->entries, (std::vector<std::string>{"shown " + stateBar + " Undo", "shown " + stateBar + " Trash",
                                                      "shown " + stateBar + " Compare"}));
}

// Taps report presses to the delegate first, then on the bus; a disabled button reports nothing;
// a disabled hidden button is still disabled once shown, with its disabled looks.
TEST_F(StateBarTest, PressesAreReportedAndDisabledButtonsStaySilent) {
    for (std::uint64_t item : {QVStateBarItemUndo, QVStateBarItemRedo, QVStateBarItemTrash, QVStateBarItemFlatten})
        bar->showItem(item);
    bar->disableItem(QVStateBarItemAdd);  // hidden
    bar->showItem(QVStateBarItemAdd);
    window->layoutIfNeeded();
    clearLog();

    touches->tap(centreOf(QVStateBarItemUndo));
    touches->tap(centreOf(QVStateBarItemTrash));
    runLoop();
    EXPECT_EQ(log->entries, (std::vector<std::string>{"pressed 1", "event Undo", "pressed 3", "event Trash"}));

    clearLog();
    bar->disableItem(QVStateBarItemRedo);
    EXPECT_FALSE(bar->isItemEnabled(QVStateBarItemRedo));
    EXPECT_FALSE(bar->isItemHidden(QVStateBarItemRedo));
    EXPECT_EQ(bar->buttonForItem(QVStateBarItemRedo)->alpha(), 1);
    touches->tap(centreOf(QVStateBarItemRedo));
    runLoop();
    EXPECT_TRUE(log->entries.empty());
    bar->enableItem(QVStateBarItemRedo);
    touches->tap(centreOf(QVStateBarItemRedo));
    runLoop();
    EXPECT_EQ(log->entries, (std::vector<std::string>{"pressed 2", "event Redo"}));

    const auto add = bar->buttonForItem(QVStateBarItemAdd);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(add->currentBackgroundImage(), bar->disabledButtonsBackgroundImage());
    ASSERT_NE(add->currentImage(), nullptr);
    // The disabled image is the normal one with every channel at a quarter.
    const cv::Vec4b normal = add->imageForState(pf::ControlStateNormal)->mat().at<cv::Vec4b>(10, 10);
    const cv::Vec4b disabled = add->currentImage()->mat().at<cv::Vec4b>(10, 10);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(disabled[c], normal[c] * 0.25, 1.0) << c;
}

// Holding compare reports touched-down and touched-up (never a press) with the compare gesture on
// the bus; leaving the button releases, coming back presses again, lifting outside says nothing.
TEST_F(StateBarTest, HoldingCompareReportsTouchesNotPresses) {
    bar->showItem(QVStateBarItemCompare);
    window->layoutIfNeeded();
    clearLog();
    const pf::Point centre = centreOf(QVStateBarItemCompare);
    const pf::Point farAway{centre.x - 200, centre.y - 200};
    const std::string compare = std::to_string(QVGestureEvent::ComparePress);

    touches->touchDown(0, centre);
    runLoop();
    EXPECT_EQ(log->entries, (std::vector<std::string>{"down 6", "gesture began " + compare}));
    EXPECT_EQ(bar->buttonForItem(QVStateBarItemCompare)->currentImage(),
              bar->buttonForItem(QVStateBarItemCompare)->imageForState(pf::ControlStateHighlighted));
    touches->touchUp(0);
    runLoop();
    EXPECT_EQ(log->entries,
              (std::vector<std::string>{"down 6", "gesture began " + compare, "up 6", "gesture ended " + compare}));

    clearLog();
    touches->touchDown(0, centre);
    touches->touchMove(0, farAway);
    touches->touchMove(0, centre);
    touches->touchMove(0, farAway);
    touches->touchUp(0, farAway);
    runLoop();
    EXPECT_EQ(log->entries,
              (std::vector<std::string>{"down 6", "gesture began " + compare, "up 6", "gesture ended " + compare,
                                        "down 6", "gesture began " + compare, "up 6", "gesture ended " + compare}));

    // A cancelled hold is released too.
    clearLog();
    touches->touchDown(0, centre);
    touches->cancel(0);
    runLoop();
    EXPECT_EQ(log->entries,
              (std::vector<std::string>{"down 6", "gesture began " + compare, "up 6", "gesture ended " + compare}));
}

// Only visible buttons take touches: the rest of the bar passes them to the view beneath.
TEST_F(StateBarTest, TouchesOutsideVisibleButtonsPassThrough) {
    bar->showItem(QVStateBarItemUndo);
    window->layoutIfNeeded();
    const pf::Point undo = centreOf(QVStateBarItemUndo);
    const pf::Point redo = centreOf(QVStateBarItemRedo);  // invisible
    const pf::Point middle = bar->convertPointToView({bar->bounds().width() / 2, kBarHeight / 2}, nullptr);
    EXPECT_EQ(window->hitTest(undo, nullptr), bar->buttonForItem(QVStateBarItemUndo));
    EXPECT_EQ(window->hitTest(redo, nullptr), backdrop);
    EXPECT_EQ(window->hitTest(middle, nullptr), backdrop);
    EXPECT_FALSE(bar->pointInside(bar->convertPointFromView(middle, nullptr), nullptr));
}

// Screenshots of the bar in a portrait and a landscape window: the buttons show their images on
// the category's translucent background (the disabled one dimmer), the empty bar shows the
// backdrop, and the compare button sits at the right edge in both.
TEST_F(StateBarTest, ScreenshotsInBothLayouts) {
    for (bool compact : {false, true}) {
        makeWindow(compact);
        bar->showItem(QVStateBarItemUndo);
        bar->showItem(QVStateBarItemRedo);
        bar->disableItem(QVStateBarItemRedo);
        bar->showItem(QVStateBarItemCompare);
        window->layoutIfNeeded();
        auto shot = window->renderImage();
        ASSERT_TRUE(shot.ok());
        const pf::Image& image = **shot;
        qvtest::saveScreenshot(image.mat(), compact ? "state-bar-landscape" : "state-bar-portrait");
        const double scale = double(image.mat().cols) / window->bounds().width();
        auto at = [&](pf::Point p) { return qvtest::pixel(image, int(p.x * scale), int(p.y * scale)); };
        auto inBar = [&](double x, double y) { return bar->convertPointToView({x, y}, nullptr); };

        const double width = bar->bounds().width();
        const double top = (kBarHeight - 44) / 2;
        // Icon centres: white, the disabled one at a quarter.
        EXPECT_LE(qvtest::channelDistance(at(inBar(22, top + 22)), cv::Vec4b(255, 255, 255, 255)), 2);
        EXPECT_LE(qvtest::channelDistance(at(inBar(width - 22, top + 22)), cv::Vec4b(255, 255, 255, 255)), 2);
        const cv::Vec4b dimmed = at(inBar(49 + 22, top + 22));
        // Button corners: the category colour over the black backdrop at 0.65 (normal) and the
        // secondary colour at 0.45 (disabled).
        const pf::Color normal = *qv_colorForCategory(QVCategory(QVCategoryFilters));
        const pf::Color secondary = *qv_secondaryColorForCategory(QVCategory(QVCategoryFilters));
        const cv::Vec4b normalCorner = at(inBar(3, top + 3));
        const cv::Vec4b compareCorner = at(inBar(width - 3, top + 3));
        const cv::Vec4b disabledCorner = at(inBar(49 + 3, top + 3));
        EXPECT_NEAR(normalCorner[0], normal.red * 0.65 * 255, 3);
        EXPECT_NEAR(normalCorner[1], normal.green * 0.65 * 255, 3);
        EXPECT_NEAR(normalCorner[2], normal.blue * 0.65 * 255, 3);
        EXPECT_EQ(qvtest::channelDistance(compareCorner, normalCorner), 0);
        EXPECT_NEAR(disabledCorner[0], secondary.red * 0.45 * 255, 3);
        EXPECT_NEAR(disabledCorner[2], secondary.blue * 0.45 * 255, 3);
        EXPECT_LT(dimmed[0], 160);
        EXPECT_GT(dimmed[0], disabledCorner[0]);
        // Between the buttons: the backdrop.
        EXPECT_LE(qvtest::channelDistance(at(inBar(width / 2, kBarHeight / 2)), cv::Vec4b(0, 0, 0, 255)), 1);
        EXPECT_LE(qvtest::channelDistance(at(inBar(46, top + 22)), cv::Vec4b(0, 0, 0, 255)), 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Hiding the bar while the user paints near it.

class HidingDelegate : public QVStateBarHidingBehaviorDelegate {
public:
    void stateBarHidingBehaviorDidHideStateBar(QVStateBarHidingBehavior&) override { calls.push_back("hide"); }
    void stateBarHidingBehaviorDidShowStateBar(QVStateBarHidingBehavior&) override { calls.push_back("show"); }
    std::vector<std::string> calls;
};

class StrokeElement : public QVUserInteractionElement {
public:
    StrokeElement(std::shared_ptr<pf::View> view, pf::Rect rect) : view_(std::move(view)), rect_(rect) {}
    std::shared_ptr<pf::View> view() const override { return view_; }
    pf::Rect boundingRect() const override { return rect_; }

private:
    std::shared_ptr<pf::View> view_;
    pf::Rect rect_;
};

class Stroke : public QVUserInteraction {
public:
    pf::Uuid id;
    std::uint64_t phase = QVUserInteractionStateBegan;
    std::vector<std::shared_ptr<QVUserInteractionElement>> pieces;
    pf::Uuid uuid() const override { return id; }
    std::uint64_t state() const override { return phase; }
    std::vector<std::shared_ptr<QVUserInteractionElement>> elements() const override { return pieces; }
};

class NoProvider : public QVUserInteractionProvider {
public:
    void attachListener(const std::shared_ptr<QVUserInteractionListener>&) override {}
    void detachListener(const std::shared_ptr<QVUserInteractionListener>&) override {}
};

// A canvas under the bar (offset from the window, so that conversions matter) and the behaviour
// with the feature screen's insets.
class StateBarHidingTest : public StateBarTest {
protected:
    void SetUp() override {
        StateBarTest::SetUp();
        canvas = pf::View::make(pf::Rect::make(0, 64, window->bounds().width(), 500));
        window->insertSubviewBelow(canvas, bar.get());
        bar->showItem(QVStateBarItemUndo);
        behavior = QVStateBarHidingBehavior::make(bar);
        behavior->setHitAreaInsets(pf::EdgeInsets{-5, 0, -5, 0});
        hidingDelegate = std::make_shared<HidingDelegate>();
        behavior->setDelegate(hidingDelegate);
        window->layoutIfNeeded();
    }
    // The bar's rectangle in canvas coordinates.
    pf::Rect barInCanvas() const { return bar->convertRectToView(bar->bounds(), canvas.get()); }
    void send(Stroke& stroke, std::uint64_t phase, std::vector<pf::Rect> rects = {}) {
        stroke.phase = phase;
        stroke.pieces.clear();
        for (const pf::Rect& r : rects) stroke.pieces.push_back(std::make_shared<StrokeElement>(canvas, r));
        behavior->handleUserInteraction(stroke, provider);
    }
    double shownAlpha() const { return bar->layer()->presentationLayer()->opacity(); }

    std::shared_ptr<pf::View> canvas;
    std::shared_ptr<QVStateBarHidingBehavior> behavior;
    std::shared_ptr<HidingDelegate> hidingDelegate;
    NoProvider provider;
};

TEST_F(StateBarHidingTest, AStrokeThatReachesTheBarFadesItOutUntilItEnds) {
    const pf::Rect b = barInCanvas();
    const pf::Rect far = pf::Rect::make(10, 10, 20, 20);
    const pf::Rect onBar = pf::Rect::make(b.midX(), b.midY(), 10, 10);

    // Far from the bar: never hidden; the end asks for a show, which a visible bar ignores.
    Stroke away;
    send(away, QVUserInteractionStateBegan);
    send(away, QVUserInteractionStateChanged, {far});
    send(away, QVUserInteractionStateEnded);
    EXPECT_TRUE(hidingDelegate->calls.empty());
    EXPECT_EQ(bar->alpha(), 1);

    // Entering half-way hides at that moment, over 0.2 s easing in.
    Stroke stroke;
    send(stroke, QVUserInteractionStateBegan);
    send(stroke, QVUserInteractionStateChanged, {far});
    EXPECT_FALSE(behavior->isStateBarHidden());
    send(stroke, QVUserInteractionStateChanged, {far, onBar});
    EXPECT_TRUE(behavior->isStateBarHidden());
    EXPECT_EQ(hidingDelegate->calls, (std::vector<std::string>{"hide"}));
    EXPECT_EQ(behavior->interactionsIntersectingHitArea().size(), 1u);
    advance(0.1);
    EXPECT_GT(shownAlpha(), 0.5);  // ease-in: past the middle of the time, less than half the change
    EXPECT_LT(shownAlpha(), 1.0);
    advance(0.1);
    EXPECT_NEAR(shownAlpha(), 0, 1e-9);
    // Further pieces of the same stroke change nothing.
    send(stroke, QVUserInteractionStateChanged, {onBar});
    EXPECT_EQ(hidingDelegate->calls.size(), 1u);
    // Its end fades the bar back in; the bar's items stay as they were.
    send(stroke, QVUserInteractionStateEnded);
    EXPECT_EQ(hidingDelegate->calls, (std::vector<std::string>{"hide", "show"}));
    EXPECT_EQ(bar->alpha(), 1);
    advance(0.1);
    EXPECT_GT(shownAlpha(), 0.0);
    EXPECT_LT(shownAlpha(), 1.0);
    advance(0.1);
    EXPECT_NEAR(shownAlpha(), 1, 1e-9);
    EXPECT_FALSE(bar->isItemHidden(QVStateBarItemUndo));
    EXPECT_EQ(bar->buttonForItem(QVStateBarItemUndo)->alpha(), 1);
}

TEST_F(StateBarHidingTest, TheBarReturnsOnlyAfterTheLastHidingStrokeEnds) {
    const pf::Rect b = barInCanvas();
    Stroke first, second;
    send(first, QVUserInteractionStateChanged, {pf::Rect::make(b.minX() + 5, b.minY() + 5, 4, 4)});
    send(second, QVUserInteractionStateChanged, {pf::Rect::make(b.maxX() - 20, b.minY() + 5, 4, 4)});
    EXPECT_EQ(behavior->interactionsIntersectingHitArea().size(), 2u);
    send(first, QVUserInteractionStateEnded);
    EXPECT_TRUE(behavior->isStateBarHidden());
    send(second, QVUserInteractionStateEnded);
    EXPECT_FALSE(behavior->isStateBarHidden());
    EXPECT_EQ(hidingDelegate->calls, (std::vector<std::string>{"hide", "show"}));
}

// The hit area reaches 5 points above and below the bar, not beyond, and no further sideways.
TEST_F(StateBarHidingTest, TheHitAreaReachesFivePointsAboveAndBelow) {
    const pf::Rect b = barInCanvas();
    struct Case {
        const char* what;
        pf::Rect rect;
        bool hides;
    };
    const Case cases[] = {
        {"3 points above", pf::Rect::make(b.midX(), b.minY() - 3 - 10, 10, 10), true},
        {"3 points below", pf::Rect::make(b.midX(), b.maxY() + 3, 10, 10), true},
        {"6 points above", pf::Rect::make(b.midX(), b.minY() - 6 - 10, 10, 10), false},
        {"6 points below", pf::Rect::make(b.midX(), b.maxY() + 6, 10, 10), false},
    };
    for (const Case& c : cases) {
        Stroke stroke;
        send(stroke, QVUserInteractionStateChanged, {c.rect});
        EXPECT_EQ(behavior->isStateBarHidden(), c.hides) << c.what;
        send(stroke, QVUserInteractionStateEnded);
        advance(0.3);
    }
    // Without insets the same near miss keeps the bar.
    behavior->setHitAreaInsets(pf::EdgeInsets{});
    Stroke stroke;
    send(stroke, QVUserInteractionStateChanged, {pf::Rect::make(b.midX(), b.maxY() + 3, 10, 10)});
    EXPECT_FALSE(behavior->isStateBarHidden());
    EXPECT_EQ(behavior->hitAreaRect(), bar->bounds());
}

TEST_F(StateBarHidingTest, AnEndedStrokeShowsABarSomeoneElseHid) {
    bar->setAlpha(0);
    Stroke stroke;
    send(stroke, QVUserInteractionStateBegan);
    send(stroke, QVUserInteractionStateEnded);
    EXPECT_EQ(bar->alpha(), 1);
    EXPECT_EQ(hidingDelegate->calls, (std::vector<std::string>{"show"}));
    // An unknown state is ignored.
    bar->setAlpha(0);
    send(stroke, 7, {barInCanvas()});
    EXPECT_EQ(bar->alpha(), 0);
}

TEST_F(StateBarHidingTest, AnElementWithoutAViewIsAProgrammingError) {
    Stroke stroke;
    stroke.phase = QVUserInteractionStateChanged;
    stroke.pieces.push_back(std::make_shared<StrokeElement>(nullptr, barInCanvas()));
    EXPECT_THROW(behavior->handleUserInteraction(stroke, provider), MVInvalidArgumentException);
    EXPECT_THROW((void)behavior->hitAreaInCoordinatesOfView(nullptr), MVInvalidArgumentException);
}

}  // namespace state_bar_tests
}  // namespace
