#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/ClassDescription.h"

namespace pf {
class View;
class ViewController;
}  // namespace pf
class QVTransparentView;

// A fixed stack of transparent containers that each cover a root view, so that each kind of view
// (canvas, overlays, bars, drawers, top bar) lives on its own layer and the layers keep their
// order whatever is added later. Index 0 is the lowest. Touches that hit nothing in a container
// fall through to the ones below. Main thread only.
class QVViewContainerBehavior : public pf::Object {
    PF_CLASS(QVViewContainerBehavior, pf::Object)
public:
    static std::shared_ptr<QVViewContainerBehavior> make(pf::View& rootView, std::size_t containerCount);

    // The view becomes the topmost subview of the container. Raises (invalid argument) for an
    // index that is not below the number of containers, as does containerView.
    void addSubview(const std::shared_ptr<pf::View>& view, std::size_t toContainer);
    // Adds the child to the parent, the child's view to the container, then tells the child it
    // moved: what a QVContainerViewController does for qv_addChildViewController.
    void addChildViewController(pf::ViewController& parent, const std::shared_ptr<pf::ViewController>& child,
                                std::size_t toContainer);
    const std::shared_ptr<QVTransparentView>& containerView(std::size_t index) const;
    const std::vector<std::shared_ptr<QVTransparentView>>& containers() const { return containers_; }

private:
    void checkIndex(std::size_t index) const;

    std::vector<std::shared_ptr<QVTransparentView>> containers_;
};
