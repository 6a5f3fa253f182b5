/*
 * Stacks section headers and rows vertically on top of the collection view, using a private layout
 * for frames and a private adapter that turns the collection view's data source and delegate calls
 * into table ones. Heights flow from heightForRow into the layout; when a cell with automatic
 * height is placed, its measured height goes into measured_. layoutSubviews then invalidates the
 * layout and runs again, up to four passes, until no height changes. Layout and adapter point back
 * at the table without owning it, so the table's destructor detaches both.
 */
#include "platform/ui/containers/TableView.h"

#include <algorithm>

#include "platform/ui/containers/TableViewHeaderFooterView.h"
#include "platform/ui/widgets/Label.h"

namespace pf {

// Rows of full width in order; each row's height from the table.
class TableView::Layout final : public CollectionViewLayout {
public:
    explicit Layout(TableView* table) : table_(table) {}
    void detach() { table_ = nullptr; }

    // Uses height_ as a running offset through each section's header and then its rows. A header
    // of 28 and two rows of 44 land at y 0, 28 and 72, and height_ ends at 116, the content
    // height.
    void prepareLayout() override {
        rows_.clear();
        headers_.clear();
        height_ = 0;
        if (!table_) return;
        const double width = table_->bounds().width();
        for (long s = 0; s < table_->numberOfSections(); ++s) {
            CollectionViewLayoutAttributes header;
            header.category = CollectionViewLayoutAttributes::Category::SupplementaryView;
            header.representedElementKind = CollectionElementKindSectionHeader;
            header.indexPath = {s, 0};
            const double h = std::max(0.0, table_->heightForHeaderInSection(s));
            header.frame = Rect::make(0, height_, width, h);
            // A header without height still gets an entry, so that the section number stays a
            // valid index into headers_; the flag keeps it out of the queries below.
            header.hidden = h <= 0;
            height_ += h;
            headers_.push_back(header);
            std::vector<CollectionViewLayoutAttributes> rows;
            for (long r = 0; r < table_->numberOfItemsInSection(s); ++r) {
                CollectionViewLayoutAttributes a;
                a.indexPath = {s, r};
                // Negative heights count as 0. Otherwise a row could end above the one before it,
                // and the binary search over bottom edges needs them in ascending order.
                const double h = std::max(0.0, table_->heightForRow({s, r}));
                a.frame = Rect::make(0, height_, width, h);
                height_ += h;
                rows.push_back(a);
            }
            rows_.push_back(std::move(rows));
        }
    }
    Size collectionViewContentSize() const override { return {table_ ? table_->bounds().width() : 0, height_}; }
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) const override {
        std::vector<CollectionViewLayoutAttributes> out;
        for (const auto& header : headers_)
            if (!header.hidden && header.frame.minY() < rect.maxY() && header.frame.maxY() > rect.minY())
                out.push_back(header);
        for (const auto& rows : rows_) {
            // Finds the first row whose bottom lies below the top of rect. With rows at 28 to 72
            // and 72 to 116 and a rect starting at 72, the first row is passed over because it
            // only touches the edge.
            auto it = std::lower_bound(rows.begin(), rows.end(), rect.minY(),
                                       [](const auto& a, double y) { return a.frame.maxY() <= y; });
            // Rows are in order, so the walk ends at the first one starting at or past the bottom
            // of rect. Only vertical extents are compared, as rows span the full width.
            for (; it != rows.end() && it->frame.minY() < rect.maxY(); ++it)
                if (it->frame.height() > 0) out.push_back(*it);
        }
        return out;
    }
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(IndexPath path) const override {
        // The sign is tested before the cast, since a negative section would wrap to a huge
        // unsigned value. Answers come from the last prepareLayout.
        if (path.section < 0 || std::size_t(path.section) >= rows_.size()) return std::nullopt;
        const auto& rows = rows_[std::size_t(path.section)];
        if (path.item < 0 || std::size_t(path.item) >= rows.size()) return std::nullopt;
        return rows[std::size_t(path.item)];
    }
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, IndexPath path) const override {
        if (kind != CollectionElementKindSectionHeader || path.section < 0 ||
            std::size_t(path.section) >= headers_.size() || headers_[std::size_t(path.section)].hidden)
            return std::nullopt;
        return headers_[std::size_t(path.section)];
    }

private:
    // Not owned; null after detach, when prepareLayout yields an empty layout.
    TableView* table_;
    std::vector<CollectionViewLayoutAttributes> headers_;
    // Indexed by section, then item; a section without rows keeps an empty vector so that later
    // sections stay in step.
    std::vector<std::vector<CollectionViewLayoutAttributes>> rows_;
    double height_ = 0;
};

// Speaks the collection view's protocols for the table's data source and delegate.
class TableView::Adapter final : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    explicit Adapter(TableView* table) : table_(table) {}
    void detach() { table_ = nullptr; }

    // The table holds its data source weakly, so it is locked anew for each call; once it is gone
    // the table counts as having no sections.
    long numberOfSections(CollectionView&) override {
        auto source = table_ ? table_->dataSource() : nullptr;
        return source ? source->numberOfSections(*table_) : 0;
    }
    long numberOfItemsInSection(CollectionView&, long section) override {
        auto source = table_ ? table_->dataSource() : nullptr;
        return source ? source->numberOfRowsInSection(*table_, section) : 0;
    }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView&, IndexPath path) override {
        auto source = table_ ? table_->dataSource() : nullptr;
        return source ? source->cellForRowAtIndexPath(*table_, path) : nullptr;
    }
    // The delegate's view wins over the data source's title. A titled header is built afresh on
    // each call rather than dequeued for reuse.
    std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(CollectionView&, const std::string& kind,
                                                                              IndexPath path) override {
        if (!table_ || kind != CollectionElementKindSectionHeader) return nullptr;
        if (auto d = delegate())
            if (auto view = d->viewForHeaderInSection(*table_, path.section)) return view;
        auto source = table_->dataSource();
        auto title = source ? source->titleForHeaderInSection(*table_, path.section) : std::nullopt;
        if (!title) return nullptr;
        auto header = std::make_shared<TableViewHeaderFooterView>();
        header->textLabel()->setText(*title);
        return header;
    }
    bool shouldHighlightItemAtIndexPath(CollectionView&, IndexPath path) override {
        auto d = delegate();
        return !d || d->shouldHighlightRowAtIndexPath(*table_, path);
    }
    // Both no answer and a different row refuse the selection: asked about {0, 2}, an answer of
    // {0, 3} selects neither.
    bool shouldSelectItemAtIndexPath(CollectionView&, IndexPath path) override {
        auto d = delegate();
        return !d || d->willSelectRowAtIndexPath(*table_, path) == path;
    }
    void didSelectItemAtIndexPath(CollectionView&, IndexPath path) override {
        if (auto d = delegate()) d->didSelectRowAtIndexPath(*table_, path);
    }
    void didDeselectItemAtIndexPath(CollectionView&, IndexPath path) override {
        if (auto d = delegate()) d->didDeselectRowAtIndexPath(*table_, path);
    }
    void willDisplayCell(CollectionView&, CollectionViewCell& cell, IndexPath path) override {
        // The table delegate's callback takes a TableViewCell, so cells of another class are
        // passed over without a call.
        auto* row = dynamic_cast<TableViewCell*>(&cell);
        if (auto d = delegate(); d && row) d->willDisplayCell(*table_, *row, path);
    }
    void didEndDisplayingCell(CollectionView&, CollectionViewCell& cell, IndexPath path) override {
        auto* row = dynamic_cast<TableViewCell*>(&cell);
        if (auto d = delegate(); d && row) d->didEndDisplayingCell(*table_, *row, path);
    }

private:
    // Null also when the table is detached, so callers that got a delegate may dereference table_
    // without testing it.
    std::shared_ptr<TableViewDelegate> delegate() const { return table_ ? table_->delegate() : nullptr; }
    TableView* table_;
};

std::shared_ptr<TableView> TableView::make(const Rect& frame) {
    return std::make_shared<TableView>(frame);
}

// The layout receives this before the table is fully constructed and merely stores it. The
// qualified calls reach the collection view's setters, which the table's own setters of the same
// name hide.
TableView::TableView(const Rect& frame)
    : CollectionView(frame, std::make_shared<Layout>(this)), adapter_(std::make_shared<Adapter>(this)) {
    CollectionView::setDataSource(adapter_);
    CollectionView::setDelegate(adapter_);
    setBackgroundColor(Color::white());
}

// The base destructor runs after the table's own members are gone, and either helper may be held
// elsewhere as a shared pointer. Clearing their pointers first keeps late calls from reaching a
// half-destroyed table.
TableView::~TableView() {
    adapter_->detach();
    if (auto* layout = dynamic_cast<Layout*>(collectionViewLayout().get())) layout->detach();
}

void TableView::setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource) {
    tableDataSource_ = dataSource;
    reloadData();
}

// The delegate is handed straight to the scroll view for scroll callbacks, while row callbacks
// still pass through the adapter. Heights may come from the delegate, hence the invalidation.
void TableView::setDelegate(const std::shared_ptr<TableViewDelegate>& delegate) {
    tableDelegate_ = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate));
    collectionViewLayout()->invalidateLayout();
}

void TableView::setRowHeight(double height) {
    rowHeight_ = height;
    collectionViewLayout()->invalidateLayout();
}

// Matters only for automatic rows that are not yet measured and for which the delegate offers no
// estimate.
void TableView::setEstimatedRowHeight(double height) {
    estimatedRowHeight_ = height;
    collectionViewLayout()->invalidateLayout();
}

void TableView::setSeparatorStyle(TableViewSeparatorStyle style) {
    separatorStyle_ = style;
    // Only cells on the screen are updated here; the others take the style in didPlaceCell when
    // they are placed.
    for (auto& cell : visibleCells())
        if (auto* row = dynamic_cast<TableViewCell*>(cell.get()))
            row->setSeparatorVisible(style == TableViewSeparatorStyle::SingleLine);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier, IndexPath path) {
    // The cast gives null for a cell of another class, which becomes an exception, so callers
    // never receive a null cell.
    auto cell = std::dynamic_pointer_cast<TableViewCell>(CollectionView::dequeueReusableCell(reuseIdentifier, path));
    if (!cell) throw std::invalid_argument("TableView: \"" + reuseIdentifier + "\" is no table view cell class");
    return cell;
}

// The delegate's answer overrides rowHeight_ in both directions: 60 makes a row fixed even if
// rowHeight_ is automatic, and TableViewAutomaticDimension makes it automatic even if rowHeight_
// is 50. The const_cast is there because delegate methods take a non-const table.
bool TableView::automatic(IndexPath path) const {
    if (auto d = delegate())
        if (auto h = d->heightForRowAtIndexPath(const_cast<TableView&>(*this), path))
            return *h == TableViewAutomaticDimension;
    return rowHeight_ == TableViewAutomaticDimension;
}

// Tries a fixed height from the delegate, then a fixed rowHeight_, then the measured height, then
// the delegate's estimate, then estimatedRowHeight_. With all defaults a row counts as 44 until it
// is placed; if it then measures 61, the next layout uses 61.
double TableView::heightForRow(IndexPath path) const {
    auto d = delegate();
    auto& self = const_cast<TableView&>(*this);
    if (d)
        if (auto h = d->heightForRowAtIndexPath(self, path); h && *h != TableViewAutomaticDimension) return *h;
    // A delegate that answers automatic must not fall back to rowHeight_, so it is asked again
    // whether it answered at all. Such rows cost two delegate calls per lookup, and the two
    // answers need to agree.
    if (rowHeight_ != TableViewAutomaticDimension && !(d && d->heightForRowAtIndexPath(self, path))) return rowHeight_;
    if (auto it = measured_.find(path); it != measured_.end()) return it->second;
    if (d)
        if (auto e = d->estimatedHeightForRowAtIndexPath(self, path)) return *e;
    return estimatedRowHeight_;
}

// A height from the delegate wins even when it is 0, which hides the header of a titled section. A
// view from the delegate without a height or title yields 0, so the layout leaves that header out.
double TableView::heightForHeaderInSection(long section) const {
    auto& self = const_cast<TableView&>(*this);
    if (auto d = delegate())
        if (auto h = d->heightForHeaderInSection(self, section)) return std::max(0.0, *h);
    auto source = dataSource();
    return source && source->titleForHeaderInSection(self, section) ? SectionHeaderHeight : 0;
}

std::shared_ptr<CollectionReusableView> TableView::headerViewForSection(long section) const {
    return supplementaryViewForElementKind(CollectionElementKindSectionHeader, {section, 0});
}

Rect TableView::rectForHeaderInSection(long section) const {
    if (section < 0 || section >= numberOfSections()) return Rect::null();
    // The layout answers from its stored frames, so it must be prepared before it is asked. A
    // hidden header gives a null rect, like a section out of range.
    collectionViewLayout()->prepareIfNeeded();
    auto a = collectionViewLayout()->layoutAttributesForSupplementaryViewOfKind(CollectionElementKindSectionHeader,
                                                                                {section, 0});
    return a ? a->frame : Rect::null();
}

void TableView::didPlaceCell(CollectionViewCell& cell, IndexPath path) {
    // Comes before the early return for fixed heights, so that those rows take the separator style
    // too.
    if (auto* row = dynamic_cast<TableViewCell*>(&cell))
        row->setSeparatorVisible(separatorStyle_ == TableViewSeparatorStyle::SingleLine);
    if (!automatic(path)) return;
    const double height = cell.sizeThatFits({bounds().width(), 1e6}).height;
    auto it = measured_.find(path);
    // An unchanged height must not set the flag, or layoutSubviews would use up its passes without
    // anything moving.
    if (it != measured_.end() && it->second == height) return;
    measured_[path] = height;
    heightsChanged_ = true;
}

void TableView::itemsDidChange(const std::map<IndexPath, IndexPath>* staying) {
    // Rows that stay keep their measured heights at their new places, so that the rows on the
    // screen do not jump; new and reloaded rows are measured when they show.
    std::map<IndexPath, double> kept;
    // The map leads from old to new paths; null means nothing is kept. After an insertion at {0,
    // 0}, a height stored for {0, 3} moves to {0, 4}. Filling a second map keeps a moved entry
    // from overwriting one not yet read.
    if (staying)
        for (const auto& [path, height] : measured_)
            if (auto it = staying->find(path); it != staying->end()) kept[it->second] = height;
    measured_ = std::move(kept);
}

void TableView::layoutSubviews() {
    // Measured heights move the rows below; a few passes settle what shows.
    for (int pass = 0; pass < 4; ++pass) {
        // Cleared before each pass because didPlaceCell sets it while the cells are being placed.
        heightsChanged_ = false;
        CollectionView::layoutSubviews();
        if (!heightsChanged_) break;
        collectionViewLayout()->invalidateLayout();
    }
}

// Only None is told apart; all other animations run the change in the same way. The callers'
// lambdas capture their arguments by reference, so the change must not be kept beyond this call.
void TableView::withAnimation(TableViewRowAnimation animation, const std::function<void()>& change) {
    if (animation == TableViewRowAnimation::None)
        View::performWithoutAnimation(change);
    else
        change();
}

void TableView::insertRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
    withAnimation(animation, [&] { insertItems(paths); });
}
void TableView::deleteRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
    withAnimation(animation, [&] { deleteItems(paths); });
}
void TableView::reloadRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
    withAnimation(animation, [&] { reloadItems(paths); });
}
void TableView::insertSections(const IndexSet& sections, TableViewRowAnimation animation) {
    // The qualification is needed: the table's two-argument insertSections hides the inherited
    // one. The same holds for deleteSections and reloadSections.
    withAnimation(animation, [&] { CollectionView::insertSections(sections); });
}
void TableView::deleteSections(const IndexSet& sections, TableViewRowAnimation animation) {
    withAnimation(animation, [&] { CollectionView::deleteSections(sections); });
}
void TableView::reloadSections(const IndexSet& sections, TableViewRowAnimation animation) {
    withAnimation(animation, [&] { CollectionView::reloadSections(sections); });
}

namespace {
unsigned collectionPosition(TableViewScrollPosition position) {
    switch (position) {
        case TableViewScrollPosition::Top:
            return CollectionViewScrollPositionTop;
        case TableViewScrollPosition::Middle:
            return CollectionViewScrollPositionCenteredVertically;
        case TableViewScrollPosition::Bottom:
            return CollectionViewScrollPositionBottom;
        case TableViewScrollPosition::None:
            break;
    }
    return CollectionViewScrollPositionNone;
}
}  // namespace

// Selection itself does not scroll; scrollToRow does it afterwards, since it corrects for newly
// measured heights. Here None means no scrolling at all, unlike in scrollToRow.
void TableView::selectRow(std::optional<IndexPath> path, bool animated, TableViewScrollPosition position) {
    selectItem(path, animated, CollectionViewScrollPositionNone);
    if (path && position != TableViewScrollPosition::None) scrollToRow(*path, position, animated);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    auto selected = indexPathsForSelectedItems();
    if (selected.empty()) return std::nullopt;
    return selected.front();
}

void TableView::scrollToRow(IndexPath path, TableViewScrollPosition position, bool animated) {
    // Pending layout is done first so that the frames compared below are current.
    layoutIfNeeded();
    if (position == TableViewScrollPosition::None) {
        const Rect row = rectForRowAtIndexPath(path);
        const Rect visible = bounds();
        // With 100 to 500 visible, a row at 480 to 524 is aligned to the bottom and one at 80 to
        // 124 to the top. A row within the range, or without a frame, causes no scrolling.
        if (row.isNull() || (row.minY() >= visible.minY() && row.maxY() <= visible.maxY())) return;
        position = row.minY() < visible.minY() ? TableViewScrollPosition::Top : TableViewScrollPosition::Bottom;
    }
    scrollToItem(path, collectionPosition(position), animated);
    // The rows that came into view were measured; place the row again with their heights.
    layoutIfNeeded();
    // Only an immediate scroll is corrected; an animated one keeps the target of the first call.
    if (!animated) scrollToItem(path, collectionPosition(position), false);
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(IndexPath path) const {
    return std::dynamic_pointer_cast<TableViewCell>(cellForItemAtIndexPath(path));
}

Rect TableView::rectForRowAtIndexPath(IndexPath path) const {
    auto a = layoutAttributesForItemAtIndexPath(path);
    return a ? a->frame : Rect::null();
}

}  // namespace pf
