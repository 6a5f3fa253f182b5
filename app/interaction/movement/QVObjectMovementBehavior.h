#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/feature/behaviors/QVFeatureInteractionProvider.h"
#include "app/interaction/movement/QVObjectMovementBehaviorGesture.h"
#include "app/interaction/movement/QVObjectMovementDelegate.h"
#include "platform/graphics/Point.h"
#include "platform/ui/input/GestureRecognizer.h"

class MVView;
namespace pf {
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RotationGestureRecognizer;
}  // namespace pf

// Turns a one-finger drag, a two-finger pinch and a two-finger rotation on the canvas into the
// calls of a QVObjectMovementDelegate, in content pixels (a position in the canvas's content view
// times its content scale factor), right at any zoom and pan. Each movement reports one began
// call, step calls carrying the increment since the previous report, and one ended call; a
// cancelled gesture makes no step call in its cancelled report but still ends. The bus gets the
// gesture kinds "Object Translation", "Object Rotation" and "Object Scaling": Began before the
// began call, Ended after the ended call. A failed gesture makes neither calls nor bus events. The
// three movements run independently and may overlap.
//
// The recognizers are made disabled and added to the canvas; the screen's interaction switch
// enables them while this behaviour's interaction is active. They leave the canvas with the
// behaviour, and none calls into a behaviour that is gone. Main thread only.
class QVObjectMovementBehavior : public pf::Object,
                                 public pf::GestureRecognizerDelegate,
                                 public QVFeatureInteractionProvider {
    PF_CLASS(QVObjectMovementBehavior, pf::Object)
public:
    // The recognizers of the mask's movements (QVObjectMovementBehaviorGesture flags).
    static std::shared_ptr<QVObjectMovementBehavior> make(const std::shared_ptr<MVView>& mvView,
                                                          unsigned gestures = QVObjectMovementBehaviorGestureAll);
    explicit QVObjectMovementBehavior(std::shared_ptr<MVView> mvView);
    ~QVObjectMovementBehavior() override;
    QVObjectMovementBehavior(const QVObjectMovementBehavior&) = delete;
    QVObjectMovementBehavior& operator=(const QVObjectMovementBehavior&) = delete;

    const std::shared_ptr<MVView>& mvView() const { return mvView_; }
    // Held weakly.
    std::shared_ptr<QVObjectMovementDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVObjectMovementDelegate>& delegate) { delegate_ = delegate; }

    // Present only for the movements of the mask. The pan takes one touch at most; a screen may
    // raise that.
    const std::shared_ptr<pf::PanGestureRecognizer>& panRecognizer() const { return pan_; }
    const std::shared_ptr<pf::PinchGestureRecognizer>& pinchRecognizer() const { return pinch_; }
    const std::shared_ptr<pf::RotationGestureRecognizer>& rotationRecognizer() const { return rotation_; }
    // Those that exist, in the order pan, pinch, rotation.
    const std::vector<std::shared_ptr<pf::GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

    // Cancels the gestures under way: each enabled recognizer is disabled and enabled again, so that
    // a running gesture reports Cancelled (and so ends). Disabled recognizers are left alone.
    void cancelActiveGestures();

    // Made on first use and kept until the flag below changes: navigation mode 4 (no canvas
    // navigation) when navigation is disabled while active, else 3 (the canvas keeps its two-finger
    // pan and pinch), with this behaviour's recognizers.
    std::shared_ptr<QVFeatureInteraction> interaction() const override;
    void resignInteraction() override { cancelActiveGestures(); }
    bool disableNavigationWhileActive() const { return disableNavigationWhileActive_; }
    // Observers of "interaction" see the change, and the next interaction has the new mode.
    void setDisableNavigationWhileActive(bool disable);

    // Content position where the current pan's first touch went down; the NaN point when no pan is
    // under way.
    pf::Point panStartingLocation() const { return panStartingLocation_; }

    // The recognizer's location in content pixels (the centroid of its touches).
    pf::Point locationOfGesture(const pf::GestureRecognizer& recognizer) const;
    // The distance in content pixels between the recognizer's two touches; 0 unless it has exactly two.
    double diameterOfGesture(const pf::GestureRecognizer& recognizer) const;

    // The recognizers' actions.
    void mvViewPanned(pf::PanGestureRecognizer& recognizer);
    void mvViewPinched(pf::PinchGestureRecognizer& recognizer);
    void mvViewRotated(pf::RotationGestureRecognizer& recognizer);

    // Recognizer delegate: every touch is taken (the pan notes where its first one went down), and
    // a pinch or rotation runs together with anything.
    bool gestureRecognizerShouldReceiveTouch(pf::GestureRecognizer& recognizer, pf::Touch& touch) override;
    bool gestureRecognizerShouldRecognizeSimultaneously(pf::GestureRecognizer& recognizer,
                                                        pf::GestureRecognizer& other) override;

    static void describe(pf::ClassDescription<QVObjectMovementBehavior>& d) { qv_describeInteraction(d); }

private:
    void addGestureRecognizersForGestures(unsigned gestures);
    template <class R>
    std::shared_ptr<R> gestureRecognizerWithAction(void (QVObjectMovementBehavior::*action)(R&));
    // The shared course of the three actions; `step` reads and resets the recognizer's value and
    // reports it.
    void gestureAction(pf::GestureRecognizer& recognizer, std::uint64_t busGesture,
                       const std::function<void(QVObjectMovementDelegate&)>& began,
                       const std::function<void(QVObjectMovementDelegate*)>& step,
                       const std::function<void(QVObjectMovementDelegate&, pf::Point)>& ended);
    // A length or position in the content view, in content pixels.
    double contentScale() const;

    std::shared_ptr<MVView> mvView_;
    std::weak_ptr<QVObjectMovementDelegate> delegate_;
    std::shared_ptr<pf::PanGestureRecognizer> pan_;
    std::shared_ptr<pf::PinchGestureRecognizer> pinch_;
    std::shared_ptr<pf::RotationGestureRecognizer> rotation_;
    std::vector<std::shared_ptr<pf::GestureRecognizer>> recognizers_;
    mutable std::shared_ptr<QVFeatureInteraction> interaction_;
    bool disableNavigationWhileActive_ = false;
    pf::Point panStartingLocation_;
};
