#pragma once

#include <cstddef>
#include <memory>

namespace pf {
class View;
class ViewController;
}  // namespace pf
class QVTransparentView;

// A screen with a stack of numbered z-layer containers (QVViewContainerBehavior), through which
// toolbars, drawers and other behaviours place their views and child controllers. Numbers run
// from 0, the lowest; a number beyond the stack raises (invalid argument). The feature screens and
// the main screen adopt it.
class QVContainerViewController {
public:
    virtual ~QVContainerViewController() = default;
    // Adds the child controller to the screen, its view to the container, then tells the child it
    // moved to the screen.
    virtual void qv_addChildViewController(const std::shared_ptr<pf::ViewController>& child,
                                           std::size_t toContainer) = 0;
    virtual void qv_addSubview(const std::shared_ptr<pf::View>& view, std::size_t toContainer) = 0;
    virtual std::shared_ptr<QVTransparentView> qv_containerView(std::size_t index) const = 0;
};
