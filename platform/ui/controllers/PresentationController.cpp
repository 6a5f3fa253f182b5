/*
 * Keeps the container view in which a presented controller shows, and the presented view's frame
 * inside it. The container reports each layout pass to its presentation controller, whose hooks
 * run before and after the subviews are laid out. The controllers are held weakly, so the methods
 * that use them allow for their having gone. installContainer comes first: until then there is no
 * container and the frame is null.
 */
#include "platform/ui/controllers/PresentationController.h"

#include "platform/graphics/Screen.h"
#include "platform/ui/views/View.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/Window.h"

namespace pf {

namespace {

// Tells its presentation controller of each layout pass.
class ContainerView final : public View {
public:
    ContainerView(const Rect& frame, PresentationController* owner) : View(frame), owner_(owner) {}
    void detach() { owner_ = nullptr; }
    // owner_ is tested again after the layout because the presentation controller may have gone in
    // the meantime.
    void layoutSubviews() override {
        if (owner_) owner_->containerViewWillLayoutSubviews();
        View::layoutSubviews();
        if (owner_) owner_->containerViewDidLayoutSubviews();
    }

private:
    PresentationController* owner_;
};

}  // namespace

PresentationController::PresentationController(const std::shared_ptr<ViewController>& presented,
                                               const std::shared_ptr<ViewController>& presenting)
    : presented_(presented), presenting_(presenting) {}

// The window can hold the container longer than this object lives; without detach its next layout
// pass would call through a dangling pointer.
PresentationController::~PresentationController() {
    if (auto* c = dynamic_cast<ContainerView*>(container_.get())) c->detach();
}

std::shared_ptr<View> PresentationController::presentedView() const {
    auto presented = presented_.lock();
    return presented ? presented->view() : nullptr;
}

Rect PresentationController::frameOfPresentedViewInContainerView() const {
    return container_ ? container_->bounds() : Rect::null();
}

Size PresentationController::sizeForChildContentContainer(const ViewController&, Size parentSize) const {
    return parentSize;
}

// Prefers the window the container is in, then the presenting controller, and falls back to the
// main screen.
TraitCollection PresentationController::traitCollection() const {
    if (container_)
        if (auto window = container_->window()) return TraitCollection::fromDeviceProfile(*window->screen()->profile());
    if (auto presenting = presenting_.lock()) return presenting->traitCollection();
    return TraitCollection::fromDeviceProfile(*Screen::mainScreen()->profile());
}

void PresentationController::containerViewWillLayoutSubviews() {
    // While it leaves, the presented view is the dismissal animator's to move.
    if (auto presented = presented_.lock(); !presented || presented->isBeingDismissed()) return;
    auto view = presentedView();
    if (view && container_ && view->superview() == container_) view->setFrame(frameOfPresentedViewInContainerView());
}

// Later calls reuse the container and only add it to the window again.
const std::shared_ptr<View>& PresentationController::installContainer(Window& window) {
    if (!container_) {
        container_ = std::make_shared<ContainerView>(window.bounds(), this);
        container_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    }
    window.addSubview(container_);
    return container_;
}

// container_ itself is kept, so containerView still answers afterwards.
void PresentationController::removeContainer() {
    if (container_) container_->removeFromSuperview();
}

}  // namespace pf
