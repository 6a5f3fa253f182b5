/*
 * Takes the flow layout's own attributes for a rectangle, adds the headers that its sections with
 * cells lack, and then moves each header according to the current scroll offset. Each pass starts
 * again from the resting frames, and since every bounds change invalidates the layout, the headers
 * follow the scrolling.
 */
#include "app/toolbars/selector/QVStickyHeadersFlowLayout.h"

#include <algorithm>

#include "platform/ui/containers/CollectionView.h"

std::shared_ptr<QVStickyHeadersFlowLayout> QVStickyHeadersFlowLayout::make() {
    return std::make_shared<QVStickyHeadersFlowLayout>();
}

std::vector<pf::CollectionViewLayoutAttributes> QVStickyHeadersFlowLayout::layoutAttributesForElementsInRect(
    const pf::Rect& rect) const {
    std::vector<pf::CollectionViewLayoutAttributes> attributes =
        pf::CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
    // A section can have cells in the rectangle while its header's resting place lies outside it.
    // Such headers must be added before the loop below, or they would never be pinned.
    for (auto& header : layoutAttributesOfHeaderForSections(missingSectionsIndicesForLayoutAttributes(attributes)))
        attributes.push_back(std::move(header));
    for (auto& element : attributes)
        if (element.representedElementKind == pf::CollectionElementKindSectionHeader) makeSticky(element);
    return attributes;
}

pf::IndexSet QVStickyHeadersFlowLayout::missingSectionsIndicesForLayoutAttributes(
    const std::vector<pf::CollectionViewLayoutAttributes>& attributes) const {
    pf::IndexSet withCells, withHeaders;
    for (const auto& element : attributes) {
        const auto section = static_cast<std::size_t>(element.indexPath.section);
        if (element.category == pf::CollectionViewLayoutAttributes::Category::Cell)
            withCells.add(section);
        else if (element.representedElementKind == pf::CollectionElementKindSectionHeader)
            withHeaders.add(section);
    }
    pf::IndexSet missing;
    // Cells in sections 2 and 3 with a header only for 3 give {2}; a section with a header but no
    // cells is not reported.
    for (std::size_t section : withCells)
        if (!withHeaders.contains(section)) missing.add(section);
    return missing;
}

std::vector<pf::CollectionViewLayoutAttributes> QVStickyHeadersFlowLayout::layoutAttributesOfHeaderForSections(
    const pf::IndexSet& sections) const {
    std::vector<pf::CollectionViewLayoutAttributes> headers;
    for (std::size_t section : sections)
        if (auto header = layoutAttributesForSupplementaryViewOfKind(
                pf::CollectionElementKindSectionHeader, pf::IndexPath::make(0, static_cast<long>(section))))
            headers.push_back(*header);
    return headers;
}

namespace {
// Clamped between two limits, whichever of them is the smaller.
double qvStickyClamp(double value, double first, double second) {
    // std::clamp is undefined when its lower bound exceeds the upper one, so the limits are put in
    // order first.
    return std::clamp(value, std::min(first, second), std::max(first, second));
}
}  // namespace

void QVStickyHeadersFlowLayout::makeSticky(pf::CollectionViewLayoutAttributes& header) const {
    pf::CollectionView* collection = collectionView();
    if (!collection) return;
    const long section = header.indexPath.section;
    const long count = collection->numberOfItemsInSection(section);
    // An empty section has no items to measure against, and count - 1 would ask for item -1.
    if (count == 0) return;
    const auto first = layoutAttributesForItemAtIndexPath(pf::IndexPath::make(0, section));
    const auto last = layoutAttributesForItemAtIndexPath(pf::IndexPath::make(count - 1, section));
    if (!first || !last) return;
    const pf::Rect F = first->frame, L = last->frame;
    const pf::Point O = collection->contentOffset();
    const pf::EdgeInsets I = edgeInsetsForSection(section);
    pf::Rect frame = header.frame;
    // A header of zero size is kept out of the shrinking, because clamping between the collapsed
    // size and 0 could give it an extent.
    const bool collapses = collapsedHeaderSize_ != std::numeric_limits<double>::max() &&
                           !(frame.size.width == 0 && frame.size.height == 0);
    if (scrollDirection() == pf::CollectionViewScrollDirection::Vertical) {
        const double h = frame.size.height;
        // Take a header 100 high, a collapsed size of 40, no insets, a first item starting at 100
        // and a last one ending at 500. At offset 30 the height is 70 and the header sits at 30;
        // at offset 80 the height stops at 40 and it sits at 80; at offset 480 the limit b is 460,
        // so the header is pushed half out of view.
        const double height = collapses ? qvStickyClamp(F.minY() - O.y, collapsedHeaderSize_, h) : h;
        const double a = F.minY() - height - I.top;
        const double b = L.maxY() - height - I.bottom;
        frame = pf::Rect::make(frame.origin.x, qvStickyClamp(O.y, a, b), frame.size.width, height);
    } else {
        const double w = frame.size.width;
        const double width = collapses ? qvStickyClamp(F.minX() - O.x, collapsedHeaderSize_, w) : w;
        const double a = F.minX() - width - I.left;
        const double b = L.maxX() - width - I.right;
        frame = pf::Rect::make(qvStickyClamp(O.x, a, b), frame.origin.y, width, frame.size.height);
    }
    header.frame = frame;
    // The raised index draws the pinned header over the cells that scroll beneath it.
    header.zIndex = kStickyHeaderZIndex;
}
