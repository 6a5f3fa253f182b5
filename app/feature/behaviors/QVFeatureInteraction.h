#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/ClassDescription.h"

namespace pf {
class GestureRecognizer;
}
class MVViewTouchDelegate;

// What one behaviour needs of the canvas while it owns it: the navigation mode, the gesture
// recognizers that are live, and the receiver of raw touches. Immutable; equal only to itself, so
// a provider that hands out a new interaction has it applied again.
class QVFeatureInteraction : public pf::Object {
    PF_CLASS(QVFeatureInteraction, pf::Object)
public:
    using Recognizers = std::vector<std::shared_ptr<pf::GestureRecognizer>>;

    QVFeatureInteraction(unsigned navigationMode, Recognizers gestureRecognizers,
                         std::weak_ptr<MVViewTouchDelegate> touchDelegate, bool forwardsMVViewTouches);

    // No recognizers, no touch delegate, no forwarding.
    static std::shared_ptr<QVFeatureInteraction> make(unsigned navigationMode);
    static std::shared_ptr<QVFeatureInteraction> make(unsigned navigationMode, Recognizers gestureRecognizers);
    static std::shared_ptr<QVFeatureInteraction> make(unsigned navigationMode, Recognizers gestureRecognizers,
                                                      const std::shared_ptr<MVViewTouchDelegate>& touchDelegate,
                                                      bool forwardsMVViewTouches);

    unsigned navigationMode() const { return navigationMode_; }
    const Recognizers& gestureRecognizers() const { return gestureRecognizers_; }
    // Held weakly.
    std::shared_ptr<MVViewTouchDelegate> touchDelegate() const { return touchDelegate_.lock(); }
    bool forwardsMVViewTouches() const { return forwardsMVViewTouches_; }

    static void describe(pf::ClassDescription<QVFeatureInteraction>& d);

private:
    unsigned navigationMode_;
    Recognizers gestureRecognizers_;
    std::weak_ptr<MVViewTouchDelegate> touchDelegate_;
    bool forwardsMVViewTouches_;
};
