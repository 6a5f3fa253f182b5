/*
 * Builds layout constraints from anchors, with the compiler checking that both anchors share an
 * axis. The constraint methods all funnel into relate(), which hands items, attributes and numbers
 * to LayoutConstraint::make; that is where run-time checks are made and bad arguments throw. An
 * anchor is a small value with an unowned item pointer, so it must not be used to build
 * constraints once its item is destroyed.
 */
#pragma once

#include <memory>

#include "platform/ui/layout/LayoutAttribute.h"

namespace pf {

class LayoutItem;
class LayoutConstraint;

enum class AnchorAxis { X, Y, Dimension };

// One attribute of one item, to build constraints from. The axis is part of the type, so that a
// horizontal edge cannot be tied to a vertical one. Constraints come back inactive.
template <AnchorAxis Axis>
class LayoutAnchor {
public:
    // The attribute is not checked against Axis, so the caller must pair them: an XAxisAnchor goes
    // with Left or CenterX, not Top. make() compares only the two attributes with each other.
    LayoutAnchor(LayoutItem* item, LayoutAttribute attribute) : item_(item), attribute_(attribute) {}

    LayoutItem* item() const { return item_; }
    LayoutAttribute attribute() const { return attribute_; }

    std::shared_ptr<LayoutConstraint> constraintEqualTo(const LayoutAnchor& other, double constant = 0) const {
        return relate(LayoutRelation::Equal, &other, 1, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqualTo(const LayoutAnchor& other,
                                                                     double constant = 0) const {
        return relate(LayoutRelation::GreaterThanOrEqual, &other, 1, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintLessThanOrEqualTo(const LayoutAnchor& other,
                                                                  double constant = 0) const {
        return relate(LayoutRelation::LessThanOrEqual, &other, 1, constant);
    }

    // Sizes may also be proportional, or fixed.
    std::shared_ptr<LayoutConstraint> constraintEqualTo(const LayoutAnchor& other, double multiplier,
                                                        double constant) const requires(Axis == AnchorAxis::Dimension) {
        // A multiplier needs the three-argument form: for widths, constraintEqualTo(other, 0.5)
        // adds 0.5 to the other width, while constraintEqualTo(other, 0.5, 0) takes half of it.
        return relate(LayoutRelation::Equal, &other, multiplier, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqualTo(const LayoutAnchor& other, double multiplier,
                                                                     double constant) const
        requires(Axis == AnchorAxis::Dimension) {
        return relate(LayoutRelation::GreaterThanOrEqual, &other, multiplier, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintLessThanOrEqualTo(const LayoutAnchor& other, double multiplier,
                                                                  double constant) const
        requires(Axis == AnchorAxis::Dimension) {
        return relate(LayoutRelation::LessThanOrEqual, &other, multiplier, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintEqualToConstant(double constant) const
        requires(Axis == AnchorAxis::Dimension) {
        // With no second item there is nothing to scale, and make() stores a multiplier of 0 in
        // that case whatever is passed.
        return relate(LayoutRelation::Equal, nullptr, 0, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqualToConstant(double constant) const
        requires(Axis == AnchorAxis::Dimension) {
        return relate(LayoutRelation::GreaterThanOrEqual, nullptr, 0, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintLessThanOrEqualToConstant(double constant) const
        requires(Axis == AnchorAxis::Dimension) {
        return relate(LayoutRelation::LessThanOrEqual, nullptr, 0, constant);
    }

private:
    // Defined in LayoutAnchor.cpp, where LayoutConstraint is a complete type; this header gets by
    // with forward declarations.
    std::shared_ptr<LayoutConstraint> relate(LayoutRelation relation, const LayoutAnchor* other, double multiplier,
                                             double constant) const;

    LayoutItem* item_;
    LayoutAttribute attribute_;
};

using XAxisAnchor = LayoutAnchor<AnchorAxis::X>;
using YAxisAnchor = LayoutAnchor<AnchorAxis::Y>;
using DimensionAnchor = LayoutAnchor<AnchorAxis::Dimension>;

// A new AnchorAxis value also needs its instantiation in LayoutAnchor.cpp, or calls that reach
// relate() will not link.
extern template class LayoutAnchor<AnchorAxis::X>;
extern template class LayoutAnchor<AnchorAxis::Y>;
extern template class LayoutAnchor<AnchorAxis::Dimension>;

}  // namespace pf
