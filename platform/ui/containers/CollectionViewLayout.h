#pragma once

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
    // Prepares when marked.
    void prepareIfNeeded();

private:
    friend class CollectionView;
    CollectionView* collectionView_ = nullptr;
    bool needsPrepare_ = true;
    Size preparedSize_{-1, -1};
};

}  // namespace pf
