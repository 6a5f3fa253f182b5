#pragma once

#include <memory>

#include "platform/graphics/Point.h"
#include "platform/ui/views/View.h"

namespace pf {
class PanGestureRecognizer;
}

class QVDraggableView;

// Every method is optional: the defaults keep the proposed centre and ignore the notices.
class QVDraggableViewDelegate {
public:
    virtual ~QVDraggableViewDelegate() = default;
    virtual void draggableViewDidBeginDragging(QVDraggableView&) {}
    // The pan's release velocity in the view's superview, points per second.
    virtual void draggableViewDidEndDraggingWithVelocity(QVDraggableView&, pf::Point /*velocity*/) {}
    // The centre to use instead of the proposed one (a track the view must stay on).
    virtual pf::Point draggableViewAdjustCenter(QVDraggableView&, pf::Point proposed) { return proposed; }
    virtual void draggableViewWillChangeCenterTo(QVDraggableView&, pf::Point) {}
    virtual void draggableViewDidChangeCenterTo(QVDraggableView&, pf::Point) {}
};

// A view that follows a pan. Every centre it is given (by a finger, by a physics animation, by
// code) goes through its delegate, which may move it onto a track, so that no mover can take it
// off that track. Its own pan recognizer can be switched off while an owner routes the pans of
// another view to didPan, which then measures in this view's superview all the same.
class QVDraggableView : public pf::View {
public:
    static std::shared_ptr<QVDraggableView> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVDraggableView(const pf::Rect& frame = pf::Rect::zero());

    void setCenter(pf::Point center) override;

    // One step of a drag: the translation since the last step is consumed, so a step that the
    // delegate clamps loses the refused part of the finger's movement.
    void didPan(pf::PanGestureRecognizer& recognizer);

    std::shared_ptr<QVDraggableViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVDraggableViewDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<pf::PanGestureRecognizer>& panGestureRecognizer() const { return panGestureRecognizer_; }
    bool internalPanRecognizerEnabled() const { return internalPanRecognizerEnabled_; }
    // Only the view's own recognizer: pans routed from elsewhere still drag it.
    void setInternalPanRecognizerEnabled(bool enabled);

protected:
    // make() calls it once the view is owned, since the recognizer's action holds it weakly.
    void setup();

private:
    std::weak_ptr<QVDraggableViewDelegate> delegate_;
    std::shared_ptr<pf::PanGestureRecognizer> panGestureRecognizer_;
    bool internalPanRecognizerEnabled_ = false;
};
