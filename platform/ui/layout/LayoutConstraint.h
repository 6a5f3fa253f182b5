#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/runtime/Object.h"
#include "platform/ui/layout/LayoutAttribute.h"
#include "platform/ui/layout/LayoutPriority.h"
#include "platform/ui/layout/LinearConstraint.h"
#include "platform/ui/views/UIError.h"

namespace pf {

class LayoutItem;
class LayoutEngine;

// firstItem.firstAttribute  relation  multiplier × secondItem.secondAttribute + constant, at a
// priority. Positions are measured in the coordinates of the nearest common ancestor of the two
// items (so "leading = 0.5 × superview's trailing" is the middle of the superview).
//
// A constraint starts inactive. Activating it puts it into the engine of its items' tree, which
// the constraint's items then hold; changing the constant or the priority of an active
// constraint re-solves incrementally. Malformed constraints (edges of different axes, an edge
// against a plain number, items without a common ancestor, non-finite numbers, a priority
// outside (0, 1000]) are programming errors and throw std::invalid_argument or
// std::logic_error. An active constraint stays active while its items share a tree; items
// that leave it, or are destroyed, take their constraints with them.
class LayoutConstraint : public Object {
    struct Passkey {};

public:
    static std::shared_ptr<LayoutConstraint> make(LayoutItem* firstItem, LayoutAttribute firstAttribute,
                                                  LayoutRelation relation, LayoutItem* secondItem,
                                                  LayoutAttribute secondAttribute, double multiplier = 1,
                                                  double constant = 0);
    LayoutConstraint(Passkey, LayoutItem* firstItem, LayoutAttribute firstAttribute, LayoutRelation relation,
                     LayoutItem* secondItem, LayoutAttribute secondAttribute, double multiplier, double constant);
    ~LayoutConstraint() override;

    LayoutItem* firstItem() const { return first_; }
    LayoutAttribute firstAttribute() const { return firstAttribute_; }
    LayoutRelation relation() const { return relation_; }
    LayoutItem* secondItem() const { return second_; }
    LayoutAttribute secondAttribute() const { return secondAttribute_; }
    double multiplier() const { return multiplier_; }

    double constant() const { return constant_; }
    // On an active constraint whose new constant would break a required constraint, the old
    // constant stays and the error is returned.
    Status setConstant(double constant);

    LayoutPriority priority() const { return priority_; }
    Status setPriority(LayoutPriority priority);

    bool isActive() const { return active_; }
    // Activating fails (and the constraint stays inactive) when a required constraint cannot
    // hold together with the tree's other required constraints.
    Status setActive(bool active);
    // Activates each in turn; returns the first failure, if any (the others stay active).
    static Status activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

    // The solver's form of the constraint while it is in an engine.
    const std::optional<LinearConstraint>& solverConstraint() const { return solverConstraint_; }

    std::string description() const override;

private:
    friend class LayoutEngine;
    friend class LayoutItem;

    LayoutItem* commonAncestor() const;
    void forgetItem(LayoutItem* item);
    void attachToItems();
    void detachFromItems();

    LayoutItem* first_;
    LayoutAttribute firstAttribute_;
    LayoutRelation relation_;
    LayoutItem* second_;
    LayoutAttribute secondAttribute_;
    double multiplier_;
    double constant_;
    LayoutPriority priority_ = LayoutPriorityRequired;
    bool active_ = false;
    // Set while the constraint is in an engine (an active constraint of a tree being moved is
    // briefly outside every engine).
    LayoutEngine* engine_ = nullptr;
    LayoutItem* container_ = nullptr;
    std::optional<LinearConstraint> solverConstraint_;
};

}  // namespace pf
