#pragma once

#include <limits>
#include <memory>
#include <vector>

#include "platform/foundation/IndexSet.h"
#include "platform/ui/containers/CollectionViewFlowLayout.h"

// A flow layout whose section headers stay at the visible edge while their section scrolls past
// and are pushed away by the end of their section. With a finite collapsedHeaderSize a pinned
// header shrinks, as its first item scrolls towards it, down to that extent (height when
// scrolling vertically, width when horizontally). Sections without items keep their headers
// where the flow layout puts them.
class QVStickyHeadersFlowLayout : public pf::CollectionViewFlowLayout {
public:
    static constexpr long kStickyHeaderZIndex = 1024;

    static std::shared_ptr<QVStickyHeadersFlowLayout> make();
    QVStickyHeadersFlowLayout() = default;

    // The largest finite double (headers never shrink) unless set.
    double collapsedHeaderSize() const { return collapsedHeaderSize_; }
    void setCollapsedHeaderSize(double size) { collapsedHeaderSize_ = size; }

    std::vector<pf::CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
        const pf::Rect& rect) const override;
    bool shouldInvalidateLayoutForBoundsChange(const pf::Rect&) const override { return true; }

    // The delegate's insets of the section, else the layout's own.
    pf::EdgeInsets edgeInsetsForSection(long section) const { return insetForSection(section); }
    // Sections with a cell among the attributes but no header.
    pf::IndexSet missingSectionsIndicesForLayoutAttributes(
        const std::vector<pf::CollectionViewLayoutAttributes>& attributes) const;
    std::vector<pf::CollectionViewLayoutAttributes> layoutAttributesOfHeaderForSections(
        const pf::IndexSet& sections) const;

private:
    void makeSticky(pf::CollectionViewLayoutAttributes& header) const;

    double collapsedHeaderSize_ = std::numeric_limits<double>::max();
};
