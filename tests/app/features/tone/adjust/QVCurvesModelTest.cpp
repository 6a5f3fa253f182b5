/*
 * Checks how a curve's control points are selected, dragged, added and removed in the unit square,
 * without a view. Each test builds its own model, usually through a helper that replaces the
 * identity points with a given set. A touch near a point selects it, which takes it out of the
 * mutable set; drags then move it, while the full set of points still includes it. Button events
 * travel over the shared event bus, so a listener has to be registered before the edit whose
 * events it is to record.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <opencv2/core.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "MVEngine/view/MVView.h"
#include "MVKit/MVException.h"
#include "app/feature/model/QVFeature.h"
#include "app/features/tone/adjust/QVAdjustProcessor.h"
#include "app/features/tone/adjust/QVAdjustViewController.h"
#include "app/features/tone/adjust/QVCurvesModel.h"
#include "app/features/tone/adjust/QVCurvesView.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/icons/QVFeatureIcons.h"
#include "app/icons/QVPaintCodeModule.h"
#include "app/storage/playback/QVPlaybackEngine.h"
#include "app/storage/playback/QVPlaybackMultiProviderEngine.h"
#include "app/storage/playback/QVPlaybackStep.h"
#include "app/storage/playback/QVPlaybackStepStorage.h"
#include "app/storage/undo/QVProcessorUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/animation/AnimatablePath.h"
#include "platform/ui/animation/AnimatableValue.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/ShapeLayer.h"
#include "platform/ui/views/Window.h"
#include "tests/app/features/tone/adjust/QVAdjustTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {
namespace QVCurvesModelTest_ {

using adjusttest::points;

// Keeps the key paths of the button events posted while it lives.
class ButtonEvents : public pf::Object {
    PF_CLASS(ButtonEvents, pf::Object)
public:
    // Registration passes through a factory because the bus takes a shared pointer to the
    // observer, which does not exist yet inside the constructor. The caller has to hold the
    // returned pointer for as long as it wants events recorded.
    static std::shared_ptr<ButtonEvents> listen() {
        auto events = std::make_shared<ButtonEvents>();
        // The handler is found by this string, so it must match the name registered in describe.
        QVEventBus::observe(&QVButtonPressedEvent::staticClass(), events, "onButton:");
        return events;
    }
    void onButton(const std::shared_ptr<pf::Object>& event) {
        // An event of another type fails the cast and is ignored.
        if (auto button = std::dynamic_pointer_cast<QVButtonPressedEvent>(event)) keyPaths.push_back(button->keyPath());
    }
    static void describe(pf::ClassDescription<ButtonEvents>& d) { d.handler("onButton:", &ButtonEvents::onButton); }
    std::vector<std::string> keyPaths;
};

// The points have to form a valid curve, with at least two points whose x differ even as floats,
// or setControlPoints throws before the test begins.
std::shared_ptr<QVCurvesModel> modelWith(const pf::Dictionary& d) {
    auto model = std::make_shared<QVCurvesModel>();
    model->setControlPoints(d);
    return model;
}

TEST(QVCurvesModelTest, NewModelHoldsTheIdentity) {
    QVCurvesModel model;
    EXPECT_EQ(model.controlPoints(), points({{0, 0}, {1, 1}}));
    EXPECT_FALSE(model.selectedPoint());
    for (int j = 0; j < 256; ++j) EXPECT_NEAR(model.curveValues()(j), j / 255.0, 1e-12);
}

TEST(QVCurvesModelTest, SelectionRadiusIsStrict) {
    // Both 0.5 and 0.125 are exact in binary, so the first and third touches lie exactly on the
    // radius and no rounding blurs the strict comparison. Distance counts both axes: (0.45, 0.55)
    // is about 0.071 from the middle point and selects it.
    const struct {
        pf::Point touch;
        bool selects;
    } cases[] = {{{0.5, 0.5 + 0.125}, false}, {{0.5, 0.5 + 0.1249}, true}, {{0.5 + 0.125, 0.5}, false},
                 {{0.45, 0.55}, true},        {{0.3, 0.3}, false}};
    for (const auto& c : cases) {
        auto model = modelWith(points({{0, 0}, {0.5, 0.5}, {1, 1}}));
        EXPECT_EQ(model->selectControlPointNearPoint(c.touch), c.selects) << c.touch.x << "," << c.touch.y;
        // The selected point is held apart, but the points read back whole.
        EXPECT_EQ(model->controlPoints().size(), 3u);
        if (c.selects) {
            EXPECT_EQ(model->selectedPoint()->x, 0.5);
            EXPECT_EQ(model->mutableControlPoints().size(), 2u);
        }
    }
}

// Movement limits of the editing model, including the neighbours too close for the spacing:
// there the point goes midway instead of onto the left neighbour.
TEST(QVCurvesModelTest, MovementStaysWithinItsLimits) {
    // The spacing is 0.05, so a point between 0 and 1 stays within 0.05 to 0.95. In "left of all,
    // close" the limit 0.03 - 0.05 is negative and becomes 0. With neighbours at 0.3 and 0.38 the
    // two limits cross (0.35 and 0.33); the right one holds, as 0.33 is still right of 0.3. At 0.3
    // and 0.34 it would be 0.29, beyond the left neighbour, so the midpoint 0.32 is used.
    const struct {
        const char* name;
        pf::Dictionary points;
        // The drag is an absolute target in the unit square, not an offset from the point.
        pf::Point select, drag, expected;
    } cases[] = {
        {"right limit", points({{0, 0}, {0.5, 0.5}, {1, 1}}), {0.5, 0.5}, {0.99, 0.7}, {0.95, 0.7}},
        {"left limit", points({{0, 0}, {0.5, 0.5}, {1, 1}}), {0.5, 0.5}, {-1, 0.2}, {0.05, 0.2}},
        {"y above", points({{0, 0}, {0.5, 0.5}, {1, 1}}), {0.5, 0.5}, {0.6, 1.7}, {0.6, 1}},
        {"y below", points({{0, 0}, {0.5, 0.5}, {1, 1}}), {0.5, 0.5}, {0.6, -0.3}, {0.6, 0}},
        {"left of all", points({{0.1, 0.1}, {0.3, 0.3}, {1, 1}}), {0.1, 0.1}, {0.5, 0.4}, {0.25, 0.4}},
        {"left of all, close", points({{0.01, 0.1}, {0.03, 0.3}, {1, 1}}), {0.01, 0.1}, {0.5, 0.4}, {0, 0.4}},
        {"right of all", points({{0, 0}, {0.7, 0.5}, {0.9, 0.9}}), {0.9, 0.9}, {0.2, 0.8}, {0.75, 0.8}},
        {"neighbours 0.08 apart", points({{0, 0}, {0.3, 0.3}, {0.35, 0.4}, {0.38, 0.38}, {1, 1}}), {0.35, 0.4},
         {0.9, 0.5}, {0.33, 0.5}},
        {"neighbours 0.04 apart", points({{0, 0}, {0.3, 0.3}, {0.32, 0.4}, {0.34, 0.5}, {1, 1}}), {0.32, 0.4},
         {0.1, 0.45}, {0.32, 0.45}},
    };
    // Where points crowd together, several lie within the selection radius, so these cases also
    // depend on the nearest one being selected: (0.38, 0.38) is only about 0.036 from the touched
    // (0.35, 0.4).
    for (const auto& c : cases) {
        auto model = modelWith(c.points);
        ASSERT_TRUE(model->selectControlPointNearPoint(c.select)) << c.name;
        model->moveSelectedPoint(c.drag);
        EXPECT_NEAR(model->selectedPoint()->x, c.expected.x, 1e-6) << c.name;
        EXPECT_NEAR(model->selectedPoint()->y, c.expected.y, 1e-6) << c.name;
        // Further drags either way never reach an assertion or a NaN curve.
        for (double x : {-1.0, 2.0, 0.31, 0.33, 0.0, 1.0}) {
            ASSERT_NO_THROW(model->moveSelectedPoint({x, 0.5})) << c.name << " to " << x;
            for (int j = 0; j < 256; ++j) ASSERT_FALSE(std::isnan(model->curveValues()(j))) << c.name;
        }
        model->deselectSelectedPoint();
        // Points are keyed by x, so one dropped onto a neighbour's x would replace it and the
        // count would fall.
        EXPECT_EQ(model->controlPoints().size(), c.points.size()) << c.name;
        EXPECT_TRUE(QVCurvesInterpolator::validationStatus(model->controlPoints()).ok()) << c.name;
    }
}

// Neighbours whose x are adjacent floats leave no place between them: the point keeps its x.
TEST(QVCurvesModelTest, DraggedPointNeverLandsOnANeighbour) {
    const float v = 0.3f;
    const float u = std::nextafter(std::nextafter(v, 1.0f), 1.0f);
    // The order is v, g, u with a single float step between each, so g is the only float strictly
    // between its neighbours, and any other place would meet or cross one of them.
    const float g = std::nextafter(v, 1.0f);
    pf::Dictionary d = points({{0, 0}, {1, 1}});
    d.set(pf::Value(static_cast<double>(v)), pf::Value(0.3));
    d.set(pf::Value(static_cast<double>(g)), pf::Value(0.5));
    d.set(pf::Value(static_cast<double>(u)), pf::Value(0.4));
    auto model = modelWith(d);
    ASSERT_TRUE(model->selectControlPointNearPoint({static_cast<double>(g), 0.5}));
    for (double x : {0.0, 0.3, 0.6, 1.0}) {
        ASSERT_NO_THROW(model->moveSelectedPoint({x, 0.2}));
        // Four points here would mean that the dragged one had taken a neighbour's key.
        EXPECT_EQ(model->controlPoints().size(), 5u);
    }
}

TEST(QVCurvesModelTest, AddingAndRemovingPostTheirButtons) {
    auto events = ButtonEvents::listen();
    auto model = modelWith(points({{0, 0}, {1, 1}}));
    model->addControlPointNearPoint({0.52, 0.49});
    const pf::Dictionary after = model->controlPoints();
    ASSERT_EQ(after.size(), 3u);
    for (const auto& [x, y] : after) {
        if (x.doubleValue() == 0 || x.doubleValue() == 1) continue;
        // The new point sits on one of the curve's 256 samples, so x times 255 is a whole number,
        // and on the identity its y equals its x. Sample 0 is left out, hence the lower bound of
        // 1/255.
        const double i = x.doubleValue() * 255;
        EXPECT_NEAR(i, std::round(i), 1e-9);
        EXPECT_GE(x.doubleValue(), 1 / 255.0);
        EXPECT_NEAR(y.doubleValue(), x.doubleValue(), 1e-9);
    }
    EXPECT_FALSE(model->selectedPoint());
    EXPECT_EQ(events->keyPaths, (std::vector<std::string>{"Control Point.Add"}));
    // A touch within reach of a point fails and leaves that point selected.
    EXPECT_THROW(model->addControlPointNearPoint({0.02, 0.01}), MVInvalidArgumentException);
    EXPECT_TRUE(model->selectedPoint());

    // Removing needs two others to stay.
    ASSERT_TRUE(model->selectControlPointNearPoint({0.5, 0.5}));
    // Three points are present, so two remain after the removal and it goes through.
    model->removeSelectedPoint();
    EXPECT_EQ(model->controlPoints().size(), 2u);
    EXPECT_EQ(events->keyPaths.back(), "Control Point.Remove");
    ASSERT_TRUE(model->selectControlPointNearPoint({1, 1}));
    model->removeSelectedPoint();
    // With only two points the request is ignored without an exception: the point stays selected
    // and no further button event is posted.
    EXPECT_TRUE(model->selectedPoint());
    EXPECT_EQ(model->controlPoints().size(), 2u);
    EXPECT_EQ(events->keyPaths.size(), 2u);
}

TEST(QVCurvesModelTest, CurveNearnessAndObservation) {
    auto model = modelWith(points({{0, 0}, {1, 1}}));
    // Measured at right angles to the identity, these touches are about 0.021 and 0.057 away, so
    // the limit for nearness lies between them.
    EXPECT_TRUE(model->isCurveNearPoint({0.5, 0.53}));
    EXPECT_FALSE(model->isCurveNearPoint({0.5, 0.58}));
    const pf::Point closest = model->closestPointOnCurveToPoint({-1, -1});
    // The touch is nearest to the corner (0, 0), yet the answer is sample 1, so a point added from
    // it cannot take the key of an end point at x = 0.
    EXPECT_NEAR(closest.x, 1 / 255.0, 1e-12);
    int changes = 0;
    auto observation = model->observe("controlPoints", {}, [&](const auto&) { ++changes; });
    model->addControlPoint({0.25, 0.5});
    // At least one notification is required, not an exact number, so an edit may report more than
    // one change.
    EXPECT_GE(changes, 1);
    // Points that are no curve are refused and change nothing.
    EXPECT_THROW(model->setControlPoints(points({{0.5, 0.5}})), MVInvalidArgumentException);
    // The three are the two identity ends and the point added at 0.25; the refused set replaced
    // none of them.
    EXPECT_EQ(model->controlPoints().size(), 3u);
}

}  // namespace QVCurvesModelTest_
}  // namespace
