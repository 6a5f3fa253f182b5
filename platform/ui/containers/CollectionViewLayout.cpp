/*
 * Holds the default behaviour of a collection layout: when it is prepared and how an invalidation
 * reaches the collection view. Invalidating sets needsPrepare_, and the next prepareIfNeeded runs
 * prepareLayout once and records the size it was prepared for, which
 * shouldInvalidateLayoutForBoundsChange later compares.
 */
#include "platform/ui/containers/CollectionViewLayout.h"

#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/containers/CollectionViewLayoutInvalidationContext.h"

namespace pf {

std::optional<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForSupplementaryViewOfKind(
    const std::string&, IndexPath) const {
    return std::nullopt;
}

bool CollectionViewLayout::shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const {
    // A scroll alone, with the size unchanged, answers false; the initial size of -1 by -1 makes a
    // real size differ.
    return !collectionView_ || preparedSize_ != newBounds.size;
}

std::shared_ptr<CollectionViewLayoutInvalidationContext> CollectionViewLayout::invalidationContextForBoundsChange(
    const Rect&) const {
    return CollectionViewLayoutInvalidationContext::make();
}

std::shared_ptr<CollectionViewLayoutInvalidationContext>
CollectionViewLayout::invalidationContextForPreferredLayoutAttributes(const CollectionViewLayoutAttributes&,
                                                                      const CollectionViewLayoutAttributes&) {
    return CollectionViewLayoutInvalidationContext::make();
}

void CollectionViewLayout::invalidateLayoutWithContext(const CollectionViewLayoutInvalidationContext& context) {
    if (context.invalidateEverything()) {
        invalidateLayout();
        return;
    }
    // needsPrepare_ stays as it was, so the prepared geometry is kept.
    if (collectionView_ && !collectionView_->inLayout_) collectionView_->setNeedsLayout();
}

void CollectionViewLayout::invalidateLayout() {
    needsPrepare_ = true;
    // Within the collection view's own layout pass the new layout is used at once.
    if (collectionView_ && !collectionView_->inLayout_) collectionView_->setNeedsLayout();
}

void CollectionViewLayout::prepareIfNeeded() {
    if (!needsPrepare_) return;
    // Cleared before prepareLayout runs, so an invalidation made inside it still counts for the
    // next call.
    needsPrepare_ = false;
    if (collectionView_) preparedSize_ = collectionView_->bounds().size;
    prepareLayout();
}

}  // namespace pf
