#pragma once

#include <memory>

#include "platform/graphics/Rect.h"
#include "platform/runtime/Object.h"
#include "platform/ui/layout/TraitCollection.h"

namespace pf {

class View;
class ViewController;
class Window;

// Manages a presented controller's place on screen for as long as it is presented: the container
// view over the window in which it shows, the presented view's frame there, and whatever else the
// presentation adds (a dimming view). Subclasses override the hooks; the base class fills the
// container with the presented view and leaves the presenting view in place.
class PresentationController : public Object {
public:
    PresentationController(const std::shared_ptr<ViewController>& presented,
                           const std::shared_ptr<ViewController>& presenting);
    ~PresentationController() override;

    // Held weakly: the presented controller holds its presentation controller.
    std::shared_ptr<ViewController> presentedViewController() const { return presented_.lock(); }
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
    // The container, from the start of the presentation transition to the end of the dismissal.
    const std::shared_ptr<View>& containerView() const { return container_; }
    // The view that shows the presented controller (its view by default).
    virtual std::shared_ptr<View> presentedView() const;

    virtual Rect frameOfPresentedViewInContainerView() const;
    virtual Size sizeForChildContentContainer(const ViewController& child, Size parentSize) const;
    // Whether the presenting view leaves the window while the presented one covers it.
    virtual bool shouldRemovePresentersView() const { return false; }
    TraitCollection traitCollection() const;

    virtual void presentationTransitionWillBegin() {}
    virtual void presentationTransitionDidEnd(bool /*completed*/) {}
    virtual void dismissalTransitionWillBegin() {}
    virtual void dismissalTransitionDidEnd(bool /*completed*/) {}
    // Around each layout pass of the container; the base class keeps the presented view at
    // frameOfPresentedViewInContainerView, except while it is being dismissed.
    virtual void containerViewWillLayoutSubviews();
    virtual void containerViewDidLayoutSubviews() {}

    // For the machinery: makes the container over the window (once) and puts it on top.
    const std::shared_ptr<View>& installContainer(Window& window);
    void removeContainer();

private:
    std::weak_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    std::shared_ptr<View> container_;
};

}  // namespace pf
