/*
 * Lays out section 0 as equal-height rows in content coordinates, plus one header whose top
 * follows the collection view's bounds. A full prepare caches the row frames and places the
 * header; the queries then answer from that cache. On a bounds change the layout hands out an
 * invalidation context, and when that context comes back naming just the header, the header moves
 * while the cached rows stay. The two public counters let a test tell these paths apart.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/containers/CollectionViewLayout.h"
#include "platform/ui/containers/CollectionViewLayoutInvalidationContext.h"

namespace qvtest {

// One column of rows under a header that stays at the top of the visible rect, as an
// application's layout subclass would write it: every scroll invalidates it, and its context
// names the header alone, so that the rows are computed once. With `headerOnly` false it asks
// for everything to be prepared again, as layouts without contexts must.
class StickyHeaderLayout : public pf::CollectionViewLayout {
public:
    explicit StickyHeaderLayout(bool headerOnly, double rowHeight = 44, double headerHeight = 30)
        : headerOnly_(headerOnly), rowHeight_(rowHeight), headerHeight_(headerHeight) {}

    int prepares = 0;
    // Grows on full prepares too, since prepareLayout ends by placing the header; header-only
    // updates are the difference from prepares.
    int headerUpdates = 0;

    void prepareLayout() override {
        ++prepares;
        rows_.clear();
        auto* view = collectionView();
        // Without a view or data source the count is 0, which leaves the header as the one
        // element.
        const long count = view && view->dataSource() ? view->dataSource()->numberOfItemsInSection(*view, 0) : 0;
        const double width = view ? view->bounds().width() : 0;
        rows_.reserve(std::size_t(count));
        for (long i = 0; i < count; ++i) {
            pf::CollectionViewLayoutAttributes a;
            a.indexPath = pf::IndexPath::make(i, 0);
            a.frame = pf::Rect::make(0, headerHeight_ + double(i) * rowHeight_, width, rowHeight_);
            rows_.push_back(a);
        }
        placeHeader();
    }
    pf::Size collectionViewContentSize() const override {
        auto* view = collectionView();
        return {view ? view->bounds().width() : 0, headerHeight_ + double(rows_.size()) * rowHeight_};
    }
    std::vector<pf::CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
        const pf::Rect& rect) const override {
        // The header goes out whatever the rect, because its place depends on the bounds and not
        // on the rows.
        std::vector<pf::CollectionViewLayoutAttributes> out{header_};
        if (rows_.empty()) return out;
        // Row i starts at headerHeight_ + i * rowHeight_, so dividing finds the rows without a
        // search. With heights 30 and 44, a rect from y 100 to 300 gives floor(70 / 44) = 1 to
        // floor(270 / 44) = 6. The clamps keep the indexes within rows_; a rect wholly above or
        // below the rows makes first exceed last, and the loop adds nothing.
        const long first = std::max(0L, long(std::floor((rect.minY() - headerHeight_) / rowHeight_)));
        const long last =
            std::min(long(rows_.size()) - 1, long(std::floor((rect.maxY() - headerHeight_) / rowHeight_)));
        for (long i = first; i <= last; ++i) out.push_back(rows_[std::size_t(i)]);
        return out;
    }
    std::optional<pf::CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        pf::IndexPath path) const override {
        if (path.section != 0 || path.item < 0 || path.item >= long(rows_.size())) return std::nullopt;
        return rows_[std::size_t(path.item)];
    }
    std::optional<pf::CollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, pf::IndexPath path) const override {
        if (kind != pf::CollectionElementKindSectionHeader || path != pf::IndexPath::make(0, 0)) return std::nullopt;
        return header_;
    }
    // The header's frame depends on the bounds origin, so without this it would scroll away with
    // the rows.
    bool shouldInvalidateLayoutForBoundsChange(const pf::Rect&) const override { return true; }
    std::shared_ptr<pf::CollectionViewLayoutInvalidationContext> invalidationContextForBoundsChange(
        const pf::Rect&) const override {
        auto context = pf::CollectionViewLayoutInvalidationContext::make();
        if (headerOnly_)
            context->invalidateSupplementaryElementsOfKind(pf::CollectionElementKindSectionHeader,
                                                           {pf::IndexPath::make(0, 0)});
        return context;
    }
    void invalidateLayoutWithContext(const pf::CollectionViewLayoutInvalidationContext& context) override {
        // A full invalidation skips this step, as prepareLayout places the header itself.
        if (!context.invalidateEverything() &&
            context.invalidatedSupplementaryIndexPaths().count(pf::CollectionElementKindSectionHeader))
            placeHeader();
        CollectionViewLayout::invalidateLayoutWithContext(context);
    }

private:
    void placeHeader() {
        ++headerUpdates;
        auto* view = collectionView();
        header_.category = pf::CollectionViewLayoutAttributes::Category::SupplementaryView;
        header_.representedElementKind = pf::CollectionElementKindSectionHeader;
        header_.indexPath = pf::IndexPath::make(0, 0);
        header_.zIndex = 1024;
        // Scrolled to 120, the header sits at 120; pulled down to -50, it stays at 0, directly
        // above the first row.
        const double top = view ? std::max(0.0, view->bounds().minY()) : 0;
        header_.frame = pf::Rect::make(0, top, view ? view->bounds().width() : 0, headerHeight_);
    }

    bool headerOnly_;
    double rowHeight_, headerHeight_;
    std::vector<pf::CollectionViewLayoutAttributes> rows_;
    pf::CollectionViewLayoutAttributes header_;
};

}  // namespace qvtest
