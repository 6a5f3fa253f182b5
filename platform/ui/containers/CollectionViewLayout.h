#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Rect.h"
#include "platform/runtime/Object.h"
#include "platform/ui/containers/IndexPath.h"

namespace pf {

class CollectionView;
class CollectionViewLayoutInvalidationContext;

// The kinds of supplementary views that flow layouts place.
inline constexpr const char* CollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline constexpr const char* CollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

// Where and how one cell or supplementary view shows.
struct CollectionViewLayoutAttributes {
    enum class Category { Cell, SupplementaryView };
    Category category = Category::Cell;
    IndexPath indexPath;
    // The kind of a supplementary view; empty for cells.
    std::string representedElementKind;
    Rect frame;
    long zIndex = 0;
    double alpha = 1;
    bool hidden = false;
};

// Decides where a collection view's cells and supplementary views go. Subclasses compute their
// geometry in prepareLayout, which runs before the first query after an invalidation, and answer
// the queries from it. Queries outside the data come back empty.
class CollectionViewLayout : public Object {
public:
    // The collection view the layout is installed in, while it is.
    CollectionView* collectionView() const { return collectionView_; }

    virtual void prepareLayout() {}
    virtual Size collectionViewContentSize() const = 0;
    virtual std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) const = 0;
    virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(IndexPath path) const = 0;
    virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, IndexPath path) const;
    // Whether a change of the collection view's bounds (a scroll, a resize) needs the layout
    // prepared anew; by default when the size differs from the one it was last prepared for.
    virtual bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const;

    // What a bounds change that needs invalidating invalidates: by default everything.
    virtual std::shared_ptr<CollectionViewLayoutInvalidationContext> invalidationContextForBoundsChange(
        const Rect& newBounds) const;

    // Marks the layout to be prepared again and the collection view to be laid out.
    virtual void invalidateLayout();
    // A context that invalidates everything invalidates the layout; one that names elements only
    // lays the collection view out again, its attributes asked anew from the layout, which
    // overrides this to update the named elements (and calls this to lay out).
    virtual void invalidateLayoutWithContext(const CollectionViewLayoutInvalidationContext& context);
    bool needsPrepare() const { return needsPrepare_; }

    // Self-sizing items. A layout that sizes its items by their cells answers true: the collection
    // view then asks each cell it places fresh, or after the layout was prepared anew, for its
    // preferred attributes (CollectionReusableView::preferredLayoutAttributesFittingAttributes),
    // and where the layout wants to follow them it takes them through the invalidation context,
    // and the collection view lays out again in the same pass.
    virtual bool hasSelfSizingItems() const { return false; }
    virtual bool shouldInvalidateLayoutForPreferredLayoutAttributes(
        const CollectionViewLayoutAttributes& /*preferred*/, const CollectionViewLayoutAttributes& /*original*/) const {
        return false;
    }
    // Keeps what the preferred attributes say (a flow layout: the measured size) and tells what
    // to invalidate; by default everything.
    virtual std::shared_ptr<CollectionViewLayoutInvalidationContext> invalidationContextForPreferredLayoutAttributes(
        const CollectionViewLayoutAttributes& preferred, const CollectionViewLayoutAttributes& original);
    // Told when the collection view's items changed: after a batch, `staying` maps the old index
    // path of each item that stays (and is not reloaded) to its new one; after a reload it is null.
    virtual void collectionViewItemsDidChange(const std::map<IndexPath, IndexPath>* /*staying*/) {}
    // Prepares when marked.
    void prepareIfNeeded();

private:
    friend class CollectionView;
    CollectionView* collectionView_ = nullptr;
    bool needsPrepare_ = true;
    Size preparedSize_{-1, -1};
};

}  // namespace pf
