/*
 * Shows the elements of a data source where a layout puts them, keeping views for those that meet
 * the bounds. A layout pass makes sure the counts are read, prepares the layout, recycles views
 * whose elements have left, makes or reuses views for arrivals and places them. Cells that want
 * another size change the layout and cause a further pass. Batch updates map old index paths to
 * new ones, so that surviving views and the selection move instead of starting over. The visible
 * views are keyed by element kind and index path, with an empty kind for cells.
 */
#include "platform/ui/containers/CollectionView.h"

#include <algorithm>
#include <stdexcept>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/LogSink.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "platform/ui/containers/CollectionViewLayoutInvalidationContext.h"

namespace pf {

// The changes of one batch, as the caller named them.
struct CollectionView::Batch {
    // Deleted and reloaded places are given as they were before the batch, inserted ones as they
    // are after it; a move pairs an old place with a new one.
    IndexSet insertedSections, deletedSections, reloadedSections;
    std::vector<std::pair<long, long>> movedSections;
    std::vector<IndexPath> insertedItems, deletedItems, reloadedItems;
    std::vector<std::pair<IndexPath, IndexPath>> movedItems;
    // Nested calls add theirs to the same list, so they run when the outermost batch has finished.
    std::vector<std::function<void(bool)>> completions;
};

namespace {

// The callers run inside the try block of applyBatch, which reloads the view before the exception
// goes on.
[[noreturn]] void inconsistent(const std::string& what) {
    throw std::invalid_argument("CollectionView: invalid batch update: " + what);
}

// Where each old element of a list goes when `removed` old indexes leave and `added` new indexes
// arrive (the others keep their order): -1 for those that leave. Throws when the new length is
// not `expected` or an index lies outside its list.
std::vector<long> mapIndexes(long oldCount, const std::set<long>& removed, const std::set<long>& added, long expected,
                             const std::string& what) {
    for (long r : removed)
        if (r < 0 || r >= oldCount) inconsistent(what + ": old index " + std::to_string(r) + " out of range");
    // The sets hold an index once, so an element that is both deleted and moved away is subtracted
    // a single time.
    const long newCount = oldCount - long(removed.size()) + long(added.size());
    if (newCount != expected)
        inconsistent(what + ": the data source reports " + std::to_string(expected) + " where the updates give " +
                     std::to_string(newCount));
    for (long a : added)
        if (a < 0 || a >= newCount) inconsistent(what + ": new index " + std::to_string(a) + " out of range");
    std::vector<long> map(std::size_t(std::max(0L, oldCount)), -1);
    // Survivors fill the new indexes that no arrival has claimed. Five old elements with 1 removed
    // and 0 added map to 1, -1, 2, 3, 4.
    long next = 0;
    for (long i = 0; i < oldCount; ++i) {
        if (removed.count(i)) continue;
        while (added.count(next)) ++next;
        map[std::size_t(i)] = next++;
    }
    return map;
}

}  // namespace

std::shared_ptr<CollectionView> CollectionView::make(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout) {
    return std::make_shared<CollectionView>(frame, std::move(layout));
}

CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout) : ScrollView(frame) {
    // Other methods use layout_ without a null test; the setter throws on null, so a view without
    // a layout is never constructed.
    setCollectionViewLayout(std::move(layout));
    setClipsToBounds(true);
}

CollectionView::~CollectionView() {
    // The layout is shared and can outlive the view, which would leave its raw back pointer
    // dangling.
    if (layout_) layout_->collectionView_ = nullptr;
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout) {
    if (!layout) throw std::invalid_argument("CollectionView: a collection view needs a layout");
    // A layout has one back pointer and so serves one view at a time. Setting the layout that is
    // already in use is allowed.
    if (layout->collectionView_ && layout->collectionView_ != this)
        throw std::invalid_argument("CollectionView: the layout belongs to another collection view");
    // Clearing comes before linking: when the same layout is set again, the pointer is cleared and
    // then restored, where the other order would leave it null.
    if (layout_) layout_->collectionView_ = nullptr;
    layout_ = std::move(layout);
    layout_->collectionView_ = this;
    layout_->invalidateLayout();
}

void CollectionView::setDataSource(const std::shared_ptr<CollectionViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    // Views, selection and counts came from the old source, so all of them are dropped.
    reloadData();
}

void CollectionView::setDelegate(const std::shared_ptr<CollectionViewDelegate>& delegate) {
    delegate_ = delegate;
    // The base class keeps its own reference for the scroll callbacks, so the two must change
    // together.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate));
    layout_->invalidateLayout();
}

// Registration and reuse -------------------------------------------------------------------------

void CollectionView::registerCellClass(const Class& cls, const std::string& reuseIdentifier) {
    // Tested at registration, so that an unusable class fails here and not at the first dequeue.
    if (!cls.isSubclassOf(CollectionViewCell::staticClass()) || !cls.canMake())
        throw std::invalid_argument("CollectionView: " + cls.name() + " is no cell class that can be made");
    cellClasses_[reuseIdentifier] = {&cls};
}

Status CollectionView::registerCellClass(std::string_view className, const std::string& reuseIdentifier) {
    auto cls = ClassRegistry::lookup(className, CollectionViewCell::staticClass());
    if (!cls) return cls.error();
    // The found class still passes the checks of the other overload, which throws if it cannot be
    // made; an unknown name comes back as an error instead.
    registerCellClass(**cls, reuseIdentifier);
    return {};
}

void CollectionView::registerSupplementaryViewClass(const Class& cls, const std::string& kind,
                                                    const std::string& reuseIdentifier) {
    if (!cls.isSubclassOf(CollectionReusableView::staticClass()) || !cls.canMake())
        throw std::invalid_argument("CollectionView: " + cls.name() + " is no reusable view class that can be made");
    // Kind and identifier form the key together, so one identifier may stand for different classes
    // under different kinds.
    supplementaryClasses_[{kind, reuseIdentifier}] = {&cls};
}

namespace {
// Takes the view recycled last, or makes one when the queue is empty or that view is of another
// type. Reused views are told to prepare; new ones get the identifier, by which recycle later
// finds their queue.
template <class T>
std::shared_ptr<T> takeOrMake(std::vector<std::shared_ptr<CollectionReusableView>>& queue, const Class& cls,
                              const std::string& identifier) {
    std::shared_ptr<T> view;
    if (!queue.empty()) {
        view = std::dynamic_pointer_cast<T>(queue.back());
        queue.pop_back();
        if (view) view->prepareForReuse();
    }
    if (!view) {
        view = std::dynamic_pointer_cast<T>(cls.make());
        if (!view) throw std::logic_error("CollectionView: " + cls.name() + " made no view of the kind asked for");
        view->setReuseIdentifier(identifier);
    }
    return view;
}
}  // namespace

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& reuseIdentifier, IndexPath) {
    auto it = cellClasses_.find(reuseIdentifier);
    if (it == cellClasses_.end())
        throw std::invalid_argument("CollectionView: no cell class is registered as \"" + reuseIdentifier + "\"");
    // recycle builds the same key from a cell's empty kind, the separator and the identifier; the
    // two must stay alike or recycled cells are never found again.
    return takeOrMake<CollectionViewCell>(reuseQueues_["\x01" + reuseIdentifier], *it->second.cls, reuseIdentifier);
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(
    const std::string& kind, const std::string& reuseIdentifier, IndexPath) {
    auto it = supplementaryClasses_.find({kind, reuseIdentifier});
    if (it == supplementaryClasses_.end())
        throw std::invalid_argument("CollectionView: no " + kind + " class is registered as \"" + reuseIdentifier +
                                    "\"");
    return takeOrMake<CollectionReusableView>(reuseQueues_[kind + "\x01" + reuseIdentifier], *it->second.cls,
                                              reuseIdentifier);
}

// Ends a view's use for an element and queues it. It leaves visible_ alone, so the callers must
// take the key out themselves.
void CollectionView::recycle(const ElementKey& key, const std::shared_ptr<CollectionReusableView>& view) {
    if (auto* cell = dynamic_cast<CollectionViewCell*>(view.get())) {
        if (auto d = delegate()) d->didEndDisplayingCell(*this, *cell, key.path);
    }
    view->removeFromSuperview();
    // An animation left on the layer would go on playing when the view is handed out for another
    // element.
    view->layer()->removeAllAnimations();
    // A view without an identifier has no queue to return to and is let go.
    if (!view->reuseIdentifier().empty()) reuseQueues_[key.kind + "\x01" + view->reuseIdentifier()].push_back(view);
}

// Counts -----------------------------------------------------------------------------------------

void CollectionView::readCounts() {
    counts_.clear();
    // Without a data source the list stays empty, which means no sections. Negative answers count
    // as zero.
    if (auto source = dataSource()) {
        const long sections = std::max(0L, source->numberOfSections(*this));
        for (long s = 0; s < sections; ++s) counts_.push_back(std::max(0L, source->numberOfItemsInSection(*this, s)));
    }
    countsValid_ = true;
}

void CollectionView::ensureCounts() {
    if (countsValid_) return;
    // This marks the counts valid before the notices below go out, so that a listener asking for
    // counts gets them without starting the work again.
    readCounts();
    layout_->invalidateLayout();
    // Null means that nothing is known about where old items went, whereas applyBatch passes its
    // map from old to new paths.
    layout_->collectionViewItemsDidChange(nullptr);
    itemsDidChange(nullptr);
}

long CollectionView::numberOfSections() const {
    // Counts are read on first demand, so even a const query may have to fill them in.
    const_cast<CollectionView*>(this)->ensureCounts();
    return long(counts_.size());
}

long CollectionView::numberOfItemsInSection(long section) const {
    const_cast<CollectionView*>(this)->ensureCounts();
    // A section out of range answers 0 and does not throw.
    return section >= 0 && std::size_t(section) < counts_.size() ? counts_[std::size_t(section)] : 0;
}

void CollectionView::reloadData() {
    // Walks a copy because recycle calls the delegate, which could come back into this view and
    // change visible_.
    for (auto& [key, view] : std::map(visible_)) recycle(key, view);
    visible_.clear();
    selected_.clear();
    // The data source is not asked here but at the next layout or query that needs the counts.
    countsValid_ = false;
    batch_.reset();
    layout_->invalidateLayout();
    setNeedsLayout();
}

// Batch updates ----------------------------------------------------------------------------------

CollectionView::Batch& CollectionView::currentBatch() {
    if (!batch_) batch_ = std::make_unique<Batch>();
    return *batch_;
}

// Nested calls share one batch, and only the call that brings the depth back to zero applies it.
// By the end of the outermost updates the data source must already report the new counts, since
// applyBatch reads them next and compares them with the recorded changes.
void CollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
    auto& batch = currentBatch();
    if (completion) batch.completions.push_back(std::move(completion));
    ++batchDepth_;
    try {
        if (updates) updates();
    } catch (...) {  // ends the batch, then passes the exception on
        --batchDepth_;
        batch_.reset();
        throw;
    }
    if (--batchDepth_ > 0) return;
    // Taken out first, so that changes made from callbacks during applyBatch start a batch of
    // their own.
    auto taken = std::move(batch_);
    auto completions = std::move(taken->completions);
    applyBatch(*taken, View::areAnimationsEnabled(), [completions](bool finished) {
        for (auto& c : completions) c(finished);
    });
}

// Outside performBatchUpdates each change is a batch of its own.
void CollectionView::change(const std::function<void(Batch&)>& record) {
    // Within a batch the change is only recorded; its indexes are checked when the outermost call
    // applies the batch.
    if (batchDepth_ > 0)
        record(currentBatch());
    else
        performBatchUpdates([&] { record(currentBatch()); });
}

void CollectionView::insertSections(const IndexSet& sections) {
    change([&](Batch& b) {
        for (auto s : sections) b.insertedSections.add(s);
    });
}
void CollectionView::deleteSections(const IndexSet& sections) {
    change([&](Batch& b) {
        for (auto s : sections) b.deletedSections.add(s);
    });
}
void CollectionView::reloadSections(const IndexSet& sections) {
    change([&](Batch& b) {
        for (auto s : sections) b.reloadedSections.add(s);
    });
}
void CollectionView::moveSection(long section, long newSection) {
    change([&](Batch& b) { b.movedSections.emplace_back(section, newSection); });
}
void CollectionView::insertItems(const std::vector<IndexPath>& paths) {
    change([&](Batch& b) { b.insertedItems.insert(b.insertedItems.end(), paths.begin(), paths.end()); });
}
void CollectionView::deleteItems(const std::vector<IndexPath>& paths) {
    change([&](Batch& b) { b.deletedItems.insert(b.deletedItems.end(), paths.begin(), paths.end()); });
}
void CollectionView::reloadItems(const std::vector<IndexPath>& paths) {
    change([&](Batch& b) { b.reloadedItems.insert(b.reloadedItems.end(), paths.begin(), paths.end()); });
}
void CollectionView::moveItem(IndexPath path, IndexPath newPath) {
    change([&](Batch& b) { b.movedItems.emplace_back(path, newPath); });
}

// Checks the recorded changes against the counts before and after, maps old sections and items to
// new ones, carries the selection and the views over, and then lays out. When the changes and the
// counts disagree it reloads everything and throws.
void CollectionView::applyBatch(Batch& batch, bool animated, std::function<void(bool)> completion) {
    if (!countsValid_) {
        // Nothing was shown yet: there is nothing to move.
        reloadData();
        // Put on the main queue so that the completion does not run inside the caller's own call.
        DispatchQueue::main()->async([completion] { completion(true); });
        return;
    }
    // Copied before readCounts overwrites counts_, because the changes are checked against both
    // the old and the new lengths.
    const std::vector<long> oldCounts = counts_;
    readCounts();
    const std::vector<long>& newCounts = counts_;
    const long oldSections = long(oldCounts.size()), newSections = long(newCounts.size());

    std::vector<long> sectionMap;
    std::map<IndexPath, IndexPath> itemMap;  // old → new, for items that stay
    std::set<IndexPath> reloaded;            // old paths whose cells are made anew
    try {
        // Sections.
        std::set<long> removed, added;
        for (auto s : batch.deletedSections) removed.insert(long(s));
        for (auto s : batch.insertedSections) added.insert(long(s));
        // A move counts as a removal and an arrival, so mapIndexes gives -1 for it and the loop
        // after that call fills in where it went.
        for (auto [from, to] : batch.movedSections) {
            removed.insert(from);
            added.insert(to);
        }
        // With three sections and section 0 moved to 2, mapIndexes gives -1, 0, 1 and the loop
        // below turns it into 2, 0, 1.
        sectionMap = mapIndexes(oldSections, removed, added, newSections, "sections");
        for (auto [from, to] : batch.movedSections) {
            if (from < 0 || from >= oldSections || to < 0 || to >= newSections) inconsistent("a section move");
            sectionMap[std::size_t(from)] = to;
        }
        for (auto s : batch.reloadedSections)
            if (long(s) >= oldSections) inconsistent("a reloaded section out of range");

        // Items, per new section: which old items arrive there and which new indexes are new.
        std::vector<std::set<long>> removedItems(static_cast<std::size_t>(oldSections));
        // Removals are listed by old section and arrivals by new section, since that is how their
        // paths are given.
        std::vector<std::set<long>> addedItems(static_cast<std::size_t>(newSections));
        for (const auto& p : batch.deletedItems) {
            if (p.section < 0 || p.section >= oldSections) inconsistent("a deleted item's section out of range");
            removedItems[std::size_t(p.section)].insert(p.item);
        }
        for (const auto& p : batch.insertedItems) {
            if (p.section < 0 || p.section >= newSections) inconsistent("an inserted item's section out of range");
            addedItems[std::size_t(p.section)].insert(p.item);
        }
        for (const auto& [from, to] : batch.movedItems) {
            if (from.section < 0 || from.section >= oldSections || to.section < 0 || to.section >= newSections)
                inconsistent("an item move's section out of range");
            removedItems[std::size_t(from.section)].insert(from.item);
            addedItems[std::size_t(to.section)].insert(to.item);
        }
        // Sections that arrive whole (inserted) take their count as it is; the others must match.
        std::vector<long> sourceOf(static_cast<std::size_t>(newSections), -1L);
        // Inverts sectionMap: for a new section, the old one it comes from. An inserted section
        // keeps -1.
        for (long s = 0; s < oldSections; ++s)
            if (sectionMap[std::size_t(s)] >= 0) sourceOf[std::size_t(sectionMap[std::size_t(s)])] = s;
        for (long t = 0; t < newSections; ++t) {
            const long s = sourceOf[std::size_t(t)];
            if (s < 0) continue;
            const bool whole = batch.reloadedSections.contains(std::size_t(s));
            if (whole) {
                // A reloaded section skips the count check, because its length may change freely.
                // Its old items are marked so that their cells are not kept.
                for (long i = 0; i < oldCounts[std::size_t(s)]; ++i) reloaded.insert({s, i});
                continue;
            }
            // Moved items are in the removed and added sets, so they come out as -1 here and are
            // mapped by the next loop.
            auto map = mapIndexes(oldCounts[std::size_t(s)], removedItems[std::size_t(s)], addedItems[std::size_t(t)],
                                  newCounts[std::size_t(t)], "items of section " + std::to_string(t));
            for (long i = 0; i < long(map.size()); ++i)
                if (map[std::size_t(i)] >= 0) itemMap[{s, i}] = {t, map[std::size_t(i)]};
        }
        for (const auto& [from, to] : batch.movedItems) {
            // mapIndexes has not seen the items of deleted, inserted or reloaded sections, so the
            // item indexes are checked here.
            if (from.item < 0 || from.item >= oldCounts[std::size_t(from.section)] || to.item < 0 ||
                to.item >= newCounts[std::size_t(to.section)])
                inconsistent("an item move out of range");
            // Only a move from a deleted section into an inserted one stays unmapped; its item
            // then counts as gone and its cell is replaced.
            if (sectionMap[std::size_t(from.section)] >= 0 || sourceOf[std::size_t(to.section)] >= 0)
                itemMap[from] = to;
        }
        for (const auto& p : batch.reloadedItems) {
            if (p.section < 0 || p.section >= oldSections || p.item < 0 || p.item >= oldCounts[std::size_t(p.section)])
                inconsistent("a reloaded item out of range");
            // The item keeps its entry in itemMap for now, which lets its selection carry over
            // although its cell is replaced.
            reloaded.insert(p);
        }
    } catch (...) {  // reloads everything so the view stays consistent, then passes the exception on
        reloadData();
        throw;
    }

    // Selection follows the items that stay.
    std::set<IndexPath> selected;
    for (const auto& p : selected_)
        if (auto it = itemMap.find(p); it != itemMap.end()) selected.insert(it->second);
    selected_ = std::move(selected);

    // Views: those of staying elements take their new keys; the others leave.
    std::map<ElementKey, std::shared_ptr<CollectionReusableView>> kept;
    std::vector<std::pair<ElementKey, std::shared_ptr<CollectionReusableView>>> leaving;
    for (auto& [key, view] : visible_) {
        if (key.kind.empty()) {
            auto it = itemMap.find(key.path);
            if (it != itemMap.end() && !reloaded.count(key.path)) {
                kept[{"", it->second}] = view;
                continue;
            }
        } else {
            // A supplementary view follows its section and keeps its item index: when section 2
            // moves to 0, its header moves along.
            const long s = key.path.section;
            const long t = s >= 0 && s < oldSections ? sectionMap[std::size_t(s)] : -1;
            if (t >= 0 && !batch.reloadedSections.contains(std::size_t(s))) {
                kept[{key.kind, {t, key.path.item}}] = view;
                continue;
            }
        }
        // Deleted and reloaded elements end up here. Their views stay in the hierarchy until the
        // finish block below recycles them.
        leaving.emplace_back(key, view);
    }
    visible_ = std::move(kept);
    // Done after the selection has been carried over and the cells sorted out; from here on a
    // reloaded item has no known new place, as if it had been deleted.
    for (const auto& p : reloaded) itemMap.erase(p);
    // Counts, selection and visible_ already describe the new data, so a listener that asks back
    // gets answers that fit the map it is given.
    layout_->collectionViewItemsDidChange(&itemMap);
    itemsDidChange(&itemMap);
    layout_->invalidateLayout();

    // The layout pass and the fade of the leaving views share one block, so they animate together.
    // The leaving views are captured by value because finish may run after this method has
    // returned.
    auto group = [this, leaving, animated] {
        layOutMeasuring(animated);
        for (auto& [key, view] : leaving) view->setAlpha(0);
    };
    // The view must be owned by a shared_ptr, as make provides, or shared_from_this throws. The
    // weak reference lets the view die during the animation; the cleanup is then skipped but the
    // completion still runs.
    std::weak_ptr<CollectionView> weak = std::static_pointer_cast<CollectionView>(shared_from_this());
    auto finish = [weak, leaving, completion](bool finished) {
        if (auto self = weak.lock())
            for (auto& [key, view] : leaving) {
                // Undoes the fade, so that the view does not enter the reuse queue transparent.
                view->setAlpha(1);
                self->recycle(key, view);
            }
        if (completion) completion(finished);
    };
    // Both ways use the same two blocks; the second runs them with a zero duration and animations
    // turned off.
    if (animated)
        View::animateWithDuration(UpdateAnimationDuration, group, finish);
    else
        View::performWithoutAnimation([&] { View::animateWithDuration(0, group, finish); });
}

// Layout -----------------------------------------------------------------------------------------

std::shared_ptr<CollectionViewCell> CollectionView::makeCell(IndexPath path) {
    auto source = dataSource();
    auto cell = source ? source->cellForItemAtIndexPath(*this, path) : nullptr;
    // An item must have a cell. For a supplementary element the data source may give nothing, and
    // the layout passes then skip it.
    if (!cell) throw std::logic_error("CollectionView: the data source gave no cell for " + path.description());
    return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::makeElement(const CollectionViewLayoutAttributes& a) {
    if (a.category == CollectionViewLayoutAttributes::Category::Cell) return makeCell(a.indexPath);
    auto source = dataSource();
    return source ? source->viewForSupplementaryElementOfKind(*this, a.representedElementKind, a.indexPath) : nullptr;
}

void CollectionView::layoutSubviews() {
    // The scroll view's own check of the offset's range would use the content size of the old
    // bounds: the layout below sets the new one, which keeps the offset in range.
    View::layoutSubviews();
    inLayout_ = true;
    // The destructor clears the flag on the way out, also when a data source or delegate callback
    // throws.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{inLayout_};
    ensureCounts();
    // The origin of the bounds is the scroll offset, so this notices scrolling as well as a change
    // of size.
    if (bounds() != lastBounds_) {
        if (layout_->shouldInvalidateLayoutForBoundsChange(bounds())) {
            // A context lets the layout limit what is recomputed; without one the layout is
            // invalidated as a whole.
            auto context = layout_->invalidationContextForBoundsChange(bounds());
            if (context)
                layout_->invalidateLayoutWithContext(*context);
            else
                layout_->invalidateLayout();
        }
        lastBounds_ = bounds();
    }
    layOutMeasuring(false);
}

void CollectionView::layOutMeasuring(bool animate) {
    // An animated pass measures the cells that come into view before anything moves, so that
    // each view is animated once, to where it ends (animating it again would cut the first
    // animation short).
    if (animate && layout_->hasSelfSizingItems()) measureBeforePlacing();
    // Cells measured in a pass move the items after them; a few passes settle what shows.
    bool settled = false;
    // layOutVisible returns true when it changed the layout and another pass is due, hence the
    // negation. The limit of eight ends the loop for cells whose wishes never settle.
    for (int pass = 0; pass < 8 && !settled; ++pass) settled = !layOutVisible(animate, {});
    // What is left here was measured for a place that later fell out of view, so no pass took it;
    // it goes back for reuse.
    for (auto& [key, view] : std::map(premeasured_)) recycle(key, view);
    premeasured_.clear();
    // The passes ran out before the sizes settled, so the rest is left to a later layout.
    if (!settled) setNeedsLayout();
}

// Does the measuring part of layOutVisible without adding a view. Cells not yet shown are made,
// measured and kept in premeasured_, where layOutVisible finds them; cells already visible are
// measured there instead.
void CollectionView::measureBeforePlacing() {
    for (int pass = 0; pass < 8; ++pass) {
        layout_->prepareIfNeeded();
        setContentSize(layout_->collectionViewContentSize());
        // Read again in each pass, because takePreferredAttributes can shift the offset.
        const Rect visibleRect = bounds();
        std::map<ElementKey, CollectionViewLayoutAttributes> wanted;
        for (auto& a : layout_->layoutAttributesForElementsInRect(visibleRect))
            if (a.frame.intersects(visibleRect) && !a.hidden) wanted[{a.representedElementKind, a.indexPath}] = a;
        std::vector<std::pair<CollectionViewLayoutAttributes, CollectionViewLayoutAttributes>> preferred;
        for (const auto& entry : wanted) {
            const auto& a = entry.second;
            if (a.category != CollectionViewLayoutAttributes::Category::Cell || visible_.count(entry.first)) continue;
            // The first pass finds an empty slot and makes the cell; later passes measure the same
            // cell again with its new attributes.
            auto& view = premeasured_[entry.first];
            if (!view) view = makeElement(a);
            if (!view) continue;
            // The cell takes the layout's attributes first, so that it is measured in the frame it
            // was offered.
            View::performWithoutAnimation([&] { view->applyLayoutAttributes(a); });
            auto wish = view->preferredLayoutAttributesFittingAttributes(a);
            if (layout_->shouldInvalidateLayoutForPreferredLayoutAttributes(wish, a))
                preferred.emplace_back(std::move(wish), a);
        }
        if (preferred.empty()) return;
        takePreferredAttributes(preferred, wanted);
    }
}

// Makes one pass over the elements in view: recycles, places and, where the layout has self-sizing
// items, measures. Returns true when a cell's wish was passed to the layout, in which case the
// frames just set may be out of date and the caller should run another pass.
bool CollectionView::layOutVisible(bool animate, const std::set<ElementKey>&) {
    ensureCounts();
    // Asked before prepareIfNeeded does the work. It decides below whether cells that were already
    // showing are measured again.
    const bool prepared = layout_->needsPrepare();
    layout_->prepareIfNeeded();
    const bool measuring = layout_->hasSelfSizingItems();
    // Cells that would rather have other attributes: (preferred, as placed).
    std::vector<std::pair<CollectionViewLayoutAttributes, CollectionViewLayoutAttributes>> preferred;
    // Comes before the bounds are read, because a new content size can move the offset back into
    // range.
    setContentSize(layout_->collectionViewContentSize());
    const Rect visibleRect = bounds();
    std::map<ElementKey, CollectionViewLayoutAttributes> wanted;
    // The layout may answer with more than meets the rectangle, so the frames are tested again.
    // Hidden elements get no view.
    for (auto& a : layout_->layoutAttributesForElementsInRect(visibleRect))
        if (a.frame.intersects(visibleRect) && !a.hidden) wanted[{a.representedElementKind, a.indexPath}] = a;

    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!wanted.count(it->first)) {
            // Key and view are copied because erase destroys the entry, and it is erased before
            // recycle calls the delegate, which then no longer finds the cell as visible.
            auto key = it->first;
            auto view = it->second;
            it = visible_.erase(it);
            recycle(key, view);
        } else {
            ++it;
        }
    }
    std::vector<std::pair<long, CollectionReusableView*>> raised;
    for (auto& entry : wanted) {
        // Named references rather than a structured binding: lambdas below capture them.
        const auto& key = entry.first;
        auto& a = entry.second;
        auto it = visible_.find(key);
        std::shared_ptr<CollectionReusableView> view;
        const bool fresh = it == visible_.end();
        if (fresh) {
            // Using the cell measured ahead keeps its measurement and spares asking the data
            // source for a second one.
            if (auto made = premeasured_.find(key); made != premeasured_.end()) {
                view = made->second;
                premeasured_.erase(made);
            } else {
                view = makeElement(a);
            }
            // Only a supplementary element gets this far without a view, since makeCell throws.
            // Nothing is recorded, so the next pass asks again.
            if (!view) continue;
            // Recorded before willDisplayCell is called, so that a delegate looking up the path
            // finds the cell.
            visible_[key] = view;
            // A new or reused view must not glide in from its former frame, so it is placed
            // without animation. In an animated pass it starts transparent.
            View::performWithoutAnimation([&] {
                view->applyLayoutAttributes(a);
                if (animate) view->setAlpha(0);
            });
            addSubview(view);
            if (auto* cell = dynamic_cast<CollectionViewCell*>(view.get())) {
                cell->setSelected(selected_.count(key.path) > 0);
                if (auto d = delegate()) d->willDisplayCell(*this, *cell, key.path);
            }
            // Set outside the block above, so that the change from 0 to the layout's alpha is the
            // part that animates.
            if (animate) view->setAlpha(a.alpha);
        } else {
            view = it->second;
            if (animate)
                view->applyLayoutAttributes(a);
            else
                View::performWithoutAnimation([&] { view->applyLayoutAttributes(a); });
            // A batch may have carried the selection to other paths, so staying cells are brought
            // in line with it on each pass.
            if (auto* cell = dynamic_cast<CollectionViewCell*>(view.get()))
                cell->setSelected(selected_.count(key.path) > 0);
        }
        if (auto* cell = dynamic_cast<CollectionViewCell*>(view.get())) {
            didPlaceCell(*cell, key.path);
            // A cell is measured when it is placed fresh or the layout changed, not on every scroll.
            if (measuring && (fresh || prepared)) {
                auto wish = cell->preferredLayoutAttributesFittingAttributes(a);
                if (layout_->shouldInvalidateLayoutForPreferredLayoutAttributes(wish, a))
                    preferred.emplace_back(std::move(wish), a);
            }
        }
        if (a.zIndex > 0) raised.emplace_back(a.zIndex, view.get());
    }
    // Each view brought forward covers the ones before it, so the highest z-index must come last:
    // 5, 1, 3 is raised as 1, 3, 5. The stable sort keeps equal ones in the order they were
    // collected.
    std::stable_sort(raised.begin(), raised.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (auto& [z, view] : raised) bringSubviewToFront(view);
    if (preferred.empty()) return false;
    takePreferredAttributes(preferred, wanted);
    return true;
}

void CollectionView::takePreferredAttributes(
    const std::vector<std::pair<CollectionViewLayoutAttributes, CollectionViewLayoutAttributes>>& preferred,
    const std::map<ElementKey, CollectionViewLayoutAttributes>& shown) {
    // Items measured above the visible top grow or shrink out of sight: the content keeps still
    // on the screen by moving the offset with the first cell that starts in view.
    const Rect visible = bounds();
    auto startsInView = [&](const Rect& f) { return f.minY() >= visible.minY() && f.minX() >= visible.minX(); };
    // Looks at the frames as placed, not as wished. An item that begins above or left of the view
    // pushes the content on screen when its size changes.
    const bool above = std::any_of(preferred.begin(), preferred.end(),
                                   [&](const auto& change) { return !startsInView(change.second.frame); });
    // Stays empty when all measured items start in view or no cell does; the offset is then left
    // alone.
    std::optional<CollectionViewLayoutAttributes> anchor;
    if (above)
        for (const auto& entry : shown)
            if (entry.first.kind.empty() && startsInView(entry.second.frame)) {
                anchor = entry.second;
                break;
            }
    for (const auto& [wish, original] : preferred)
        if (auto context = layout_->invalidationContextForPreferredLayoutAttributes(wish, original))
            layout_->invalidateLayoutWithContext(*context);
        else
            layout_->invalidateLayout();
    if (!anchor) return;
    // The layout must take in the new sizes before it can say where the anchor has gone.
    layout_->prepareIfNeeded();
    setContentSize(layout_->collectionViewContentSize());
    auto moved = layout_->layoutAttributesForItemAtIndexPath(anchor->indexPath);
    if (!moved) return;
    const Point lo = minimumContentOffset(), hi = maximumContentOffset();
    Point offset = contentOffset();
    // Content smaller than the view can put the upper limit below the lower one, which std::clamp
    // does not allow; the maximum of the two keeps the range valid.
    offset.x = std::clamp(offset.x + moved->frame.minX() - anchor->frame.minX(), lo.x, std::max(lo.x, hi.x));
    // If a cell above grows from 50 to 80 points, the anchor goes from y = 200 to 230 and the
    // offset grows by the same 30, so the anchor stays where it was on the screen.
    offset.y = std::clamp(offset.y + moved->frame.minY() - anchor->frame.minY(), lo.y, std::max(lo.y, hi.y));
    if (offset != contentOffset()) View::performWithoutAnimation([&] { shiftContentOffset(offset - contentOffset()); });
}

// Selection --------------------------------------------------------------------------------------

void CollectionView::setAllowsSelection(bool allows) {
    allowsSelection_ = allows;
    // The loop walks a copy because setSelected erases from selected_.
    if (!allows)
        for (auto p : std::set(selected_)) setSelected(p, false);
}

void CollectionView::setAllowsMultipleSelection(bool allows) {
    allowsMultipleSelection_ = allows;
    if (!allows && selected_.size() > 1) {
        // Keeps the path that sorts first, which need not be the one selected last.
        const IndexPath keep = *selected_.begin();
        for (auto p : std::set(selected_))
            if (p != keep) setSelected(p, false);
    }
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const {
    return {selected_.begin(), selected_.end()};
}

// Updates the set and, if the item has a cell now, the cell's look. The delegate is not told here;
// touchesEnded does that itself, so selection changed from code stays silent.
void CollectionView::setSelected(IndexPath path, bool selected) {
    if (selected)
        selected_.insert(path);
    else
        selected_.erase(path);
    if (auto cell = cellForItemAtIndexPath(path)) cell->setSelected(selected);
}

void CollectionView::selectItem(std::optional<IndexPath> path, bool animated, unsigned scrollPosition) {
    // A null path clears the selection, even while selection is not allowed.
    if (!path) {
        for (auto p : std::set(selected_)) setSelected(p, false);
        return;
    }
    if (!allowsSelection_) return;
    ensureCounts();
    // Paths outside the current counts are ignored, so the selection does not take in items that
    // do not exist.
    if (path->section < 0 || path->section >= numberOfSections() || path->item < 0 ||
        path->item >= numberOfItemsInSection(path->section))
        return;
    if (!allowsMultipleSelection_)
        for (auto p : std::set(selected_))
            if (p != *path) setSelected(p, false);
    setSelected(*path, true);
    if (scrollPosition != CollectionViewScrollPositionNone) scrollToItem(*path, scrollPosition, animated);
}

void CollectionView::deselectItem(IndexPath path, bool) {
    setSelected(path, false);
}

std::optional<IndexPath> CollectionView::itemUnderTouch(const TouchList& touches) const {
    if (touches.empty()) return std::nullopt;
    // Only the first touch of the list counts.
    return indexPathForItemAtPoint(touches.front()->locationInView(this));
}

void CollectionView::touchesBegan(const TouchList& touches, Event*) {
    touched_.reset();
    if (!allowsSelection_) return;
    auto path = itemUnderTouch(touches);
    if (!path) return;
    auto d = delegate();
    if (d && !d->shouldHighlightItemAtIndexPath(*this, *path)) return;
    // Remembered only once the delegate has agreed. The other touch methods do nothing without it,
    // so a refused item cannot be selected by this touch.
    touched_ = path;
    if (auto cell = cellForItemAtIndexPath(*path)) cell->setHighlighted(true);
    if (d) d->didHighlightItemAtIndexPath(*this, *path);
}

void CollectionView::touchesMoved(const TouchList& touches, Event* event) {
    // Leaving the item ends the tap for good: the path is cleared, so sliding back neither
    // highlights nor selects it.
    if (touched_ && itemUnderTouch(touches) != touched_) touchesCancelled(touches, event);
}

void CollectionView::touchesCancelled(const TouchList&, Event*) {
    if (!touched_) return;
    const IndexPath path = *touched_;
    // Cleared before the callbacks, so that a delegate that comes back into the view finds no
    // touch in progress.
    touched_.reset();
    if (auto cell = cellForItemAtIndexPath(path)) cell->setHighlighted(false);
    if (auto d = delegate()) d->didUnhighlightItemAtIndexPath(*this, path);
}

void CollectionView::touchesEnded(const TouchList& touches, Event* event) {
    if (!touched_) return;
    const IndexPath path = *touched_;
    // Takes the highlight off before any selection change. The path was copied above because this
    // call clears touched_.
    touchesCancelled(touches, event);
    auto d = delegate();
    // With multiple selection a tap on a selected item deselects it. In single selection such a
    // tap goes on below and is reported as a selection again.
    if (allowsMultipleSelection_ && selected_.count(path)) {
        if (d && !d->shouldDeselectItemAtIndexPath(*this, path)) return;
        setSelected(path, false);
        if (d) d->didDeselectItemAtIndexPath(*this, path);
        return;
    }
    // Asked before the old selection is dropped, so a refusal leaves it as it was.
    if (d && !d->shouldSelectItemAtIndexPath(*this, path)) return;
    if (!allowsMultipleSelection_) {
        for (auto p : std::set(selected_)) {
            if (p == path) continue;
            setSelected(p, false);
            if (d) d->didDeselectItemAtIndexPath(*this, p);
        }
    }
    setSelected(path, true);
    if (d) d->didSelectItemAtIndexPath(*this, path);
}

// Queries ----------------------------------------------------------------------------------------

void CollectionView::scrollToItem(IndexPath path, unsigned position, bool animated) {
    // Counts, layout and content size are brought up to date first, because the item's frame and
    // the offset limits below depend on them.
    ensureCounts();
    layout_->prepareIfNeeded();
    setContentSize(layout_->collectionViewContentSize());
    auto a = layout_->layoutAttributesForItemAtIndexPath(path);
    if (!a) return;
    const Rect f = a->frame;
    const Rect b = bounds();
    const EdgeInsets inset = contentInset();
    // An axis without a flag keeps its current offset. If several flags of one axis are set, the
    // last matching test wins, such as bottom over top.
    Point target = b.origin;
    if (position & CollectionViewScrollPositionTop) target.y = f.minY() - inset.top;
    if (position & CollectionViewScrollPositionCenteredVertically) target.y = f.midY() - b.height() / 2;
    // An item ending at y = 900 in a view 600 points high with a bottom inset of 20 gives 900 −
    // 600 + 20 = 320, which leaves 20 points free below it.
    if (position & CollectionViewScrollPositionBottom) target.y = f.maxY() - b.height() + inset.bottom;
    if (position & CollectionViewScrollPositionLeft) target.x = f.minX() - inset.left;
    if (position & CollectionViewScrollPositionCenteredHorizontally) target.x = f.midX() - b.width() / 2;
    if (position & CollectionViewScrollPositionRight) target.x = f.maxX() - b.width() + inset.right;
    const Point lo = minimumContentOffset(), hi = maximumContentOffset();
    target.x = std::clamp(target.x, lo.x, std::max(lo.x, hi.x));
    target.y = std::clamp(target.y, lo.y, std::max(lo.y, hi.y));
    setContentOffset(target, animated);
    // Carries out a pending layout now, so that the caller need not wait for the next one.
    layoutIfNeeded();
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
    // A pending layout is done first, so that the answer fits the current data and offset.
    const_cast<CollectionView*>(this)->layoutIfNeeded();
    std::vector<IndexPath> out;
    for (const auto& [key, view] : visible_)
        if (key.kind.empty()) out.push_back(key.path);
    return out;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
    const_cast<CollectionView*>(this)->layoutIfNeeded();
    std::vector<std::shared_ptr<CollectionViewCell>> out;
    // The unchecked cast relies on the empty kind being used for cells alone.
    for (const auto& [key, view] : visible_)
        if (key.kind.empty()) out.push_back(std::static_pointer_cast<CollectionViewCell>(view));
    return out;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(IndexPath path) const {
    // Looks only at views already placed and does not lay out first, unlike visibleCells. Null
    // means that the item has no cell at the moment.
    auto it = visible_.find({"", path});
    return it == visible_.end() ? nullptr : std::static_pointer_cast<CollectionViewCell>(it->second);
}

std::shared_ptr<CollectionReusableView> CollectionView::supplementaryViewForElementKind(const std::string& kind,
                                                                                        IndexPath path) const {
    const_cast<CollectionView*>(this)->layoutIfNeeded();
    auto it = visible_.find({kind, path});
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
    // Searches by identity among the placed views, so a cell that has been recycled is not found.
    for (const auto& [key, view] : visible_)
        if (key.kind.empty() && view.get() == &cell) return key.path;
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point point) const {
    auto* self = const_cast<CollectionView*>(this);
    self->ensureCounts();
    layout_->prepareIfNeeded();
    // The small rectangle only gathers candidates. The test for the point itself then leaves out
    // neighbours that merely meet it, and the first match in the layout's order wins.
    for (const auto& a : layout_->layoutAttributesForElementsInRect(Rect::make(point.x, point.y, 1, 1)))
        if (a.category == CollectionViewLayoutAttributes::Category::Cell && !a.hidden && a.frame.contains(point))
            return a.indexPath;
    return std::nullopt;
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItemAtIndexPath(IndexPath path) const {
    const_cast<CollectionView*>(this)->ensureCounts();
    layout_->prepareIfNeeded();
    // Asks the layout and not the placed views, so it also answers for items out of view.
    return layout_->layoutAttributesForItemAtIndexPath(path);
}

}  // namespace pf
