/*
 * Exercises layers on their own, without views: geometry, tree edits, implicit and explicit
 * animations, transactions, key paths and layout. Setters change the model value at once, while
 * presentationLayer() gives the value animated to the current time. Time comes from a test clock:
 * clock->advance() only moves it, which is enough to read presentation values, while advance()
 * also lets finished animations be removed and their handlers run. Tests that need implicit
 * animations call show() first; those that must avoid them disable actions in a transaction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/ui/animation/BasicAnimation.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/animation/KeyframeAnimation.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/render/ShapeLayer.h"
#include "platform/ui/render/Transaction.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::BasicAnimation;
using pf::Color;
using pf::Layer;
using pf::Point;
using pf::Rect;
using pf::Transaction;
using pf::Value;

class LayerTest : public qvtest::UITest {
protected:
    // Draws the layer in a frame, after which its changes animate implicitly.
    void show(Layer& layer) {
        pf::Compositor::Frame frame;
        // The pixels are not looked at; the layer only has to be drawn once, so a tiny area will
        // do.
        frame.area = Rect::make(0, 0, 4, 4);
        frame.time = now();
        auto compositor = pf::RenderServer::shared().compositor();
        // ASSERT_ macros return without a value, so this helper must be void. A failure here
        // leaves the helper, not the test that called it.
        ASSERT_TRUE(compositor.ok());
        ASSERT_TRUE((*compositor)->renderImage(layer, frame).ok());
    }
};

TEST_F(LayerTest, GeometryFrameAndConversionFollowAnchorAndTransform) {
    auto parent = Layer::make();
    parent->setFrame(Rect::make(10, 20, 200, 100));
    auto child = Layer::make();
    parent->addSublayer(child);
    Transaction::begin();
    Transaction::setDisableActions(true);
    child->setBounds(Rect::make(0, 0, 40, 20));
    child->setPosition({50, 50});
    child->setAnchorPoint({0, 0});
    child->setTransform(pf::AffineTransform::makeScale(2, 3));
    Transaction::commit();
    // With the anchor at the top left corner the frame starts at the position, and the 40 by 20
    // bounds scale to 80 by 60.
    EXPECT_EQ(child->frame(), Rect::make(50, 50, 80, 60));
    // A point of the child lands at position + transform(point − anchor) in the parent, and the
    // parent's own frame origin adds for root coordinates.
    EXPECT_EQ(child->convertPointTo({10, 5}, parent.get()), (Point{70, 65}));
    // In the parent the point is (50 + 10 * 2, 50 + 5 * 3) = (70, 65); the parent's origin (10,
    // 20) makes it (80, 85).
    EXPECT_EQ(child->convertPointTo({10, 5}, nullptr), (Point{80, 85}));
    EXPECT_EQ(child->convertPointFrom({70, 65}, parent.get()), (Point{10, 5}));
    EXPECT_EQ(parent->convertRectFrom(Rect::make(0, 0, 40, 20), child.get()), Rect::make(50, 50, 80, 60));
    // The bounds origin shifts what the sublayers show.
    Transaction::begin();
    Transaction::setDisableActions(true);
    // The size stays the same, so the parent's frame does not move and only the bounds origin
    // changes the result.
    parent->setBounds(Rect::make(5, 0, 200, 100));
    Transaction::commit();
    EXPECT_EQ(child->convertPointTo({0, 0}, nullptr), (Point{10 + 50 - 5, 20 + 50}));
}

TEST_F(LayerTest, TreeOperationsKeepOrderAndRefuseCycles) {
    auto root = Layer::make();
    auto a = Layer::make(), b = Layer::make(), c = Layer::make();
    root->addSublayer(a);
    root->addSublayer(b);
    // The list runs from bottom to top, so below a means in front of it in the vector.
    root->insertSublayerBelow(c, a.get());
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{c, a, b}));
    // Inserting a layer that is already a sublayer moves it, so the list never holds it twice.
    root->insertSublayerAbove(c, b.get());
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{a, b, c}));
    root->insertSublayer(b, 0);
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{b, a, c}));
    a->addSublayer(b);  // moves it
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{a, c}));
    EXPECT_EQ(b->superlayer(), a);
    // root is an ancestor of b through a, so adding it would close a loop. A layer is refused as
    // its own sublayer for the same reason.
    EXPECT_THROW(b->addSublayer(root), std::invalid_argument);
    EXPECT_THROW(a->addSublayer(a), std::invalid_argument);
    b->removeFromSuperlayer();
    EXPECT_EQ(b->superlayer(), nullptr);
    // Also shows that the refused attempt to add a to itself left nothing behind.
    EXPECT_TRUE(a->sublayers().empty());
}

TEST_F(LayerTest, ImplicitAnimationShowsMidwayValueAndTransactionCanDisableIt) {
    auto layer = Layer::make();
    layer->setBorderWidth(2);  // a layer being set up takes its values at once
    EXPECT_FALSE(layer->hasAnimations());
    show(*layer);
    layer->setOpacity(0);  // once shown, a standalone layer animates its changes
    // The model holds the new value from the start; only the presentation layer lags behind it.
    EXPECT_EQ(layer->opacity(), 0);
    ASSERT_NE(layer->animationForKey("opacity"), nullptr);
    const auto timing = pf::TimingFunction::named(pf::TimingFunction::Name::Default);
    clock->advance(0.125);
    // Half of the default quarter second has passed. Opacity falls from 1 to 0, so the eased
    // progress is subtracted from 1.
    EXPECT_NEAR(layer->presentationLayer()->opacity(), 1 - timing.evaluate(0.5), 1e-9);
    advance(0.125);
    EXPECT_EQ(layer->presentationLayer()->opacity(), 0);
    EXPECT_FALSE(layer->hasAnimations());

    Transaction::begin();
    Transaction::setDisableActions(true);
    layer->setOpacity(1);
    Transaction::commit();
    EXPECT_FALSE(layer->hasAnimations());
    EXPECT_EQ(layer->presentationLayer()->opacity(), 1);

    // The transaction's duration paces its implicit animations.
    Transaction::begin();
    Transaction::setAnimationDuration(2);
    // A default timing function is linear, so 0.5 s of 2 s gives a quarter of the way from 0 to
    // 10, which is 2.5.
    Transaction::setAnimationTimingFunction(pf::TimingFunction());
    layer->setCornerRadius(10);
    Transaction::commit();
    clock->advance(0.5);
    EXPECT_NEAR(layer->presentationLayer()->cornerRadius(), 2.5, 1e-9);
}

TEST_F(LayerTest, ExplicitKeyPathAnimationReachesItsValuesAtTheRightTimes) {
    auto layer = Layer::make();
    Transaction::begin();
    Transaction::setDisableActions(true);
    layer->setBounds(Rect::make(0, 0, 100, 50));
    Transaction::commit();

    auto scale = BasicAnimation::withKeyPath("transform.scale.y");
    scale->setFromValue(1.0);
    scale->setToValue(3.0);
    scale->setDuration(1);
    std::vector<std::pair<double, bool>> stops;
    bool started = false;
    scale->setDidStart([&](const pf::Animation&) { started = true; });
    scale->setDidStop([&](const pf::Animation&, bool finished) { stops.push_back({now(), finished}); });
    layer->addAnimation(*scale, "grow");
    // The layer keeps its own copy, begun now.
    EXPECT_EQ(scale->beginTime(), 0);
    // A begin time of 0 means the animation starts when it is added. The clock reads 100 at that
    // moment, so the end falls at 101.
    EXPECT_EQ(layer->animationForKey("grow")->beginTime(), 100);

    clock->advance(0.25);
    // Linear progress of 0.25 from 1 to 3 gives 1.5. The same scale appears as d, the vertical
    // factor of the affine matrix.
    EXPECT_NEAR(layer->presentationLayer()->valueForKeyPath("transform.scale.y")->doubleValue(), 1.5, 1e-9);
    EXPECT_NEAR(layer->presentationLayer()->transform().d, 1.5, 1e-9);
    EXPECT_TRUE(layer->transform().isIdentity());  // the model is untouched
    runLoop();
    EXPECT_TRUE(started);
    EXPECT_TRUE(stops.empty());
    // Brings the elapsed time to 0.99 s, just short of the end; the next step passes it at 1.01 s.
    advance(0.74);
    EXPECT_TRUE(stops.empty());
    advance(0.02);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_TRUE(stops[0].second);
    EXPECT_GE(stops[0].first, 101.0);
    // By default a finished animation is removed, and the presentation falls back to the untouched
    // model.
    EXPECT_EQ(layer->animationForKey("grow"), nullptr);
    EXPECT_TRUE(layer->presentationLayer()->transform().isIdentity());
}

TEST_F(LayerTest, ReplacedAndRemovedAnimationsStopUnfinished) {
    auto layer = Layer::make();
    std::vector<bool> finished;
    // Builds an animation with only an end value, whose stop handler records whether it ran to its
    // end.
    auto make = [&](double to) {
        auto a = BasicAnimation::withKeyPath("opacity");
        a->setToValue(to);
        a->setDuration(1);
        a->setDidStop([&](const pf::Animation&, bool f) { finished.push_back(f); });
        return a;
    };
    layer->addAnimation(*make(0.5), "fade");
    layer->addAnimation(*make(0.2), "fade");
    // Reusing a key stops the earlier animation inside the call itself; no time has to pass and no
    // loop has to run.
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"fade"});
    layer->removeAnimationForKey("fade");
    EXPECT_EQ(finished, (std::vector<bool>{false, false}));
    layer->addAnimation(*make(0.5), "a");
    layer->addAnimation(*make(0.5), "b");
    layer->removeAllAnimations();
    // Two stops from the shared key plus one each for a and b.
    EXPECT_EQ(finished.size(), 4u);
    EXPECT_FALSE(layer->hasAnimations());
    // A key path the layer does not have is a programming error.
    EXPECT_THROW(layer->addAnimation(*BasicAnimation::withKeyPath("nonsense"), "x"), std::invalid_argument);
    // The first part of the path exists here, but bounds has no such component, so the whole path
    // is checked when the animation is added.
    EXPECT_THROW(layer->addAnimation(*BasicAnimation::withKeyPath("bounds.depth"), "x"), std::invalid_argument);
}

TEST_F(LayerTest, DelayFillAndKeptAnimations) {
    auto layer = Layer::make();
    auto a = BasicAnimation::withKeyPath("position.x");
    a->setFromValue(0.0);
    a->setToValue(100.0);
    a->setDuration(1);
    // The begin time is a point on the clock, not a delay, so the delay is added to now().
    a->setBeginTime(now() + 0.5);
    layer->addAnimation(*a, "slide");
    clock->advance(0.25);
    EXPECT_EQ(layer->presentationLayer()->position().x, 0);  // the model's value during the delay
    a->setFillMode(pf::FillMode::Backwards);
    a->setBeginTime(now() + 0.5);
    Transaction::begin();
    Transaction::setDisableActions(true);
    // Until now the model value and the first animated value were both 0. Moving the model to 42
    // tells them apart.
    layer->setPosition({42, 0});
    Transaction::commit();
    // The layer holds a copy, so changes to a take effect only when it is added again, replacing
    // the copy under that key.
    layer->addAnimation(*a, "slide");
    EXPECT_EQ(layer->presentationLayer()->position().x, 0);  // the first value during the delay
    clock->advance(1);
    // One second minus the half second of delay leaves 0.5 s of progress, half of 100.
    EXPECT_NEAR(layer->presentationLayer()->position().x, 50, 1e-9);
    // Kept after the end with a forwards fill: the last value holds.
    a->setBeginTime(0);
    a->setFillMode(pf::FillMode::Forwards);
    // Needed together with the forwards fill: a removed animation could not hold its last value.
    a->setRemovedOnCompletion(false);
    layer->addAnimation(*a, "slide");
    advance(2);
    ASSERT_NE(layer->animationForKey("slide"), nullptr);
    EXPECT_EQ(layer->presentationLayer()->position().x, 100);
    // Holding the last value affects only the presentation; the model still says 42.
    EXPECT_EQ(layer->position().x, 42);
}

TEST_F(LayerTest, KeyframeAnimationOfBorderColour) {
    auto layer = Layer::make();
    auto k = pf::KeyframeAnimation::withKeyPath("borderColor");
    // Three values without key times are spread evenly over 2 s, at 0, 1 and 2. At 0.5 s the
    // colour is halfway from red to green, at 1.5 s halfway from green to blue.
    k->setValues({Value::fromStruct(Color::rgba(1, 0, 0)), Value::fromStruct(Color::rgba(0, 1, 0)),
                  Value::fromStruct(Color::rgba(0, 0, 1))});
    k->setDuration(2);
    layer->addAnimation(*k, "colours");
    clock->advance(0.5);
    EXPECT_EQ(layer->presentationLayer()->borderColor(), Color::rgba(0.5, 0.5, 0));
    clock->advance(1);
    EXPECT_EQ(layer->presentationLayer()->borderColor(), Color::rgba(0, 0.5, 0.5));
}

TEST_F(LayerTest, TransactionCompletionWaitsForItsAnimations) {
    auto layer = Layer::make();
    // Without this the changes below would not animate, and the completion would fire at the
    // commit.
    show(*layer);
    int completions = 0;
    Transaction::begin();
    Transaction::setAnimationDuration(0.5);
    Transaction::setCompletionBlock([&] { ++completions; });
    // Each change starts its own animation, yet the block runs once, after both have ended.
    layer->setOpacity(0.5);
    layer->setBorderWidth(3);
    Transaction::commit();
    EXPECT_EQ(completions, 0);
    advance(0.25);
    EXPECT_EQ(completions, 0);
    advance(0.3);
    EXPECT_EQ(completions, 1);

    // Without animations it fires at the commit.
    Transaction::begin();
    Transaction::setCompletionBlock([&] { ++completions; });
    Transaction::commit();
    EXPECT_EQ(completions, 2);
    // No transaction is open any more, so there is nothing to commit.
    EXPECT_THROW(Transaction::commit(), std::logic_error);
}

TEST_F(LayerTest, KeyValueAccessByPath) {
    auto layer = pf::ShapeLayer::make();
    Transaction::begin();
    Transaction::setDisableActions(true);
    EXPECT_TRUE(layer->setValueForKeyPath(Value::fromStruct(Rect::make(0, 0, 10, 20)), "bounds"));
    // Writes one component and keeps the others, so the height of 20 set just before survives.
    EXPECT_TRUE(layer->setValueForKeyPath(Value(30.0), "bounds.size.width"));
    EXPECT_TRUE(layer->setValueForKeyPath(Value(2.0), "lineWidth"));
    // An empty value clears an optional colour.
    EXPECT_TRUE(layer->setValueForKeyPath(Value(), "fillColor"));
    EXPECT_TRUE(layer->setValueForKeyPath(Value(), "backgroundColor"));
    // A value of the wrong type and an unknown path both return false and change nothing, whereas
    // addAnimation throws for an unknown path.
    EXPECT_FALSE(layer->setValueForKeyPath(Value("wide"), "lineWidth"));
    EXPECT_FALSE(layer->setValueForKeyPath(Value(1.0), "thickness"));
    Transaction::commit();
    EXPECT_EQ(layer->bounds(), Rect::make(0, 0, 30, 20));
    EXPECT_EQ(layer->lineWidth(), 2);
    EXPECT_FALSE(layer->fillColor().has_value());
    EXPECT_EQ(layer->valueForKeyPath("bounds.size.height")->doubleValue(), 20);
    EXPECT_TRUE(layer->valueForKeyPath("backgroundColor")->isNil());
    // An unknown path gives no value at all, unlike the unset background colour, which gives a
    // value that is nil.
    EXPECT_FALSE(layer->valueForKeyPath("transform.skew").has_value());
    EXPECT_THROW(layer->setLineDashPattern({2, -1}), std::invalid_argument);
    // A pattern needs at least one length above zero, or the dashes would never advance along the
    // line.
    EXPECT_THROW(layer->setLineDashPattern({0, 0}), std::invalid_argument);
}

TEST_F(LayerTest, LayoutRunsTopDownOnceForMarkedLayers) {
    struct Counting : pf::LayerDelegate {
        std::vector<const Layer*> order;
        std::optional<std::shared_ptr<pf::Animation>> actionForLayer(const Layer&, std::string_view) override {
            // The optional is filled with a null pointer, which answers that there is no
            // animation; an empty optional would be a different answer.
            return std::shared_ptr<pf::Animation>();
        }
        void drawLayer(Layer&, pf::BitmapContext&) override {}
        void layoutSublayersOfLayer(Layer& l) override { order.push_back(&l); }
    } delegate;
    auto root = Layer::make(), mid = Layer::make(), leaf = Layer::make(), other = Layer::make();
    for (auto& l : {root, mid, leaf, other}) l->setDelegate(&delegate);
    root->addSublayer(mid);
    root->addSublayer(other);
    mid->addSublayer(leaf);
    // Settles the layout still pending from building the tree, so that after the clear only the
    // marks set below count.
    root->layoutIfNeeded();
    delegate.order.clear();
    leaf->setNeedsLayout();
    root->setNeedsLayout();
    leaf->layoutIfNeeded();  // lays out from the topmost marked ancestor
    // mid is passed through to reach leaf but is not laid out itself, because only root and leaf
    // were marked.
    EXPECT_EQ(delegate.order, (std::vector<const Layer*>{root.get(), leaf.get()}));
    delegate.order.clear();
    root->layoutIfNeeded();
    EXPECT_TRUE(delegate.order.empty());
    // The delegate is a local object, so the layers are detached before it goes away.
    for (auto& l : {root, mid, leaf, other}) l->setDelegate(nullptr);
}

// An opacity that is not a number is refused: the layer keeps what it had.
TEST_F(LayerTest, AnOpacityThatIsNotANumberIsIgnored) {
    auto layer = Layer::make();
    layer->setOpacity(0.4);
    layer->setOpacity(std::nan(""));
    EXPECT_EQ(layer->opacity(), 0.4);
    // Setting by key path goes through the same check as the setter.
    layer->setValueForKeyPath(Value(std::nan("")), "opacity");
    EXPECT_EQ(layer->opacity(), 0.4);
    // Unlike NaN, infinity can be compared with the limits, so it is clamped to 1 and not refused.
    layer->setOpacity(INFINITY);
    EXPECT_EQ(layer->opacity(), 1);
}

}  // namespace
