/*
 * Writes a layout's frame, alpha and hidden flag onto a view, and answers a layout's proposal with
 * the view's own fitting size while handing the other attributes back unchanged.
 */
#include "platform/ui/containers/CollectionReusableView.h"

namespace pf {

void CollectionReusableView::applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes) {
    setFrame(attributes.frame);
    setAlpha(attributes.alpha);
    setHidden(attributes.hidden);
}

CollectionViewLayoutAttributes CollectionReusableView::preferredLayoutAttributesFittingAttributes(
    const CollectionViewLayoutAttributes& attributes) {
    CollectionViewLayoutAttributes preferred = attributes;
    const Size target = attributes.frame.size;
    preferred.frame.size = hasConstraintsInSubtree() ? systemLayoutSizeFittingSize(target) : sizeThatFits(target);
    return preferred;
}

}  // namespace pf
