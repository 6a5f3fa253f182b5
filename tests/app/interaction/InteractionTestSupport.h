#pragma once

// What the object interaction tests share: a canvas over a whole window with a photo-like content,
// a recorder of the movement calls and of the bus's object gestures, and a quad that answers the
// movement calls by transforming itself.

#include <gtest/gtest.h>

#include <memory>
#include <opencv2/calib3d.hpp>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVQuad.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/interaction/movement/QVObjectMovementDelegate.h"
#include "app/interaction/objects/QVProcessorObjectsProvider.h"
#include "app/interaction/objects/QVTransformableObject.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/views/Window.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"

namespace interactiontest {

using Log = std::vector<std::string>;

inline std::string pointText(pf::Point p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.1f, %.1f)", p.x, p.y);
    return text;
}

// Every movement call with its arguments, and the bus's object gestures, in one log; the raw
// values stay for the sums.
class MovementRecorder : public pf::Object, public QVObjectMovementDelegate {
    PF_CLASS(MovementRecorder, pf::Object)
public:
    struct Call {
        std::string name;
        pf::Point location;
        pf::Point translation;
        double value = 0;  // angle, scale or diameter
    };
    void objectTranslationBeganAtLocation(pf::Point p) override { add({"translationBegan", p, {}, 0}); }
    void objectTranslationEndedAtLocation(pf::Point p) override { add({"translationEnded", p, {}, 0}); }
    void objectTranslated(pf::Point t, pf::Point p) override { add({"translated", p, t, 0}); }
    void objectRotationBeganAtLocation(pf::Point p, double d) override { add({"rotationBegan", p, {}, d}); }
    void objectRotationEndedAtLocation(pf::Point p) override { add({"rotationEnded", p, {}, 0}); }
    void objectRotated(double a, pf::Point p) override { add({"rotated", p, {}, a}); }
    void objectScalingBeganAtLocation(pf::Point p, double d) override { add({"scalingBegan", p, {}, d}); }
    void objectScalingEndedAtLocation(pf::Point p) override { add({"scalingEnded", p, {}, 0}); }
    void objectScaled(double s, pf::Point p) override { add({"scaled", p, {}, s}); }

    void onGesture(const std::shared_ptr<QVGestureEvent>& e) {
        if (e->gesture() < QVGestureEvent::ObjectTranslation || e->gesture() > QVGestureEvent::ObjectScaling) return;
        log.push_back(std::string(e->state() == QVGestureEvent::Began ? "bus began " : "bus ended ") +
                      std::to_string(e->gesture()));
    }
    void observeBus() {
        QVEventBus::instance()->observeClass(&QVGestureEvent::staticClass(),
                                             std::static_pointer_cast<MovementRecorder>(shared_from_this()),
                                             "onGesture:", &MovementRecorder::onGesture);
    }
    ~MovementRecorder() override { QVEventBus::instance()->removeObserverForClass(this, nullptr); }

    // The log with each run of one step call written once, followed by "*".
    Log runs() const {
        Log out;
        for (const auto& entry : log) {
            const bool step = entry == "translated" || entry == "rotated" || entry == "scaled";
            if (step && !out.empty() && out.back() == entry + "*") continue;
            out.push_back(step ? entry + "*" : entry);
        }
        return out;
    }
    std::vector<Call> callsNamed(const std::string& name) const {
        std::vector<Call> out;
        for (const auto& c : calls)
            if (c.name == name) out.push_back(c);
        return out;
    }
    static void describe(pf::ClassDescription<MovementRecorder>&) {}

    Log log;
    std::vector<Call> calls;
    std::function<void(const Call&)> onCall;

private:
    void add(Call call) {
        log.push_back(call.name);
        calls.push_back(call);
        if (onCall) onCall(call);
    }
};

// A quad that moves itself on the movement calls, as transformable objects do.
class MovableQuad : public MVQuad, public QVTransformableObject {
    PF_CLASS(MovableQuad, MVQuad)
public:
    explicit MovableQuad(const MVQuadCorners& corners) : MVQuad(corners) {}
    std::shared_ptr<MVQuad> copy() const override { return std::make_shared<MovableQuad>(corners()); }
    std::shared_ptr<pf::Object> transformableCopy() const override { return copy(); }
    void translate(pf::Point t) override { updateWithCorners(copyWithTranslation(t)->corners()); }
    void scale(double factor, pf::Point p) override { updateWithCorners(copyWithScaling(factor, p)->corners()); }
    void rotateByAngle(double angle, pf::Point p) override {
        updateWithCorners(copyWithRotation(angle, p)->corners());
    }
    void objectTranslated(pf::Point t, pf::Point) override { translate(t); }
    void objectRotated(double angle, pf::Point p) override { rotateByAngle(angle, p); }
    void objectScaled(double factor, pf::Point p) override { scale(factor, p); }
    static void describe(pf::ClassDescription<MovableQuad>&) {}
};

// A list of objects the test sets.
struct ObjectList : QVProcessorObjectsProvider {
    std::vector<std::shared_ptr<pf::Object>> objects() const override { return list; }
    std::vector<std::shared_ptr<pf::Object>> list;
};

// An interaction provider that leaves the canvas in mode 0, standing in for the screen.
class IdleProvider : public pf::Object, public QVFeatureInteractionProvider {
    PF_CLASS(IdleProvider, pf::Object)
public:
    std::shared_ptr<QVFeatureInteraction> interaction() const override { return current; }
    static void describe(pf::ClassDescription<IdleProvider>& d) { qv_describeInteraction(d); }
    std::shared_ptr<QVFeatureInteraction> current = QVFeatureInteraction::make(0);
};

// The similarity (scale, angle clockwise on screen, translation) that OpenCV fits to point pairs.
struct Similarity {
    double scale = 1, angle = 0;
    cv::Point2d translation;
    cv::Point2d apply(cv::Point2d p) const {
        const double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
        return {c * p.x - s * p.y + translation.x, s * p.x + c * p.y + translation.y};
    }
};
inline Similarity fittedSimilarity(const std::vector<cv::Point2d>& from, const std::vector<cv::Point2d>& to) {
    const cv::Mat m = cv::estimateAffinePartial2D(from, to, cv::noArray(), cv::LMEDS);
    EXPECT_FALSE(m.empty());
    if (m.empty()) return {};
    Similarity s;
    s.scale = std::hypot(m.at<double>(0, 0), m.at<double>(1, 0));
    s.angle = std::atan2(m.at<double>(1, 0), m.at<double>(0, 0));
    s.translation = {m.at<double>(0, 2), m.at<double>(1, 2)};
    return s;
}

// The canvas over a whole 375 × 667 window at two pixels a point, showing a 400 × 300 photo-like
// content, on the test clock.
class CanvasTest : public qvtest::UITest {
protected:
    void SetUp() override {
        MVAnimation::reset();
        auto group = pf::Compositor::sharegroup();
        ASSERT_TRUE(group.ok());
        context = MVGLContext::make(*group);
        MVGLContext::setCurrentContext(context);
        window->makeKeyAndVisible();
        canvas = MVView::make(window->bounds());
        window->addSubview(canvas);
        canvas->setupWithContext(context, MVMMTexture::makeWithImage(proctest::photoLikeImage({400, 300}, 5)));
        frame();
        recorder->observeBus();
    }
    void TearDown() override {
        switcher.reset();
        if (canvas) canvas->removeFromSuperview();
        canvas.reset();
        qvtest::UITest::TearDown();
        MVAnimation::reset();
        MVGLContext::setCurrentContext(nullptr);
    }
    void frame() { advance(1.0 / 60); }
    // The provider's interaction made the canvas's own through the screen's switch.
    void activate(const std::shared_ptr<QVFeatureInteractionProvider>& provider) {
        if (!switcher) switcher = QVInteractionBehavior::make(canvas, idle);
        switcher->setActiveBehavior(provider);
    }
    // A window point in content pixels, from the visible content rectangle, which fills the
    // 750 × 1334 framebuffer.
    pf::Point contentPoint(pf::Point windowPoint) const {
        const cv::Rect2d visible = canvas->visibleContentRect();
        return {visible.x + windowPoint.x * 2 * visible.width / 750, visible.y + windowPoint.y * 2 * visible.height / 1334};
    }
    // One finger from `from` to `to` in `steps` frames, held still, then lifted.
    void drag(pf::Point from, pf::Point to, int steps = 12) {
        touches.touchDown(1, from);
        frame();
        for (int i = 1; i <= steps; ++i) {
            touches.touchMove(1, from + (to - from) * (double(i) / steps));
            frame();
        }
        touches.touchUp(1);
        frame();
    }

    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<MVView> canvas;
    pf::TouchSynthesizer touches{window};
    std::shared_ptr<IdleProvider> idle = std::make_shared<IdleProvider>();
    std::shared_ptr<QVInteractionBehavior> switcher;
    std::shared_ptr<MovementRecorder> recorder = std::make_shared<MovementRecorder>();
};

}  // namespace interactiontest
