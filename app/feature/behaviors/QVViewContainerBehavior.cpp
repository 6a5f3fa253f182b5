/*
 * Lays a number of transparent views over a root view and files later views into them by index.
 * The factory adds the containers in order and pins each to the root's four edges; the other
 * methods check the index and pass the view or child controller to the chosen container. The list
 * is filled only in the factory, so an index keeps its meaning.
 */
#include "app/feature/behaviors/QVViewContainerBehavior.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace {
// A constraint that cannot be activated is logged and does not raise, so the remaining edges and
// containers are still set up.
void qvActivateContainerConstraint(const std::shared_ptr<pf::LayoutConstraint>& constraint) {
    if (pf::Status status = constraint->setActive(true); !status)
        MVLogError("Container constraint %s cannot hold: %s", constraint->description().c_str(),
                   status.error().description().c_str());
}
}  // namespace

std::shared_ptr<QVViewContainerBehavior> QVViewContainerBehavior::make(pf::View& rootView, std::size_t containerCount) {
    auto behavior = std::make_shared<QVViewContainerBehavior>();
    for (std::size_t i = 0; i < containerCount; ++i) {
        auto container = QVTransparentView::make();
        // Joins the root before the constraints are activated, since a constraint between two
        // views needs them in one hierarchy.
        rootView.addSubview(container);
        // Left on, the translation would add constraints from the view's frame that compete with
        // the four below.
        if (pf::Status status = container->setTranslatesAutoresizingMaskIntoConstraints(false); !status)
            MVLogError("Container %zu: %s", i, status.error().description().c_str());
        qvActivateContainerConstraint(container->leftAnchor().constraintEqualTo(rootView.leftAnchor()));
        qvActivateContainerConstraint(container->rightAnchor().constraintEqualTo(rootView.rightAnchor()));
        qvActivateContainerConstraint(container->topAnchor().constraintEqualTo(rootView.topAnchor()));
        qvActivateContainerConstraint(container->bottomAnchor().constraintEqualTo(rootView.bottomAnchor()));
        behavior->containers_.push_back(std::move(container));
    }
    return behavior;
}

void QVViewContainerBehavior::checkIndex(std::size_t index) const {
    // The index is unsigned, so the upper bound is enough: with 3 containers, 2 passes and 3
    // raises.
    MVParameterAssert(index < containers_.size(), "Invalid container index: %lu", static_cast<unsigned long>(index));
}

void QVViewContainerBehavior::addSubview(const std::shared_ptr<pf::View>& view, std::size_t toContainer) {
    checkIndex(toContainer);
    containers_[toContainer]->addSubview(view);
}

const std::shared_ptr<QVTransparentView>& QVViewContainerBehavior::containerView(std::size_t index) const {
    checkIndex(index);
    return containers_[index];
}

void QVViewContainerBehavior::addChildViewController(pf::ViewController& parent,
                                                     const std::shared_ptr<pf::ViewController>& child,
                                                     std::size_t toContainer) {
    checkIndex(toContainer);
    qv_addChildViewController(parent, child, *containers_[toContainer]);
}
