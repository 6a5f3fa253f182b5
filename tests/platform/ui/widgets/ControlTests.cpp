/*
 * Tests how controls turn touches into state and events, how a custom switch built on Control
 * behaves, and how buttons and image views lay out and draw. Synthesized touches enter through the
 * fixture's window, the control under test tracks them, and actions registered on it record or
 * count what it sends. Animated changes are read from presentation layers after the test clock has
 * moved. Drawing is checked on single pixels, of the whole window for buttons and of a separate
 * view tree for image views.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/animation/BasicAnimation.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/widgets/Control.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::Color;
using pf::Control;
using pf::Point;
using pf::Rect;
using pf::View;

static_assert(pf::ControlEventValueChanged == 1u << 12);
static_assert((pf::ControlEventApplicationReserved & (1u << 25)) != 0);
// The two sets must not overlap, or an action registered for all touch events would also run on
// value changes.
static_assert((pf::ControlEventAllTouchEvents & pf::ControlEventValueChanged) == 0);

class ControlTest : public qvtest::UITest {
protected:
    void SetUp() override { window->makeKeyAndVisible(); }

    // Records the events a control sends, by their bits, in order.
    void listen(Control& control) {
        // One action per bit lets the lambda record which event arrived, since the action itself
        // is not told. The test for zero ends the loop should the shift ever push the bit out of
        // the 32-bit value.
        for (std::uint32_t bit = 1; bit != 0 && bit <= pf::ControlEventEditingDidEndOnExit; bit <<= 1)
            control.addAction([this, bit](Control&, pf::Event*) { events.push_back(bit); }, bit);
    }

    // Declared before the synthesizer, which is built from it; members are initialised in the
    // order of declaration.
    std::shared_ptr<pf::Window> window = pf::Window::make();
    pf::TouchSynthesizer touches{window};
    std::vector<std::uint32_t> events;
};

TEST_F(ControlTest, TapSendsTouchDownAndUpInsideAndHighlightsMeanwhile) {
    auto button = pf::Button::make(pf::ButtonType::Custom, Rect::make(100, 100, 80, 40));
    window->addSubview(button);
    listen(*button);
    touches.touchDown(1, {120, 110});
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_TRUE(button->isTracking());
    EXPECT_EQ(button->state(), pf::ControlStateHighlighted);
    // Still inside the button, so this is a plain drag. No enter event follows, because the touch
    // never left.
    touches.touchMove(1, {130, 120});
    touches.touchUp(1);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->isTracking());
    EXPECT_EQ(events, (std::vector<std::uint32_t>{pf::ControlEventTouchDown, pf::ControlEventTouchDragInside,
                                                  pf::ControlEventTouchUpInside}));
}

TEST_F(ControlTest, DraggingBeyondTheToleranceExitsAndEndsOutside) {
    // The button ends at y = 140, so a touch at y = 200 is 60 points past the edge and one at y =
    // 220 is 80 points past it.
    auto button = pf::Button::make(pf::ButtonType::Custom, Rect::make(100, 100, 80, 40));
    window->addSubview(button);
    listen(*button);
    touches.touchDown(1, {120, 110});
    touches.touchMove(1, {120, 200});  // 50 points below: within the tolerance
    EXPECT_TRUE(button->isTouchInside());
    touches.touchMove(1, {120, 220});  // 80 below: outside
    EXPECT_FALSE(button->isHighlighted());
    // Coming back within reach sends the drag first and the enter after it, just as leaving sends
    // the outside drag before the exit.
    touches.touchMove(1, {120, 150});
    touches.touchMove(1, {120, 300});
    touches.touchUp(1);
    using C = pf::ControlEvents;
    EXPECT_EQ(events,
              (std::vector<std::uint32_t>{
                  C::ControlEventTouchDown, C::ControlEventTouchDragInside, C::ControlEventTouchDragOutside,
                  C::ControlEventTouchDragExit, C::ControlEventTouchDragInside, C::ControlEventTouchDragEnter,
                  C::ControlEventTouchDragOutside, C::ControlEventTouchDragExit, C::ControlEventTouchUpOutside}));
    // A cancelled touch must end with the cancel event alone, with no touch up of either kind.
    events.clear();
    touches.touchDown(2, {120, 110});
    touches.cancel(2);
    EXPECT_EQ(events, (std::vector<std::uint32_t>{C::ControlEventTouchDown, C::ControlEventTouchCancel}));
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ControlTest, TargetsAreHeldWeaklyAndCanBeRemoved) {
    auto control = Control::make(Rect::make(0, 0, 50, 50));
    window->addSubview(control);
    // One action adds 1 and the other 10, so the total tells which of them ran: 11 means both ran
    // once.
    int calls = 0;
    // The test holds the only strong reference that it knows of, and the action does not capture
    // the target, so the reset below can really end its life.
    auto target = std::make_shared<pf::Object>();
    control->addTarget(
        target, [&](Control&, pf::Event*) { ++calls; }, pf::ControlEventTouchUpInside);
    auto other = std::make_shared<pf::Object>();
    control->addTarget(
        other, [&](Control&, pf::Event*) { calls += 10; },
        pf::ControlEventTouchUpInside | pf::ControlEventValueChanged);
    control->sendActionsForControlEvents(pf::ControlEventTouchUpInside);
    EXPECT_EQ(calls, 11);
    target.reset();  // gone: its action no longer runs
    control->sendActionsForControlEvents(pf::ControlEventTouchUpInside);
    EXPECT_EQ(calls, 21);
    // Removal covers just the events named. The same target was registered for the value change
    // too, and that part must survive, which takes the total from 21 to 31.
    control->removeTarget(other.get(), pf::ControlEventTouchUpInside);
    control->sendActionsForControlEvents(pf::ControlEventTouchUpInside);
    EXPECT_EQ(calls, 21);
    EXPECT_TRUE(control->allControlEvents() & pf::ControlEventValueChanged);
    control->sendActionsForControlEvents(pf::ControlEventValueChanged);
    EXPECT_EQ(calls, 31);

    // A disabled control tracks nothing and sends nothing.
    control->setEnabled(false);
    EXPECT_EQ(control->state(), pf::ControlStateDisabled);
    // The tap lands inside the control and the action would match its events, so an unchanged
    // total shows that the disabled state stopped it.
    control->addAction([&](Control&, pf::Event*) { ++calls; }, pf::ControlEventAllTouchEvents);
    touches.tap({10, 10});
    EXPECT_EQ(calls, 31);
}

// An on/off switch built on the toolkit as the application builds its own: an outline with a
// thumb placed by constraints that slides when its position constraint is swapped, a size that
// hugs and resists at the required priority, a tap toggles it once, sliding off toggles it at
// once, a cancel changes nothing, and the outline's border colour is animated explicitly.
class OnOffSwitch : public Control {
public:
    // The green parts, 0.8 and 0.6, differ, so a test can tell from them how far a colour change
    // has got.
    static constexpr Color kOn = Color::rgba(0, 0.8, 0.4), kOff = Color::rgba(0.6, 0.6, 0.6);
    OnOffSwitch() : Control(Rect::make(0, 0, 46, 25)) {
        outline->layer()->setBorderWidth(1);
        // Half the height of 25, which makes the ends round. The thumb's 9.5 is half of its 19 in
        // the same way.
        outline->layer()->setCornerRadius(12.5);
        outline->layer()->setBorderColor(kOff);
        // Neither subview takes touches, so they land on the control itself, which does the
        // tracking.
        outline->setUserInteractionEnabled(false);
        thumb->layer()->setCornerRadius(9.5);
        thumb->setBackgroundColor(kOff);
        thumb->setUserInteractionEnabled(false);
        addSubview(outline);
        addSubview(thumb);
        // Constraints derived from the autoresizing mask would fix the frames and compete with the
        // ones activated below.
        for (View* v : {outline.get(), thumb.get()})
            EXPECT_TRUE(v->setTranslatesAutoresizingMaskIntoConstraints(false));
        // The outline has a fixed size and is tied to the centre, not to the edges, so it keeps
        // its shape when the control is stretched. The thumb gets no horizontal position here;
        // placeThumb supplies it.
        EXPECT_TRUE(pf::LayoutConstraint::activate({
            outline->centerXAnchor().constraintEqualTo(centerXAnchor()),
            outline->centerYAnchor().constraintEqualTo(centerYAnchor()),
            outline->widthAnchor().constraintEqualToConstant(46),
            outline->heightAnchor().constraintEqualToConstant(25),
            thumb->widthAnchor().constraintEqualToConstant(19),
            thumb->heightAnchor().constraintEqualToConstant(19),
            thumb->centerYAnchor().constraintEqualTo(outline->centerYAnchor()),
        }));
        // At the required priority no optional constraint can stretch or squeeze the switch away
        // from its intrinsic size.
        for (auto axis : {pf::LayoutAxis::Horizontal, pf::LayoutAxis::Vertical}) {
            EXPECT_TRUE(setContentHuggingPriority(pf::LayoutPriorityRequired, axis));
            EXPECT_TRUE(setContentCompressionResistancePriority(pf::LayoutPriorityRequired, axis));
        }
        placeThumb();
    }
    // Must agree with the outline's constant width and height, or the control and its drawn shape
    // would differ in size.
    pf::Size intrinsicContentSize() const override { return {46, 25}; }
    Color current() const { return on ? kOn : kOff; }
    // Sends no event; only toggle does that. Setting the value it already has returns early, so no
    // animation is started for nothing.
    void setOn(bool value, bool animated) {
        if (value == on) return;
        on = value;
        animated ? update(0.25) : update(0);
    }
    // Swaps the constraint that holds the thumb's centre, 12.5 points in from the left or the
    // right end of the outline: x = 12.5 when off and 46 - 12.5 = 33.5 when on. The frame itself
    // moves only at the next layout.
    void placeThumb() {
        // The old constraint must go first, because both together would ask for two different
        // centres. On the call from the constructor there is none yet.
        if (position) {
            EXPECT_TRUE(position->setActive(false));
        }
        position = on ? thumb->centerXAnchor().constraintEqualTo(outline->rightAnchor(), -12.5)
                      : thumb->centerXAnchor().constraintEqualTo(outline->leftAnchor(), 12.5);
        EXPECT_TRUE(position->setActive(true));
    }
    // Brings thumb and colours in line with the value of on, which the caller has already changed.
    // With no duration the colours change at once and the thumb waits for the next layout;
    // otherwise both move within the animation.
    void update(double duration) {
        if (duration <= 0) {
            placeThumb();
            thumb->setBackgroundColor(current());
            outline->layer()->setBorderColor(current());
            setNeedsLayout();
            return;
        }
        // Runs any pending layout before the swap, outside the animation, so that the thumb sets
        // out from its settled place and no earlier change is animated along with it.
        layoutIfNeeded();
        placeThumb();
        View::animateWithDuration(duration, [&] {
            auto colour = pf::BasicAnimation::withKeyPath("borderColor");
            // Starts from the colour on screen, not from the model's, so a toggle in the middle of
            // an earlier change goes on without a jump.
            colour->setFromValue(*outline->layer()->presentationLayer()->valueForKeyPath("borderColor"));
            colour->setToValue(Value::fromStruct(current()));
            colour->setDuration(duration);
            outline->layer()->addAnimation(*colour, "color");
            // The animation only affects what is shown. Without this the border would fall back to
            // its old colour once the animation ended.
            outline->layer()->setBorderColor(current());
            thumb->setBackgroundColor(current());
            // Laying out inside the block is what makes the thumb slide, since the new constraint
            // takes effect here.
            layoutIfNeeded();
        });
    }
    bool beginTrackingWithTouch(pf::Touch& touch, pf::Event*) override {
        return pointInside(touch.locationInView(this), nullptr);
    }
    // Uses the exact bounds, without the tolerance a button allows. The first move outside toggles
    // the switch and returns false, which ends the tracking, so lifting the finger later does not
    // reach endTrackingWithTouch and toggle a second time.
    bool continueTrackingWithTouch(pf::Touch& touch, pf::Event*) override {
        if (pointInside(touch.locationInView(this), nullptr)) return true;
        toggle();
        return false;
    }
    // Reached when the finger lifts while the touch is still tracked, as in a plain tap.
    void endTrackingWithTouch(pf::Touch*, pf::Event*) override { toggle(); }
    // The value and the look change before the event goes out, so a listener reads the new state.
    void toggle() {
        on = !on;
        update(0.25);
        sendActionsForControlEvents(pf::ControlEventValueChanged);
    }

    using Value = pf::Value;
    bool on = false;
    // These initialisers run before the constructor's body, which already relies on both views.
    std::shared_ptr<View> outline = View::make();
    std::shared_ptr<View> thumb = View::make();
    // The thumb's current horizontal constraint, kept so that placeThumb can deactivate it. It is
    // null until the constructor's first placement.
    std::shared_ptr<pf::LayoutConstraint> position;
};

TEST_F(ControlTest, SwitchTogglesOnceUnderScriptedTouches) {
    auto toggle = std::make_shared<OnOffSwitch>();
    // Centred here, the switch covers x from 77 to 123 and y from 87.5 to 112.5, which decides
    // which of the touches below are inside.
    toggle->setCenter({100, 100});
    window->addSubview(toggle);
    int changes = 0;
    toggle->addAction([&](Control&, pf::Event*) { ++changes; }, pf::ControlEventValueChanged);

    touches.tap({100, 100});
    EXPECT_TRUE(toggle->on);
    EXPECT_EQ(changes, 1);

    // Sliding off toggles at the moment it leaves; lifting afterwards does nothing more.
    touches.touchDown(1, {100, 100});
    touches.touchMove(1, {110, 105});
    EXPECT_EQ(changes, 1);
    // x = 130 is 7 points past the right edge at 123, so continueTrackingWithTouch toggles and
    // gives up the touch.
    touches.touchMove(1, {130, 105});
    EXPECT_FALSE(toggle->on);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(toggle->isTracking());
    touches.touchUp(1);
    EXPECT_EQ(changes, 2);

    // A cancelled touch changes nothing.
    touches.touchDown(1, {100, 100});
    touches.cancel(1);
    EXPECT_FALSE(toggle->on);
    EXPECT_EQ(changes, 2);
    // Longer than the quarter second of the last toggle, so the next animation starts from a
    // settled off position.
    advance(0.3);

    // Turned on by code with animation: no event; the thumb slides and the outline recolours
    // over a quarter second.
    toggle->setOn(true, true);
    EXPECT_EQ(changes, 2);
    ASSERT_NE(toggle->outline->layer()->animationForKey("color"), nullptr);
    clock->advance(0.125);
    const double x = toggle->thumb->layer()->presentationLayer()->position().x;
    // The margins of one point only ask that the thumb is on its way between 12.5 and 33.5,
    // whatever its timing curve. The colour is checked exactly, at 0.7 green.
    EXPECT_GT(x, 12.5 + 1);
    EXPECT_LT(x, 33.5 - 1);
    const Color mid = toggle->outline->layer()->presentationLayer()->borderColor();
    EXPECT_NEAR(mid.green, (0.6 + 0.8) / 2, 1e-9) << "linear colour halfway";
    // Together with the 0.125 before, this passes the end of the animation at 0.25.
    advance(0.2);
    EXPECT_EQ(toggle->thumb->layer()->presentationLayer()->position().x, 33.5);
    EXPECT_EQ(toggle->outline->layer()->presentationLayer()->borderColor(), OnOffSwitch::kOn);
    // Without animation it recolours at once and moves at the next layout.
    toggle->setOn(false, false);
    EXPECT_EQ(toggle->thumb->backgroundColor(), OnOffSwitch::kOff);
    // Still at the on position, because the swapped constraint has not been laid out yet.
    EXPECT_EQ(toggle->thumb->center().x, 33.5);
    toggle->layoutIfNeeded();
    EXPECT_EQ(toggle->thumb->center().x, 12.5);
    EXPECT_FALSE(toggle->thumb->layer()->hasAnimations());
    EXPECT_EQ(toggle->outline->frame(), Rect::make(0, 0, 46, 25));
    // The centre at 12.5 less half the width of 19 gives x = 3, and (25 - 19) / 2 gives y = 3.
    EXPECT_EQ(toggle->thumb->frame(), Rect::make(3, 3, 19, 19));
}

TEST_F(ControlTest, SwitchKeepsItsSizeAgainstOptionalConstraints) {
    auto toggle = std::make_shared<OnOffSwitch>();
    window->addSubview(toggle);
    ASSERT_TRUE(toggle->setTranslatesAutoresizingMaskIntoConstraints(false));
    ASSERT_TRUE(pf::LayoutConstraint::activate({toggle->centerXAnchor().constraintEqualTo(window->centerXAnchor()),
                                                toggle->topAnchor().constraintEqualTo(window->topAnchor(), 50)}));
    auto wide = toggle->widthAnchor().constraintGreaterThanOrEqualToConstant(100);
    // Asks for half the window's height: the arguments are the multiplier 0.5 and the constant 0.
    auto tall = toggle->heightAnchor().constraintEqualTo(window->heightAnchor(), 0.5, 0);
    ASSERT_TRUE(wide->setPriority(pf::LayoutPriorityDefaultHigh));
    // Just below the required priority, so even the strongest optional wish must lose to the
    // required hugging.
    ASSERT_TRUE(tall->setPriority(999));
    ASSERT_TRUE(pf::LayoutConstraint::activate({wide, tall}));
    window->layoutIfNeeded();
    // Neither optional constraint has any effect: the size stays 46 x 25, centred in the window's
    // width of 375.
    EXPECT_EQ(toggle->frame(), Rect::make((375 - 46) / 2.0, 50, 46, 25));
    // Required hugging and compression resistance refuse a required contradiction, keeping the
    // layout as it was.
    auto forced = toggle->widthAnchor().constraintEqualToConstant(60);
    const pf::Status refused = forced->setActive(true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().domain(), pf::UIErrorDomain);
    EXPECT_EQ(refused.error().code(), pf::UIErrorUnsatisfiableConstraints);
    // A refused constraint stays inactive, so the same object can be activated again further down.
    EXPECT_FALSE(forced->isActive());
    // Relaxing the hugging lets a required width through.
    ASSERT_TRUE(toggle->setContentHuggingPriority(pf::LayoutPriorityDefaultLow, pf::LayoutAxis::Horizontal));
    ASSERT_TRUE(forced->setActive(true));
    window->layoutIfNeeded();
    EXPECT_EQ(toggle->frame().size, (pf::Size{60, 25}));
    // The spare width is shared evenly: (60 - 46) / 2 = 7.
    EXPECT_EQ(toggle->outline->frame(), Rect::make(7, 0, 46, 25)) << "the outline stays centred";
    ASSERT_TRUE(forced->setActive(false));
    window->layoutIfNeeded();
    // The height remains 25, since the vertical hugging is still required and outranks the
    // constraint at 999.
    EXPECT_EQ(toggle->frame().size, (pf::Size{100, 25})) << "the optional minimum now beats the hugging";
}

// Makes an image of two halves so that a test can see which part of it landed where. Colours are
// given as red, green, blue, alpha, and the size is in pixels, which the scale divides into
// points.
std::shared_ptr<pf::Image> solidImage(int w, int h, cv::Scalar left, cv::Scalar right, double scale = 1) {
    cv::Mat m(h, w, CV_8UC4, left);
    // The right part takes whatever the halving leaves over, so an odd width is covered too: for 5
    // columns, 2 go left and 3 right.
    m(cv::Rect(w / 2, 0, w - w / 2, h)).setTo(right);
    return pf::Image::withMat(m, scale).value();
}

TEST_F(ControlTest, ButtonShowsPerStateTitlesColoursAndImages) {
    auto button = pf::Button::make(pf::ButtonType::Custom, Rect::make(0, 0, 200, 60));
    window->addSubview(button);
    button->setTitle("Play", pf::ControlStateNormal);
    button->setTitle("Playing", pf::ControlStateHighlighted);
    button->setTitleColor(Color::rgba(1, 0, 0), pf::ControlStateNormal);
    auto icon = solidImage(40, 40, {0, 0, 255, 255}, {0, 0, 255, 255}, 2);  // 20 x 20 points
    button->setImage(icon, pf::ControlStateNormal);
    EXPECT_EQ(button->currentTitle(), "Play");
    EXPECT_EQ(button->titleForState(pf::ControlStateSelected), "Play") << "falls back to normal";
    touches.touchDown(1, {100, 30});
    EXPECT_EQ(button->titleLabel()->text(), "Playing");
    // The highlighted state has a title of its own but no colour, so the colour comes from the
    // normal state.
    EXPECT_EQ(button->currentTitleColor(), Color::rgba(1, 0, 0));
    touches.touchUp(1);
    EXPECT_EQ(button->titleLabel()->text(), "Play");

    // Image left of the title, the pair centred.
    button->setContentEdgeInsets({5, 10, 5, 10});
    button->layoutIfNeeded();
    // Copies taken after the layout; the image's centre also places the pixel samples further
    // down.
    const Rect image = button->imageView()->frame(), title = button->titleLabel()->frame();
    EXPECT_EQ(image.size, (pf::Size{20, 20}));
    EXPECT_EQ(image.maxX(), title.minX());
    // The button is 200 wide, so the middle of the pair should be at 100. The tolerance leaves
    // room for rounding to pixels.
    EXPECT_NEAR((image.minX() + title.maxX()) / 2, 100, 1);
    EXPECT_NEAR(image.midY(), 30, 0.5);
    const pf::Size natural = button->intrinsicContentSize();
    // 20 for the image, then the title, then the insets of 10 on either side. The height takes the
    // taller of the two plus 5 above and 5 below.
    EXPECT_EQ(natural.width, 20 + title.width() + 20);
    EXPECT_EQ(natural.height, std::max(20.0, title.height()) + 10);

    // System buttons: blue titles, dimmed while highlighted.
    auto system = pf::Button::make(pf::ButtonType::System);
    system->setTitle("Done", pf::ControlStateNormal);
    EXPECT_EQ(system->currentTitleColor().blue, 1);
    system->setHighlighted(true);
    EXPECT_LT(system->currentTitleColor().alpha, 0.5);

    auto shot = window->renderImage();
    ASSERT_TRUE(shot.ok());
    qvtest::saveScreenshot((*shot)->mat(), "button");
    // The window renders two pixels to a point, so y = 60 is the button's middle at 30 points.
    EXPECT_EQ(qvtest::pixel(**shot, int(image.midX() * 2), 60), cv::Vec4b(0, 0, 255, 255));

    // Disabled, the image shows dimmed over what lies behind it, unless the disabled state has an
    // image of its own or the button is told not to.
    const auto drawnImagePixel = [&] {
        auto drawn = window->renderImage();
        EXPECT_TRUE(drawn.ok());
        return drawn.ok() ? qvtest::pixel(**drawn, int(image.midX() * 2), 60) : cv::Vec4b();
    };
    // Taken out for one render to learn the colour behind the button, then put back, as the blend
    // below needs both.
    button->removeFromSuperview();
    const cv::Vec4b behind = drawnImagePixel();
    window->addSubview(button);
    button->setEnabled(false);
    const cv::Vec4b dimmed = drawnImagePixel();
    for (int c = 0; c < 3; ++c) {
        const double blue = c == 2 ? 255 : 0;
        // Expects the usual blend in each colour channel: the alpha's share of the image plus the
        // rest of the background. The image is pure blue, so only channel 2 gets a share of 255.
        // The tolerance of 2 absorbs rounding.
        EXPECT_NEAR(dimmed[c], pf::Button::DisabledImageAlpha * blue + (1 - pf::Button::DisabledImageAlpha) * behind[c],
                    2)
            << "channel " << c;
    }
    button->setAdjustsImageWhenDisabled(false);
    EXPECT_EQ(drawnImagePixel(), cv::Vec4b(0, 0, 255, 255));
    button->setAdjustsImageWhenDisabled(true);
    // Dimming is switched on again, yet the disabled state's own image must appear at full
    // strength.
    button->setImage(solidImage(40, 40, {0, 255, 0, 255}, {0, 255, 0, 255}, 2), pf::ControlStateDisabled);
    EXPECT_EQ(drawnImagePixel(), cv::Vec4b(0, 255, 0, 255));
    button->setEnabled(true);
    EXPECT_EQ(drawnImagePixel(), cv::Vec4b(0, 0, 255, 255));
}

TEST_F(ControlTest, ImageViewContentModesPlaceTheImage) {
    auto image = solidImage(40, 20, {255, 0, 0, 255}, {0, 0, 255, 255});
    auto root = View::make(Rect::make(0, 0, 100, 100));
    root->setBackgroundColor(Color::white());
    auto view = pf::ImageView::make(image);
    EXPECT_EQ(view->frame(), Rect::make(0, 0, 40, 20));
    // A new image view takes the image's size, so it is enlarged here to leave the content modes
    // room to differ.
    view->setFrame(root->bounds());
    root->addSubview(view);
    // Renders the view tree straight through the compositor, without a window. One pixel comes out
    // per point, so the sample points serve directly as pixel positions.
    auto render = [&] {
        auto compositor = pf::RenderServer::shared().compositor();
        pf::Compositor::Frame frame;
        frame.area = root->bounds();
        frame.time = now();
        return (*compositor)->renderImage(*root->layer(), frame).value()->mat();
    };
    const cv::Vec4b red(255, 0, 0, 255), blue(0, 0, 255, 255), white(255, 255, 255, 255);
    struct Case {
        pf::ContentMode mode;
        // A negative whiteAt means that the mode fills the whole view and leaves no background to
        // sample.
        Point redAt, blueAt, whiteAt;
    };
    // The image is 40 x 20, red on the left and blue on the right. Fitting scales it by 2.5, which
    // leaves bands above and below, so (50, 10) is white. Filling scales it by 5 and cuts 50
    // points off either side, which keeps the colour border at x = 50. At the bottom right it
    // covers x from 60 to 100 with the border at 80.
    const Case cases[] = {
        {pf::ContentMode::ScaleToFill, {25, 5}, {75, 95}, {-1, -1}},
        {pf::ContentMode::ScaleAspectFit, {25, 50}, {75, 50}, {50, 10}},  // 100 x 50, centred
        {pf::ContentMode::ScaleAspectFill, {25, 5}, {75, 95}, {-1, -1}},  // 200 x 100, centred
        {pf::ContentMode::Center, {35, 50}, {65, 50}, {25, 50}},          // 40 x 20 at (30, 40)
        {pf::ContentMode::TopLeft, {10, 5}, {30, 15}, {50, 50}},
        {pf::ContentMode::BottomRight, {70, 90}, {90, 90}, {50, 50}},
    };
    for (const auto& c : cases) {
        view->setContentMode(c.mode);
        const cv::Mat shot = render();
        // The matrix is indexed by row and then column, so y comes first.
        auto at = [&](Point p) { return shot.at<cv::Vec4b>(int(p.y), int(p.x)); };
        EXPECT_EQ(at(c.redAt), red) << int(c.mode);
        EXPECT_EQ(at(c.blueAt), blue) << int(c.mode);
        if (c.whiteAt.x >= 0) {
            EXPECT_EQ(at(c.whiteAt), white) << int(c.mode);
        }
    }
    // An image of scale 2 is half as large in points.
    view->setImage(solidImage(40, 20, {255, 0, 0, 255}, {0, 0, 255, 255}, 2));
    view->setContentMode(pf::ContentMode::Center);
    EXPECT_EQ(view->intrinsicContentSize(), (pf::Size{20, 10}));
    const cv::Mat shot = render();
    EXPECT_EQ(shot.at<cv::Vec4b>(50, 42), red);
    // The 20 x 10 image now begins at x = 40. Column 35 is therefore white, where the same image
    // at scale 1 was red.
    EXPECT_EQ(shot.at<cv::Vec4b>(50, 35), white);
}

}  // namespace
