/*
 * Turns an anchor, with or without a second one, into a LayoutConstraint, and instantiates the
 * template for the three axes so that the body can stay out of the header.
 */
#include "platform/ui/layout/LayoutAnchor.h"

#include "platform/ui/layout/LayoutConstraint.h"

namespace pf {

template <AnchorAxis Axis>
std::shared_ptr<LayoutConstraint> LayoutAnchor<Axis>::relate(LayoutRelation relation, const LayoutAnchor* other,
                                                             double multiplier, double constant) const {
    // A null other means a plain constant, passed on as a null item with NotAnAttribute.
    return LayoutConstraint::make(item_, attribute_, relation, other ? other->item_ : nullptr,
                                  other ? other->attribute_ : LayoutAttribute::NotAnAttribute, multiplier, constant);
}

template class LayoutAnchor<AnchorAxis::X>;
template class LayoutAnchor<AnchorAxis::Y>;
template class LayoutAnchor<AnchorAxis::Dimension>;

}  // namespace pf
