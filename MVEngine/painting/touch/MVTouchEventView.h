#pragma once

#include <map>
#include <memory>
#include <optional>

#include "MVEngine/painting/touch/MVTouchEventDelegate.h"
#include "platform/ui/views/View.h"

// A plain view, taking several fingers at once, that numbers the touch sequences beginning on it (identifiers grow for
// the life of the view and are never reused) and reports every touch delivery to its delegate as immutable touch
// events, one delegate call per touch in timestamp order, with the platform's coalesced and predicted touches where it
// offers them. A touch keeps its identifier from the delivery of its begin until just after the delivery of its end or
// cancellation.
class MVTouchEventView : public pf::View {
public:
    // The delegate is required (parameter assertion "Provided touch event delegate must not be
    // nil"); it is held weakly.
    static std::shared_ptr<MVTouchEventView> viewWithFrame(const pf::Rect& frame,
                                                           const std::shared_ptr<MVTouchEventDelegate>& delegate);
    MVTouchEventView(const pf::Rect& frame, const std::shared_ptr<MVTouchEventDelegate>& delegate);

    void touchesBegan(const pf::TouchList& touches, pf::Event* event) override;
    void touchesMoved(const pf::TouchList& touches, pf::Event* event) override;
    void touchesEnded(const pf::TouchList& touches, pf::Event* event) override;
    void touchesCancelled(const pf::TouchList& touches, pf::Event* event) override;
    // Late values of estimated properties; every touch must belong to a current sequence
    // (internal assertion). The stand-in platform never sends such updates.
    void touchesEstimatedPropertiesUpdated(const pf::TouchList& touches);

    std::shared_ptr<MVTouchEventDelegate> delegate() const { return delegate_.lock(); }
    // The next identifier to hand out.
    unsigned long sequenceID() const { return sequenceID_; }
    // The identifier of a touch that is down, if it has one.
    std::optional<unsigned long> sequenceIDForTouch(const pf::Touch& touch) const;
    // Touches with an identifier; entries of touches that no longer exist are gone.
    std::size_t numberOfTrackedTouches() const;

    // Earlier first; equal timestamps keep their order.
    static pf::TouchList sortedTouches(const pf::TouchList& touches);
    MVTouchEvents touchEventsForMainTouch(const std::shared_ptr<pf::Touch>& touch, unsigned long sequenceID,
                                          const pf::Event* event) const;
    MVTouchEvents predictedTouchEventsForMainTouch(const std::shared_ptr<pf::Touch>& touch, unsigned long sequenceID,
                                                   const pf::Event* event) const;

protected:
    // The platform's coalesced and predicted touches of the touch in the event: none where the
    // platform does not record them (the stand-in platform records neither).
    virtual pf::TouchList coalescedTouchesForTouch(const pf::Touch& touch, const pf::Event& event) const;
    virtual pf::TouchList predictedTouchesForTouch(const pf::Touch& touch, const pf::Event& event) const;

private:
    struct Entry {
        std::weak_ptr<pf::Touch> touch;
        unsigned long sequenceID;
    };
    void delegateTouches(const pf::TouchList& touches, const pf::Event* event, MVTouchEventSequenceState state);
    void forgetTouches(const pf::TouchList& touches);
    // Drops the entries whose touch is gone (before a lookup, so a new touch at a freed address is
    // never taken for the old one).
    void purgeExpiredEntries() const;

    std::weak_ptr<MVTouchEventDelegate> delegate_;
    mutable std::map<const pf::Touch*, Entry> touchToSequenceID_;
    unsigned long sequenceID_ = 0;
};
