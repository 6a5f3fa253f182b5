/*
 * Works out where items, headers and footers go by walking the sections along the scroll direction
 * and stacking lines. prepareLayout turns counts, sizes and spacings into stored frames; the
 * attribute queries read those, and only a pinned header's place is worked out anew from the
 * current bounds at each query. Measured cell sizes come in through
 * invalidationContextForPreferredLayoutAttributes, outlive prepareLayout, and take precedence in
 * sizeForItem when the lines are next laid.
 */
#include "platform/ui/containers/CollectionViewFlowLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/containers/CollectionViewLayoutInvalidationContext.h"

namespace pf {

std::shared_ptr<CollectionViewFlowLayout> CollectionViewFlowLayout::make() {
    return std::make_shared<CollectionViewFlowLayout>();
}

// Each setter invalidates even when the value is unchanged, since all of these values feed the
// stored or pinned frames.
#define PF_FLOW_SETTER(Name, field, Type)                  \
    void CollectionViewFlowLayout::set##Name(Type value) { \
        field = value;                                     \
        invalidateLayout();                                \
    }
PF_FLOW_SETTER(ItemSize, itemSize_, Size)
PF_FLOW_SETTER(MinimumLineSpacing, lineSpacing_, double)
PF_FLOW_SETTER(MinimumInteritemSpacing, interitemSpacing_, double)
PF_FLOW_SETTER(SectionInset, sectionInset_, EdgeInsets)
PF_FLOW_SETTER(HeaderReferenceSize, headerSize_, Size)
PF_FLOW_SETTER(FooterReferenceSize, footerSize_, Size)
PF_FLOW_SETTER(ScrollDirection, direction_, CollectionViewScrollDirection)
PF_FLOW_SETTER(SectionHeadersPinToVisibleBounds, pinHeaders_, bool)
PF_FLOW_SETTER(EstimatedItemSize, estimatedItemSize_, Size)
#undef PF_FLOW_SETTER

namespace {
std::shared_ptr<CollectionViewDelegate> delegateOf(const CollectionView* view) {
    return view ? view->delegate() : nullptr;
}
}  // namespace

// Looks for a measured size first, then the delegate's answer, then the estimate or the fixed item
// size. The measured size must come before the delegate, or a measured item would fall back to its
// old size at the next prepareLayout.
Size CollectionViewFlowLayout::sizeForItem(IndexPath path) const {
    const bool selfSizing = hasSelfSizingItems();
    // Measured sizes count only while an estimate is set; entries left in measured_ after it is
    // zeroed are ignored.
    if (selfSizing)
        if (auto it = measured_.find(path); it != measured_.end()) return it->second;
    if (auto d = delegateOf(collectionView()))
        if (auto v = d->sizeForItemAtIndexPath(*collectionView(), path)) return *v;
    return selfSizing ? estimatedItemSize_ : itemSize_;
}

std::optional<Size> CollectionViewFlowLayout::measuredSizeForItem(IndexPath path) const {
    auto it = measured_.find(path);
    if (!hasSelfSizingItems() || it == measured_.end()) return std::nullopt;
    return it->second;
}

// Both sides must be positive: an estimate of 100 by 0 leaves self-sizing off.
bool CollectionViewFlowLayout::hasSelfSizingItems() const {
    return estimatedItemSize_.width > 0 && estimatedItemSize_.height > 0;
}

namespace {
// A measured size as the layout keeps it: finite and not negative.
Size flowMeasuredSize(Size size) {
    // NaN and infinities become 0, as do negatives, so one bad measurement cannot spread through
    // the running sums that place all later items.
    auto clean = [](double v) { return std::isfinite(v) ? std::max(0.0, v) : 0.0; };
    return {clean(size.width), clean(size.height)};
}
}  // namespace

bool CollectionViewFlowLayout::shouldInvalidateLayoutForPreferredLayoutAttributes(
    const CollectionViewLayoutAttributes& preferred, const CollectionViewLayoutAttributes& original) const {
    // Compares the cleaned size, the same one that gets stored. Once the item is laid out with it
    // the two are equal and no further pass is asked for; a raw NaN would differ from everything
    // forever.
    return hasSelfSizingItems() && preferred.category == CollectionViewLayoutAttributes::Category::Cell &&
           flowMeasuredSize(preferred.frame.size) != original.frame.size;
}

std::shared_ptr<CollectionViewLayoutInvalidationContext>
CollectionViewFlowLayout::invalidationContextForPreferredLayoutAttributes(
    const CollectionViewLayoutAttributes& preferred, const CollectionViewLayoutAttributes& original) {
    // Overwrites any earlier measurement, so a cell that asks for a new size later gets it.
    measured_[original.indexPath] = flowMeasuredSize(preferred.frame.size);
    // One item's size moves the items after it: the lines are laid again.
    return CollectionViewLayoutInvalidationContext::make();
}

// Carries measurements over to the items' new paths. With a null map nothing is kept; after a
// batch, items missing from the map lose theirs and count with the delegate's size or the estimate
// again.
void CollectionViewFlowLayout::collectionViewItemsDidChange(const std::map<IndexPath, IndexPath>* staying) {
    std::map<IndexPath, Size> kept;
    // Filled into a separate map because old and new paths overlap: when item 0 is deleted, 1
    // becomes 0 and 2 becomes 1, and renaming in place could overwrite sizes not yet moved.
    if (staying)
        for (const auto& [path, size] : measured_)
            if (auto it = staying->find(path); it != staying->end()) kept[it->second] = size;
    measured_ = std::move(kept);
}

EdgeInsets CollectionViewFlowLayout::insetForSection(long section) const {
    if (auto d = delegateOf(collectionView()))
        if (auto v = d->insetForSectionAtIndex(*collectionView(), section)) return *v;
    return sectionInset_;
}

double CollectionViewFlowLayout::lineSpacingForSection(long section) const {
    if (auto d = delegateOf(collectionView()))
        if (auto v = d->minimumLineSpacingForSectionAtIndex(*collectionView(), section)) return *v;
    return lineSpacing_;
}

double CollectionViewFlowLayout::interitemSpacingForSection(long section) const {
    if (auto d = delegateOf(collectionView()))
        if (auto v = d->minimumInteritemSpacingForSectionAtIndex(*collectionView(), section)) return *v;
    return interitemSpacing_;
}

Size CollectionViewFlowLayout::headerSizeForSection(long section) const {
    if (auto d = delegateOf(collectionView()))
        if (auto v = d->referenceSizeForHeaderInSection(*collectionView(), section)) return *v;
    return headerSize_;
}

Size CollectionViewFlowLayout::footerSizeForSection(long section) const {
    if (auto d = delegateOf(collectionView()))
        if (auto v = d->referenceSizeForFooterInSection(*collectionView(), section)) return *v;
    return footerSize_;
}

// Rebuilds everything from the start, as each section begins where the one before ended. Without a
// collection view the layout is left empty with a zero content size.
void CollectionViewFlowLayout::prepareLayout() {
    sections_.clear();
    contentSize_ = {};
    CollectionView* view = collectionView();
    if (!view) return;
    const bool v = vertical();
    const Size bounds = view->bounds().size;
    const EdgeInsets content = view->contentInset();
    // The extent across the scroll direction that lines fill.
    const double across =
        v ? bounds.width - content.left - content.right : bounds.height - content.top - content.bottom;
    // (along, across) to a rect in content coordinates.
    auto rect = [v](double along, double acrossPos, double alongLength, double acrossLength) {
        // The rest of the method thinks only in along and across; this is where they become x and
        // y, swapped for vertical scrolling.
        return v ? Rect::make(acrossPos, along, acrossLength, alongLength)
                 : Rect::make(along, acrossPos, alongLength, acrossLength);
    };
    double along = 0;
    for (long s = 0; s < view->numberOfSections(); ++s) {
        Section section;
        section.start = along;
        const EdgeInsets inset = insetForSection(s);
        const double startInset = v ? inset.top : inset.left, endInset = v ? inset.bottom : inset.right;
        const double leadInset = v ? inset.left : inset.top, trailInset = v ? inset.right : inset.bottom;
        const Size header = headerSizeForSection(s), footer = footerSizeForSection(s);
        const double headerLength = v ? header.height : header.width;
        const double footerLength = v ? footer.height : footer.width;
        // A header without length along the scroll direction gets no attributes, so none is asked
        // for.
        if (headerLength > 0) {
            CollectionViewLayoutAttributes a;
            a.category = CollectionViewLayoutAttributes::Category::SupplementaryView;
            a.representedElementKind = CollectionElementKindSectionHeader;
            a.indexPath = {s, 0};
            a.frame = rect(along, 0, headerLength, std::max(0.0, across));
            if (pinHeaders_) a.zIndex = PinnedHeaderZIndex;
            section.header = a;
            along += headerLength;
        }
        along += startInset;
        const double lineSpace = lineSpacingForSection(s), itemSpace = interitemSpacingForSection(s);
        // Insets wider than the view leave a room of 0 rather than a negative one; lines still
        // take at least one item each.
        const double room = std::max(0.0, across - leadInset - trailInset);
        const long count = view->numberOfItemsInSection(s);
        std::vector<Size> sizes(std::size_t(std::max(0L, count)));
        // Sizes are fetched once up front, so filling a line and placing its items work with the
        // same numbers.
        for (long i = 0; i < count; ++i) sizes[std::size_t(i)] = sizeForItem({s, i});
        std::size_t i = 0;
        while (i < sizes.size()) {
            // Fill a line.
            Line line;
            line.first = i;
            double used = 0, depth = 0;
            while (i < sizes.size()) {
                const double w = v ? sizes[i].width : sizes[i].height;
                const double next = used + (line.count > 0 ? itemSpace : 0) + w;
                // The first item is taken even if it is wider than the room, which keeps the outer
                // loop moving. The small tolerance stops rounding in the sums from pushing out an
                // item that fits exactly.
                if (line.count > 0 && next > room + 1e-9) break;
                used = next;
                depth = std::max(depth, v ? sizes[i].height : sizes[i].width);
                ++line.count;
                ++i;
            }
            const bool last = i >= sizes.size();
            // With room 320, spacing 5 and items 100 wide, three items use 310 and a fourth would
            // need 415. The spare 10 is split over two gaps, giving 10 each and positions 0, 110
            // and 220 before the lead inset, so the last item ends at 320. The section's last line
            // keeps the plain spacing of 5.
            const double gap =
                !last && line.count > 1 ? itemSpace + std::max(0.0, room - used) / double(line.count - 1) : itemSpace;
            // Spacing goes before every line but the first, so none trails after the last one.
            if (!section.lines.empty()) along += lineSpace;
            line.start = along;
            line.end = along + depth;
            double pos = leadInset;
            for (std::size_t k = line.first; k < line.first + line.count; ++k) {
                const double w = v ? sizes[k].width : sizes[k].height;
                const double d = v ? sizes[k].height : sizes[k].width;
                CollectionViewLayoutAttributes a;
                a.indexPath = {s, long(k)};
                a.frame = rect(along + (depth - d) / 2, pos, d, w);
                // Items are appended in index order, which lets the queries use the item number,
                // and a line's first and count, as positions in this vector.
                section.items.push_back(a);
                pos += w + gap;
            }
            along += depth;
            section.lines.push_back(line);
        }
        along += endInset;
        // Taken before the footer is added, so a pinned header stops short of the footer instead
        // of covering it.
        section.itemsEnd = along;
        if (footerLength > 0) {
            CollectionViewLayoutAttributes a;
            a.category = CollectionViewLayoutAttributes::Category::SupplementaryView;
            a.representedElementKind = CollectionElementKindSectionFooter;
            a.indexPath = {s, 0};
            a.frame = rect(along, 0, footerLength, std::max(0.0, across));
            section.footer = a;
            along += footerLength;
        }
        section.end = along;
        sections_.push_back(std::move(section));
    }
    contentSize_ = v ? Size{std::max(0.0, across), along} : Size{along, std::max(0.0, across)};
}

CollectionViewLayoutAttributes CollectionViewFlowLayout::pinned(const CollectionViewLayoutAttributes& header,
                                                                const Section& section) const {
    CollectionViewLayoutAttributes a = header;
    CollectionView* view = collectionView();
    // A section without items has nothing to scroll under its header, which then stays at its
    // laid-out place.
    if (!pinHeaders_ || !view || section.items.empty()) return a;
    const bool v = vertical();
    const double edge = v ? view->bounds().minY() : view->bounds().minX();
    const double origin = v ? header.frame.minY() : header.frame.minX();
    const double length = v ? header.frame.height() : header.frame.width();
    // Follows the visible edge, but never goes before its own origin or past the end of the items.
    // With origin 100, length 40 and itemsEnd 500, an edge at 50 gives 100, an edge at 300 gives
    // 300, and an edge at 480 gives 460, so the header is sliding out of view.
    const double place = std::max(origin, std::min(edge, section.itemsEnd - length));
    if (v)
        a.frame.origin.y = place;
    else
        a.frame.origin.x = place;
    return a;
}

std::vector<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElementsInRect(
    const Rect& rect) const {
    std::vector<CollectionViewLayoutAttributes> out;
    const bool v = vertical();
    const double lo = v ? rect.minY() : rect.minX(), hi = v ? rect.maxY() : rect.maxX();
    for (const auto& section : sections_) {
        // Sections that merely touch the rect pass this coarse test; the frame checks below decide
        // for each element.
        if (section.end < lo || section.start > hi) continue;
        if (section.header) {
            // The header is tested at its pinned place: its laid-out frame may have scrolled out
            // long before.
            auto h = pinned(*section.header, section);
            if (h.frame.intersects(rect)) out.push_back(h);
        }
        // Lines are in order along the scroll direction: find the first that reaches the rect.
        auto it = std::lower_bound(section.lines.begin(), section.lines.end(), lo,
                                   [](const Line& line, double value) { return line.end < value; });
        // Each item is still checked by itself, since a short item centred in a deep line can miss
        // the rect that its line reaches.
        for (; it != section.lines.end() && it->start <= hi; ++it)
            for (std::size_t k = it->first; k < it->first + it->count; ++k)
                if (section.items[k].frame.intersects(rect)) out.push_back(section.items[k]);
        if (section.footer && section.footer->frame.intersects(rect)) out.push_back(*section.footer);
    }
    return out;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    IndexPath path) const {
    // The negative check must come before the cast, which would turn -1 into a huge unsigned
    // number.
    if (path.section < 0 || std::size_t(path.section) >= sections_.size()) return std::nullopt;
    const auto& items = sections_[std::size_t(path.section)].items;
    if (path.item < 0 || std::size_t(path.item) >= items.size()) return std::nullopt;
    return items[std::size_t(path.item)];
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind(
    const std::string& kind, IndexPath path) const {
    if (path.section < 0 || std::size_t(path.section) >= sections_.size()) return std::nullopt;
    const Section& section = sections_[std::size_t(path.section)];
    // Pinned here as well, so asking for one header and asking for a rect give the same frame for
    // the same bounds. The item part of the path is not looked at.
    if (kind == CollectionElementKindSectionHeader && section.header) return pinned(*section.header, section);
    if (kind == CollectionElementKindSectionFooter && section.footer) return section.footer;
    return std::nullopt;
}

}  // namespace pf
