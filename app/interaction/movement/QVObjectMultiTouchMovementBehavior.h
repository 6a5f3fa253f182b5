#pragma once

#include <memory>
#include <vector>

#include "MVEngine/view/MVView.h"
#include "app/feature/behaviors/QVFeatureInteractionProvider.h"
#include "app/interaction/movement/QVObjectMovementBehaviorGesture.h"
#include "app/interaction/movement/QVObjectMovementDelegate.h"
#include "platform/graphics/Point.h"
#include "platform/ui/input/Touch.h"

// One event's touches in content pixels: current and previous positions, and each touch's share
// of the total movement (equal shares when nothing moved).
struct QVMultiTouchData {
    std::vector<pf::Point> locations;
    std::vector<pf::Point> previousLocations;
    std::vector<double> weights;
};

// A second movement source beside QVObjectMovementBehavior: it takes the canvas's raw touches as
// its touch delegate (while its interaction is the active one) and turns them into the same
// QVObjectMovementDelegate calls, limited to the `gestures` flags. One finger translates; two
// fingers translate, rotate and scale at once by the one similarity that carries their previous
// positions onto their current ones (the rotation and scaling about the weighted centroid, nearer
// the finger that moved less; the translation located at the centroid of the previous positions).
// Each event reports the rotation and scaling steps before the translation step, so that an object
// applying them in turn follows the fingers exactly.
// Each movement begins at the first movement of the fingers that drive it, and ends when they
// lift: the last finger ends the translation, the second-to-last the rotation and scaling. While
// more than two fingers are down, movements are ignored (ends still count).
//
// Cancelled touches and a stop of the canvas's touch handling end every movement under way. An
// event in which the two fingers' previous positions coincide, or in which no finger moved,
// reports no step, so no NaN reaches an object's corners. Main thread only.
class QVObjectMultiTouchMovementBehavior : public pf::Object,
                                           public QVFeatureInteractionProvider,
                                           public MVViewTouchDelegate {
    PF_CLASS(QVObjectMultiTouchMovementBehavior, pf::Object)
public:
    static constexpr std::size_t kMaximumNumberOfSimultaneousTouchEvents = 2;

    // The canvas must be given (parameter assertion).
    explicit QVObjectMultiTouchMovementBehavior(std::shared_ptr<MVView> mvView,
                                                unsigned gestures = ~0u);
    static std::shared_ptr<QVObjectMultiTouchMovementBehavior> make(const std::shared_ptr<MVView>& mvView,
                                                                    unsigned gestures = ~0u);

    const std::shared_ptr<MVView>& mvView() const { return mvView_; }
    // Held weakly.
    std::shared_ptr<QVObjectMovementDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVObjectMovementDelegate>& delegate) { delegate_ = delegate; }
    unsigned gestures() const { return gestures_; }
    void setGestures(unsigned gestures) { gestures_ = gestures; }
    unsigned activeGestures() const { return activeGestures_; }
    bool tooManyTouches() const { return tooManyTouches_; }

    // No recognizers; this behaviour as the canvas's touch delegate with forwarding on, navigation
    // mode 4 (none) when navigation is disabled while active, else 3. Made on first use.
    std::shared_ptr<QVFeatureInteraction> interaction() const override;
    bool disableNavigationWhileActive() const { return disableNavigationWhileActive_; }
    // Observers of "interaction" see the change, and the next interaction has the new mode.
    void setDisableNavigationWhileActive(bool disable);

    // Touch geometry, in content pixels.
    pf::Point locationOfTouch(const pf::Touch& touch) const;
    pf::Point previousLocationOfTouch(const pf::Touch& touch) const;
    // The mean; the list must not be empty (parameter assertion).
    static pf::Point centroidOfPoints(const std::vector<pf::Point>& points);
    // Σ (1 − weight) · previous location: with two touches a point between their previous
    // positions, nearer the one that moved less.
    static pf::Point weightedCentroidForTouchData(const QVMultiTouchData& data);
    QVMultiTouchData touchData(const pf::TouchList& touches) const;
    // The similarity of the first two touches: false (and nothing written) when their previous
    // positions coincide.
    static bool computeSimilarity(const QVMultiTouchData& data, pf::Point* translation, double* rotation,
                                  double* scaling, pf::Point* anchorPoint, double* diameter);

    // MVViewTouchDelegate.
    void mvViewAttachedToDelegate(MVView&) override {}
    void mvViewDetachedFromDelegate(MVView&) override {}
    void mvViewTouchesBegan(MVView& view, const pf::TouchList& touches, pf::Event* event) override;
    void mvViewTouchesMoved(MVView& view, const pf::TouchList& touches, pf::Event* event) override;
    void mvViewTouchesEnded(MVView& view, const pf::TouchList& touches, pf::Event* event) override;
    void mvViewTouchesCancelled(MVView& view, const pf::TouchList& touches, pf::Event* event) override;
    void mvViewStopTouchHandling(MVView& view) override;

    static void describe(pf::ClassDescription<QVObjectMultiTouchMovementBehavior>& d) { qv_describeInteraction(d); }

private:
    void processMovementForTouches(const pf::TouchList& touches);
    void processMovementForSingleTouch(const pf::Touch& touch);
    void processMovementForMultipleTouches(const pf::TouchList& touches);
    // Every movement under way ends at the last places reported.
    void endActiveGestures();

    void startTranslationAtLocation(pf::Point location);
    void startRotationAtLocation(pf::Point location, double diameter);
    void startScalingAtLocation(pf::Point location, double diameter);
    void performTranslation(pf::Point translation, pf::Point location);
    void performRotation(double angle, pf::Point location);
    void performScaling(double scale, pf::Point location);
    void endTranslationAtLocation(pf::Point location);
    void endRotationAtLocation(pf::Point location);
    void endScalingAtLocation(pf::Point location);

    std::shared_ptr<MVView> mvView_;
    std::weak_ptr<QVObjectMovementDelegate> delegate_;
    mutable std::shared_ptr<QVFeatureInteraction> interaction_;
    unsigned gestures_;
    unsigned activeGestures_ = 0;
    bool tooManyTouches_ = false;
    bool disableNavigationWhileActive_ = false;
    // Where the movements under way were last reported, for ends without touches.
    pf::Point lastTranslationLocation_, lastAnchor_;
};
