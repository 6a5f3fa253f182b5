#pragma once

#include <memory>

#include "app/feature/behaviors/QVFeatureInteractionProvider.h"
#include "platform/graphics/Point.h"
#include "platform/ui/input/GestureRecognizer.h"

namespace pf {
class LongPressGestureRecognizer;
}
class MVView;

class QVLongPressGestureDelegate {
public:
    virtual ~QVLongPressGestureDelegate() = default;
    // Content coordinates.
    virtual void longPressDetectedAtLocation(pf::Point location) = 0;
    virtual void longPressEndedAtLocation(pf::Point location) = 0;
};

// Reports one-finger long presses on the canvas, in content coordinates: when the press is
// recognized and when it ends or is cancelled. Its recognizer is added to the canvas once,
// disabled; the interaction switch enables it while the behaviour owns the canvas.
class QVLongPressGestureBehavior : public pf::Object,
                                   public QVFeatureInteractionProvider,
                                   public pf::GestureRecognizerDelegate {
    PF_CLASS(QVLongPressGestureBehavior, pf::Object)
public:
    // With the recognizer's default minimum press duration.
    static std::shared_ptr<QVLongPressGestureBehavior> make(std::shared_ptr<MVView> mvView);
    // Raises (invalid argument) for a duration of 0 or less.
    static std::shared_ptr<QVLongPressGestureBehavior> make(std::shared_ptr<MVView> mvView,
                                                            double minimumPressDuration);

    const std::shared_ptr<MVView>& mvView() const { return mvView_; }
    const std::shared_ptr<pf::LongPressGestureRecognizer>& longPressRecognizer() const { return longPressRecognizer_; }
    double minimumPressDuration() const;
    bool shouldRecognizeSimultaneouslyWithPanGestureRecognizer() const { return simultaneousWithPan_; }
    void setShouldRecognizeSimultaneouslyWithPanGestureRecognizer(bool simultaneous) {
        simultaneousWithPan_ = simultaneous;
    }
    std::shared_ptr<QVLongPressGestureDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVLongPressGestureDelegate>& delegate) { delegate_ = delegate; }

    // Navigation mode 0 and the long-press recognizer; a new value on every call.
    std::shared_ptr<QVFeatureInteraction> interaction() const override;

    void didLongPress(pf::GestureRecognizer& recognizer);
    pf::Point locationInContentCoordinatesOfTouch(std::size_t touch, const pf::GestureRecognizer& recognizer) const;

    // Together with a pan only when asked to, and only for this behaviour's own recognizer.
    bool gestureRecognizerShouldRecognizeSimultaneously(pf::GestureRecognizer& first,
                                                        pf::GestureRecognizer& second) override;

    static void describe(pf::ClassDescription<QVLongPressGestureBehavior>& d) { qv_describeInteraction(d); }

    // Made only by make(): a behaviour without a canvas is of no use.
    struct Passkey {
        explicit Passkey() = default;
    };
    explicit QVLongPressGestureBehavior(Passkey) {}

private:
    std::shared_ptr<MVView> mvView_;
    std::shared_ptr<pf::LongPressGestureRecognizer> longPressRecognizer_;
    std::weak_ptr<QVLongPressGestureDelegate> delegate_;
    bool simultaneousWithPan_ = false;
};
