#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/EdgeInsets.h"
#include "platform/ui/containers/CollectionViewLayout.h"

namespace pf {

// The platform's values.
enum class CollectionViewScrollDirection { Vertical = 0, Horizontal = 1 };

// Lays items out in lines across the scroll direction (rows when scrolling vertically, columns
// when horizontally), section after section: each section has an optional header, its section
// insets, its lines and an optional footer. A line takes as many items as fit across it with the
// minimum inter-item spacing; lines that are not the last of their section spread what is left
// between their items, and items sit centred along the line's depth. Lines are the minimum line
// spacing apart. Sizes, insets and spacings come from the collection view's delegate where it
// gives them, else from the layout's own values.
//
// With an estimated item size (not zero), items size themselves: an item counts with its size
// from the delegate, else the estimate, until its cell has been placed and measured
// (CollectionReusableView::preferredLayoutAttributesFittingAttributes); from then on with the
// measured size, kept while the item scrolls out and back and, for items that stay, across batch
// updates (a reload forgets them; a reloaded item is measured again).
//
// With sectionHeadersPinToVisibleBounds, a section's header stays at the visible edge while its
// section scrolls past under it, until the end of the section pushes it away; pinned headers draw
// above the cells.
class CollectionViewFlowLayout : public CollectionViewLayout {
public:
    static constexpr long PinnedHeaderZIndex = 1024;

    static std::shared_ptr<CollectionViewFlowLayout> make();

    Size itemSize() const { return itemSize_; }
    void setItemSize(Size size);
    double minimumLineSpacing() const { return lineSpacing_; }
    void setMinimumLineSpacing(double spacing);
    double minimumInteritemSpacing() const { return interitemSpacing_; }
    void setMinimumInteritemSpacing(double spacing);
    EdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(EdgeInsets insets);
    // Only the extent along the scroll direction counts; a header or footer spans the section.
    Size headerReferenceSize() const { return headerSize_; }
    void setHeaderReferenceSize(Size size);
    Size footerReferenceSize() const { return footerSize_; }
    void setFooterReferenceSize(Size size);
    CollectionViewScrollDirection scrollDirection() const { return direction_; }
    void setScrollDirection(CollectionViewScrollDirection direction);
    bool sectionHeadersPinToVisibleBounds() const { return pinHeaders_; }
    void setSectionHeadersPinToVisibleBounds(bool pin);
    // Zero (the default): items take the sizes they are given.
    Size estimatedItemSize() const { return estimatedItemSize_; }
    void setEstimatedItemSize(Size size);
    // The measured size of a self-sizing item, once its cell has been measured.
    std::optional<Size> measuredSizeForItem(IndexPath path) const;

    // The values for one section or item: the delegate's answer, else the layout's own.
    Size sizeForItem(IndexPath path) const;
    EdgeInsets insetForSection(long section) const;
    double lineSpacingForSection(long section) const;
    double interitemSpacingForSection(long section) const;
    Size headerSizeForSection(long section) const;
    Size footerSizeForSection(long section) const;

    void prepareLayout() override;
    Size collectionViewContentSize() const override { return contentSize_; }
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) const override;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(IndexPath path) const override;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, IndexPath path) const override;

    bool hasSelfSizingItems() const override;
    bool shouldInvalidateLayoutForPreferredLayoutAttributes(
        const CollectionViewLayoutAttributes& preferred, const CollectionViewLayoutAttributes& original) const override;
    std::shared_ptr<CollectionViewLayoutInvalidationContext> invalidationContextForPreferredLayoutAttributes(
        const CollectionViewLayoutAttributes& preferred, const CollectionViewLayoutAttributes& original) override;
    void collectionViewItemsDidChange(const std::map<IndexPath, IndexPath>* staying) override;

private:
    struct Line {
        double start = 0, end = 0;  // along the scroll direction
        std::size_t first = 0, count = 0;
    };
    struct Section {
        double start = 0, end = 0;  // along the scroll direction, header and footer included
        double itemsEnd = 0;        // the end of the last line plus the end inset
        std::optional<CollectionViewLayoutAttributes> header, footer;
        std::vector<CollectionViewLayoutAttributes> items;
        std::vector<Line> lines;
    };
    bool vertical() const { return direction_ == CollectionViewScrollDirection::Vertical; }
    CollectionViewLayoutAttributes pinned(const CollectionViewLayoutAttributes& header, const Section& section) const;

    Size itemSize_{50, 50};
    double lineSpacing_ = 10, interitemSpacing_ = 10;
    EdgeInsets sectionInset_;
    Size headerSize_, footerSize_;
    CollectionViewScrollDirection direction_ = CollectionViewScrollDirection::Vertical;
    bool pinHeaders_ = false;
    Size estimatedItemSize_;
    std::map<IndexPath, Size> measured_;

    std::vector<Section> sections_;
    Size contentSize_;
};

}  // namespace pf
