/*
 * Shows a data source's sections of items in a collection view pinned to its edges, spreads them
 * evenly when they fit, and adds headers, selection, scrolling and an edit mode. It answers the
 * collection view's questions from its own delegate or data source, with defaults where they give
 * none. Data changes arrive as reports, become reloads or batch updates, and end in
 * contentDidChange, which requests a layout pass; layoutSubviews then recomputes the gaps and
 * carries out a postponed scroll. Instances must come from make, since setup needs an owning
 * shared_ptr and fills collectionView_ and flowLayout_, which nearly everything else uses.
 */
#include "app/toolbars/selector/QVSelectorView.h"

#include <algorithm>
#include <utility>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/views/QVViewObjectTag.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/toolbars/cells/QVDeletableCell.h"
#include "platform/runtime/Class.h"
#include "platform/ui/containers/CollectionReusableView.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "platform/ui/containers/CollectionViewFlowLayout.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace {

// Headers carry the index path they were handed out for as their object tag.
pf::Value qvSelectorHeaderTag(pf::IndexPath path) {
    return pf::Value(pf::Array{pf::Value(path.section), pf::Value(path.item)});
}

// Inverse of qvSelectorHeaderTag: the tag [2, 0] becomes section 2, item 0. A value that is not an
// array of two parts, such as the tag of a header never handed out here, gives nullopt.
std::optional<pf::IndexPath> qvSelectorIndexPathFromHeaderTag(const pf::Value& tag) {
    const pf::Array* parts = tag.asArray();
    if (!parts || parts->size() != 2) return std::nullopt;
    return pf::IndexPath{long((*parts)[0].intValue()), long((*parts)[1].intValue())};
}

}  // namespace

// Leaves collectionView_ and flowLayout_ null; they are filled by setupWithLayout.
QVSelectorView::QVSelectorView(const pf::Rect& frame) : QVView(frame) {}

// The data source may outlive this view, so its link back is cleared.
QVSelectorView::~QVSelectorView() {
    if (auto source = dataSource_.lock()) source->setDelegate({});
}

std::shared_ptr<QVSelectorView> QVSelectorView::make(const pf::Rect& frame,
                                                     std::shared_ptr<pf::CollectionViewFlowLayout> layout) {
    // Two steps, because setupWithLayout calls shared_from_this, which works only after
    // make_shared has returned. A null layout is replaced by a plain flow layout.
    auto view = std::make_shared<QVSelectorView>(frame);
    view->setupWithLayout(layout ? std::move(layout) : pf::CollectionViewFlowLayout::make());
    return view;
}

void QVSelectorView::setupWithLayout(std::shared_ptr<pf::CollectionViewFlowLayout> layout) {
    // Stored first: the collection view is built on it and updateFlowLayout writes to it.
    flowLayout_ = std::move(layout);
    collectionView_ = pf::CollectionView::make(pf::Rect::zero(), flowLayout_);
    // The toolkit's collection view makes cells only for the visible rect: nothing to prefetch.
    updateFlowLayout();

    // The view joins the hierarchy before it is pinned, as the constraints tie its anchors to
    // those of its superview.
    addSubview(collectionView_);
    // Constraints derived from the initial zero frame would conflict with the four edge
    // constraints below. A failure here or in pinning is logged and setup goes on.
    if (pf::Status s = collectionView_->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Selector view layout: %s", s.error().description().c_str());
    pf::Status pinned = pf::LayoutConstraint::activate({
        collectionView_->leftAnchor().constraintEqualTo(leftAnchor()),
        collectionView_->rightAnchor().constraintEqualTo(rightAnchor()),
        collectionView_->topAnchor().constraintEqualTo(topAnchor()),
        collectionView_->bottomAnchor().constraintEqualTo(bottomAnchor()),
    });
    if (!pinned) MVLogError("Selector view layout: %s", pinned.error().description().c_str());

    auto self = std::static_pointer_cast<QVSelectorView>(shared_from_this());
    // Shares self's control block while pointing at the one base class that is asked for, so no
    // second, independent owner of this object comes into being.
    collectionView_->setDataSource(std::shared_ptr<pf::CollectionViewDataSource>(self, self.get()));
    collectionView_->setDelegate(std::shared_ptr<pf::CollectionViewDelegate>(self, self.get()));
    collectionView_->addGestureRecognizer(longPressGestureRecognizer());

    setShowsScrollingIndicators(false);
    setSpaceItemsEvenlyInBounds(true);
    // 0 is normal operation; enterEditMode sets 1.
    currentOperationMode_ = 0;
}

// MARK: Data source

void QVSelectorView::setDataSource(const std::shared_ptr<QVSelectorViewDataSource>& dataSource) {
    // Compares two booleans: a header class without the prepare method fails, and so does the
    // method without a class. A null data source passes.
    MVParameterAssert(!dataSource || (dataSource->sectionHeaderClassForSelectorView() != nullptr) ==
                                         dataSource->implementsPrepareSectionHeaderForDisplay(),
                      "Data source should completely support section-headers or not at all!");
    // The old source is unhooked before the new one is linked. When the same source is set again,
    // the reverse order would cut the link just made.
    if (auto old = dataSource_.lock()) old->setDelegate({});
    dataSource_ = dataSource;
    if (dataSource) {
        auto self = std::static_pointer_cast<QVSelectorView>(shared_from_this());
        dataSource->setDelegate(std::shared_ptr<QVSelectorViewDataSourceDelegate>(self, self.get()));
    }
    // Also runs for a null source, which then reports zero sections and empties the collection
    // view.
    updateCollectionViewFromDataSource();
}

void QVSelectorView::updateCollectionViewFromDataSource() {
    // Classes are registered before the reload, because cells and headers are dequeued by the
    // names registered here.
    registerReusableCellClasses();
    registerReusableSuplementaryClasses();
    collectionView_->reloadData();
    // The gaps depend on the number of items: make sure there is a next layout pass.
    setNeedsLayout();
}

void QVSelectorView::registerReusableCellClasses() {
    auto source = dataSource();
    if (!source) return;
    for (const pf::Class* cellClass : source->cellClassesForSelectorView()) {
        MVAssert(cellClass && cellClass->isSubclassOf(pf::CollectionViewCell::staticClass()),
                 "Given cell class must be a subclass of QVSelectorViewItemCell");
        // The class name is the reuse identifier, and cellForItemAtIndexPath dequeues by the same
        // name.
        collectionView_->registerCellClass(*cellClass, cellClass->name());
    }
}

void QVSelectorView::registerReusableSuplementaryClasses() {
    auto source = dataSource();
    if (!source) return;
    const pf::Class* sectionHeaderClass = source->sectionHeaderClassForSelectorView();
    // No header class means the source does without section headers, which is a valid setup.
    if (!sectionHeaderClass) return;
    MVAssert(sectionHeaderClass->isSubclassOf(pf::CollectionReusableView::staticClass()),
             "Given section header class must be a subclass of QVSelectorViewSectionHeader");
    collectionView_->registerSupplementaryViewClass(*sectionHeaderClass, pf::CollectionElementKindSectionHeader,
                                                    sectionHeaderClass->name());
}

void QVSelectorView::setDelegate(const std::shared_ptr<QVSelectorViewDelegate>& delegate) {
    delegate_ = delegate;
    // The recognizer holds back touches, so it is switched on only for a delegate that handles
    // long presses. The question is asked once, here: a delegate whose answer changes later has to
    // be set again.
    longPressGestureRecognizer()->setEnabled(delegate && delegate->implementsDidLongPressItemAtIndexPath());
}

// MARK: Properties

pf::Size QVSelectorView::itemSize() const {
    return flowLayout_->itemSize();
}

void QVSelectorView::setItemSize(pf::Size size) {
    flowLayout_->setItemSize(size);
}

void QVSelectorView::setSectionHeaderSize(pf::Size size) {
    sectionHeaderSize_ = size;
    // Header sizes are handed out through referenceSizeForHeaderInSection, so the layout has to be
    // made to ask again.
    flowLayout_->invalidateLayout();
}

void QVSelectorView::setSpaceItemsEvenlyInBounds(bool space) {
    // Only states the wish. layoutSubviews decides whether the content is short enough and records
    // the outcome in equallySpaceCellsInView_.
    spaceItemsEvenlyInBounds_ = space;
    setNeedsLayout();
}

void QVSelectorView::setEquallySpaceCellsInView(bool space) {
    // Called in every layout pass, so an unchanged value returns at once.
    if (space == equallySpaceCellsInView_) return;
    equallySpaceCellsInView_ = space;
    updateFlowLayout();
}

void QVSelectorView::setMinimumLineSpacing(double spacing) {
    minimumLineSpacing_ = spacing;
    // The new value reaches the flow layout in the next pass, through updateFlowLayout.
    setNeedsLayout();
}

void QVSelectorView::setScrollsVertically(bool vertically) {
    // Kept apart from the layout because translateScrollPoistion needs it. It does not affect
    // measuresAlongHeight, which goes by the traits.
    scrollsVertically_ = vertically;
    flowLayout_->setScrollDirection(vertically ? pf::CollectionViewScrollDirection::Vertical
                                               : pf::CollectionViewScrollDirection::Horizontal);
}

void QVSelectorView::setShowsScrollingIndicators(bool shows) {
    showsScrollingIndicators_ = shows;
    collectionView_->setShowsHorizontalScrollIndicator(shows);
    collectionView_->setShowsVerticalScrollIndicator(shows);
}

bool QVSelectorView::alwaysBounceVertical() const {
    return collectionView_->alwaysBounceVertical();
}

void QVSelectorView::setAlwaysBounceVertical(bool bounces) {
    collectionView_->setAlwaysBounceVertical(bounces);
}

bool QVSelectorView::alwaysBounceHorizontal() const {
    return collectionView_->alwaysBounceHorizontal();
}

void QVSelectorView::setAlwaysBounceHorizontal(bool bounces) {
    collectionView_->setAlwaysBounceHorizontal(bounces);
}

bool QVSelectorView::delaysContentTouches() const {
    return collectionView_->delaysContentTouches();
}

void QVSelectorView::setDelaysContentTouches(bool delays) {
    collectionView_->setDelaysContentTouches(delays);
}

pf::Point QVSelectorView::contentOffset() const {
    return collectionView_->contentOffset();
}

void QVSelectorView::setContentOffset(pf::Point offset) {
    // The true asks for animation, so the offset may not have its new value as soon as this
    // returns.
    collectionView_->setContentOffset(offset, true);
}

void QVSelectorView::setBackgroundColor(std::optional<pf::Color> color) {
    QVView::setBackgroundColor(color);
    // The colour can be set before setupWithLayout has created the collection view.
    if (collectionView_) collectionView_->setBackgroundColor(color);
}

// MARK: Layout

void QVSelectorView::layoutSubviews() {
    QVView::layoutSubviews();
    // Even spacing needs content strictly shorter than the bar. In a bar of 400, five items of 60
    // take 300 and are spread out; seven take 420, so they keep the minimum spacing and scroll.
    setEquallySpaceCellsInView(spaceItemsEvenlyInBounds_ && occupiedLengthAlongBar() < boundsLengthAlongBar());
    // Runs even when the flag above did not change, since the size of each gap also follows the
    // bar's length and the number of items.
    updateFlowLayout();
    if (indexPathToScrollToOnLayout_) {
        // The collection view must have its new size before it can scroll to an item.
        collectionView_->layoutIfNeeded();
        // The request is taken out before the call. If the bar still has no length,
        // scrollItemAtIndexPath stores it again, and clearing it afterwards would lose it.
        const std::optional<pf::IndexPath> path = std::exchange(indexPathToScrollToOnLayout_, std::nullopt);
        scrollItemAtIndexPath(path, false, scrollingPositionOnLayout_);
    }
}

void QVSelectorView::traitCollectionDidChange(const pf::TraitCollection& previous) {
    // Comes before the base class handles the change, so that the anchor is picked from the items
    // visible under the old layout.
    preserveCurrentPosition();
    QVView::traitCollectionDidChange(previous);
    setNeedsLayout();
}

bool QVSelectorView::measuresAlongHeight() const {
    bool alongHeight = false;
    // The helper runs one of the two blocks depending on the traits; the second one makes the bar
    // count by its height.
    qv_verticalRegular(
        traitCollection(), [&] { alongHeight = false; }, [&] { alongHeight = true; });
    return alongHeight;
}

double QVSelectorView::boundsLengthAlongBar() const {
    return measuresAlongHeight() ? bounds().size.height : bounds().size.width;
}

double QVSelectorView::occupiedLengthAlongBar() const {
    return measuresAlongHeight() ? totalOccupiedHeight() : totalOccupiedWidth();
}

bool QVSelectorView::shouldDisplayHeaderForSection(long section) const {
    auto source = dataSource();
    // A header needs both the class to dequeue and the method that fills it.
    if (!source || !source->sectionHeaderClassForSelectorView() || !source->implementsPrepareSectionHeaderForDisplay())
        return false;
    // A source that gives no answer gets no header.
    return source->shouldDisplayHeaderForSection(section).value_or(false);
}

// The block can end the walk early by setting its second argument to true. Without a block or a
// data source nothing is visited.
void QVSelectorView::enumerateSectionsWithBlock(const std::function<void(long, bool&)>& block) const {
    if (!block) return;
    auto source = dataSource();
    const long count = source ? long(source->numberOfSections()) : 0;
    bool stop = false;
    for (long section = 0; section < count && !stop; ++section) block(section, stop);
}

std::size_t QVSelectorView::numberOfItemsToDisplay() const {
    auto source = dataSource();
    std::size_t total = 0;
    // source cannot be null inside the block: without a data source the walk has no sections.
    enumerateSectionsWithBlock([&](long section, bool&) { total += source->numberOfItemsInSection(section); });
    return total;
}

std::size_t QVSelectorView::numberOfSectionHeadersToDisplay() const {
    std::size_t total = 0;
    enumerateSectionsWithBlock([&](long section, bool&) {
        if (shouldDisplayHeaderForSection(section)) ++total;
    });
    return total;
}

double QVSelectorView::totalOccupiedWidth() const {
    // Counts items at the common itemSize() plus headers, without gaps: five items 60 wide and two
    // headers 20 wide give 5 * 60 + 2 * 20 = 340.
    return double(numberOfItemsToDisplay()) * itemSize().width +
           double(numberOfSectionHeadersToDisplay()) * sectionHeaderSize_.width;
}

double QVSelectorView::totalOccupiedHeight() const {
    return double(numberOfItemsToDisplay()) * itemSize().height +
           double(numberOfSectionHeadersToDisplay()) * sectionHeaderSize_.height;
}

double QVSelectorView::lineSpacing() const {
    if (!equallySpaceCellsInView_) return minimumLineSpacing_;
    // Shares the free length among one gap more than there are items, for both ends and the spaces
    // between. A bar of 400 with five items of 60 gives (400 - 300) / 6, about 16.7. The + 1 also
    // keeps the divisor above zero when there are no items.
    return (boundsLengthAlongBar() - occupiedLengthAlongBar()) / double(numberOfItemsToDisplay() + 1);
}

void QVSelectorView::updateFlowLayout() {
    flowLayout_->setMinimumInteritemSpacing(0);
    // minimumLineSpacing_ is a lower bound even for even spacing: with an even share of 16.7 and a
    // minimum of 20, the gap is 20.
    flowLayout_->setMinimumLineSpacing(std::max(minimumLineSpacing_, lineSpacing()));
}

double QVSelectorView::leftPaddingForSection(long section) const {
    // Line spacing separates items within a section only, so each later section opens with a gap
    // of its own. The first section does so only when items are spread evenly.
    return section != 0 || equallySpaceCellsInView_ ? lineSpacing() : 0;
}

double QVSelectorView::rightPaddingForSection(long section) const {
    auto source = dataSource();
    const bool last = source && section + 1 == long(source->numberOfSections());
    // Only the last section closes with a gap, so the spaces add up to what lineSpacing divides
    // by. Sections of 2 and 3 items have two opening gaps, 1 + 2 inner ones and one closing gap:
    // 6, which is 5 items + 1.
    return last && equallySpaceCellsInView_ ? lineSpacing() : 0;
}

// MARK: Change reports

void QVSelectorView::selectorViewDataSourceContentReplaced(QVSelectorViewDataSource&) {
    collectionView_->reloadData();
    contentDidChange();
}

void QVSelectorView::selectorViewDataSourceSectionsInserted(QVSelectorViewDataSource& source,
                                                            const pf::IndexSet& sections) {
    flowLayout_->invalidateLayout();
    const bool animate = shouldAnimateChangeOfKindOnSectionsAtIndexes(QVSelectorViewChangeKindInsert, sections);
    // With one section in total, the inserted one is all there is. If that needs no animation, or
    // the view has no frame yet, a reload replaces the batch update.
    if (frame() == pf::Rect::zero() || (!animate && source.numberOfSections() == 1)) {
        collectionView_->reloadData();
        // Makes the collection view take in the new data at once instead of in a later layout
        // pass.
        collectionView_->layoutIfNeeded();
    } else {
        performBlock([&] { collectionView_->insertSections(sections); }, animate);
    }
    contentDidChange();
}

void QVSelectorView::selectorViewDataSourceSectionsDeleted(QVSelectorViewDataSource& source,
                                                           const pf::IndexSet& sections) {
    flowLayout_->invalidateLayout();
    const bool animate = shouldAnimateChangeOfKindOnSectionsAtIndexes(QVSelectorViewChangeKindDelete, sections);
    // When the last section goes, a full reload is used even if the delegate wanted animation,
    // unlike the insertion case.
    if (frame() == pf::Rect::zero() || source.numberOfSections() == 0) {
        collectionView_->reloadData();
        collectionView_->layoutIfNeeded();
    } else {
        performBlock([&] { collectionView_->deleteSections(sections); }, animate);
    }
    contentDidChange();
}

void QVSelectorView::selectorViewDataSourceSectionsUpdated(QVSelectorViewDataSource&, const pf::IndexSet& sections) {
    flowLayout_->invalidateLayout();
    const bool animate = shouldAnimateChangeOfKindOnSectionsAtIndexes(QVSelectorViewChangeKindUpdate, sections);
    // Replacing sections leaves their number unchanged, so this always goes through a batch, with
    // no reload branch.
    performBlock([&] { collectionView_->reloadSections(sections); }, animate);
    contentDidChange();
}

void QVSelectorView::selectorViewDataSourceItemsInsertedAtIndexPaths(QVSelectorViewDataSource&,
                                                                     const std::vector<pf::IndexPath>& paths) {
    // Decided before the reload: afterwards the collection view would already count the new items
    // and the test would come out differently.
    const bool reload = shouldReloadDataForItemInsertionAtIndexPaths(paths);
    if (reload) collectionView_->reloadData();
    const bool animate = shouldAnimateChangeOfKindOnItemsAtIndexPaths(QVSelectorViewChangeKindInsert, paths);
    performBlock(
        [&] {
            // After the reload the new items are already counted, and inserting them as well would
            // count them twice. The batch then only lays out, so the change can still be animated.
            if (reload)
                collectionView_->layoutIfNeeded();
            else
                collectionView_->insertItems(paths);
        },
        animate);
    contentDidChange();
}

void QVSelectorView::selectorViewDataSourceItemsDeletedAtIndexPaths(QVSelectorViewDataSource&,
                                                                    const std::vector<pf::IndexPath>& paths) {
    const bool animate = shouldAnimateChangeOfKindOnItemsAtIndexPaths(QVSelectorViewChangeKindDelete, paths);
    performBlock([&] { collectionView_->deleteItems(paths); }, animate);
    contentDidChange();
}

void QVSelectorView::selectorViewDataSourceItemsUpdatedAtIndexPaths(QVSelectorViewDataSource&,
                                                                    const std::vector<pf::IndexPath>& paths) {
    const bool animate = shouldAnimateChangeOfKindOnItemsAtIndexPaths(QVSelectorViewChangeKindUpdate, paths);
    performBlock([&] { collectionView_->reloadItems(paths); }, animate);
    contentDidChange();
}

bool QVSelectorView::shouldReloadDataForItemInsertionAtIndexPaths(const std::vector<pf::IndexPath>& paths) const {
    // True if at least one path points to a section that the collection view does not know yet or
    // holds as empty.
    return std::any_of(paths.begin(), paths.end(), [&](const pf::IndexPath& path) {
        return path.section >= collectionView_->numberOfSections() ||
               collectionView_->numberOfItemsInSection(path.section) == 0;
    });
}

void QVSelectorView::performBlock(const std::function<void()>& block, bool animated) {
    // The view stays alive until the batch's completion has run.
    auto self = shared_from_this();
    auto batch = [&] { collectionView_->performBatchUpdates(block, [self](bool) {}); };
    // The toolkit decides a batch's animation when the batch ends, so an unanimated batch runs
    // whole without animation.
    if (animated)
        batch();
    else
        pf::View::performWithoutAnimation(batch);
}

bool QVSelectorView::shouldAnimateChangeOfKindOnItemsAtIndexPaths(QVSelectorViewChangeKind kind,
                                                                  const std::vector<pf::IndexPath>& paths) {
    // The delegate's answer wins; without a delegate or an answer, the view's own default for
    // items applies.
    if (auto d = delegate())
        if (auto answer = d->selectorViewShouldAnimateChangeOfKindToItemsAtIndexPaths(*this, kind, paths))
            return *answer;
    return animateItemsUpdating_;
}

bool QVSelectorView::shouldAnimateChangeOfKindOnSectionsAtIndexes(QVSelectorViewChangeKind kind,
                                                                  const pf::IndexSet& sections) {
    // Same order as for items, but with a separate default for sections.
    if (auto d = delegate())
        if (auto answer = d->selectorViewShouldAnimateChangeOfKindToSectionsAtIndexes(*this, kind, sections))
            return *answer;
    return animateSectionsUpdating_;
}

void QVSelectorView::contentDidChange() {
    // The gaps depend on the number of items: make sure there is a next layout pass.
    setNeedsLayout();
    // The layout pass is only requested at this point, so a delegate that reads positions in this
    // callback may still see the old gaps.
    if (auto d = delegate()) d->selectorViewContentDidChange(*this);
}

// MARK: Collection view data source

long QVSelectorView::numberOfSections(pf::CollectionView&) {
    auto source = dataSource();
    return source ? long(source->numberOfSections()) : 0;
}

long QVSelectorView::numberOfItemsInSection(pf::CollectionView&, long section) {
    auto source = dataSource();
    return source ? long(source->numberOfItemsInSection(section)) : 0;
}

std::shared_ptr<pf::CollectionViewCell> QVSelectorView::cellForItemAtIndexPath(pf::CollectionView&,
                                                                               pf::IndexPath path) {
    auto source = dataSource();
    const pf::Class& cellClass = source->cellClassForIndexPath(path);
    // Dequeues by the name used at registration, so the class has to be one of those listed by
    // cellClassesForSelectorView.
    auto cell = collectionView_->dequeueReusableCell(cellClass.name(), path);
    source->prepareCellForDisplay(*cell, path);
    // Cells that scroll in during edit mode missed the switch made by enterEditMode and catch up
    // here.
    configureCellOperationMode(*cell);
    return cell;
}

std::shared_ptr<pf::CollectionReusableView> QVSelectorView::viewForSupplementaryElementOfKind(pf::CollectionView&,
                                                                                              const std::string& kind,
                                                                                              pf::IndexPath path) {
    // Section headers are the only supplementary views provided, so other kinds, such as footers,
    // are refused.
    MVParameterAssert(kind == pf::CollectionElementKindSectionHeader);
    auto source = dataSource();
    const pf::Class* sectionHeaderClass = source ? source->sectionHeaderClassForSelectorView() : nullptr;
    MVAssert(sectionHeaderClass && sectionHeaderClass->isSubclassOf(pf::CollectionReusableView::staticClass()));
    auto header = collectionView_->dequeueReusableSupplementaryView(kind, sectionHeaderClass->name(), path);
    source->prepareSectionHeaderForDisplay(*header, path.section);
    installTapGestureRecognizer(*header);
    // Written at every hand-out, because a reused header still carries the path of the section it
    // served before; didTapHeader reads the path from this tag.
    qv_setObjectTag(*header, qvSelectorHeaderTag(path));
    return header;
}

// MARK: Collection view delegate

std::optional<pf::Size> QVSelectorView::referenceSizeForHeaderInSection(pf::CollectionView&, long section) {
    // A zero size reserves no room for a header.
    return shouldDisplayHeaderForSection(section) ? sectionHeaderSize_ : pf::Size{};
}

std::optional<pf::Size> QVSelectorView::sizeForItemAtIndexPath(pf::CollectionView&, pf::IndexPath path) {
    if (auto d = delegate())
        if (auto size = d->selectorViewSizeForCellAtIndexPath(*this, path)) return size;
    return itemSize();
}

std::optional<pf::EdgeInsets> QVSelectorView::insetForSectionAtIndex(pf::CollectionView&, long section) {
    // Insets from the delegate replace the computed ones entirely, even for an empty section.
    if (auto d = delegate())
        if (auto insets = d->selectorViewInsetForSectionAtIndex(*this, section)) return insets;
    auto source = dataSource();
    // An empty section gets no padding. Its opening gap would be one more than lineSpacing divided
    // the free length into, and evenly spread content would overflow the bar.
    if (source && section < long(source->numberOfSections()) && source->numberOfItemsInSection(section) > 0) {
        const double left = leftPaddingForSection(section), right = rightPaddingForSection(section);
        // The order is top, left, bottom, right: measured along the height, the opening gap goes
        // to the top and the closing one to the bottom.
        return measuresAlongHeight() ? pf::EdgeInsets{left, 0, right, 0} : pf::EdgeInsets{0, left, 0, right};
    }
    return pf::EdgeInsets{};
}

// MARK: Selection

void QVSelectorView::selectItemAtIndexPath(std::optional<pf::IndexPath> path, bool animated,
                                           QVSelectorViewScrollPosition position) {
    if (!path) return;
    // Selects without scrolling. The scroll goes through scrollItemAtIndexPath, which also knows
    // the automatic position and can wait for a layout pass.
    collectionView_->selectItem(path, animated, pf::CollectionViewScrollPositionNone);
    scrollItemAtIndexPath(path, animated, position);
}

void QVSelectorView::deselectItemAtIndexPath(std::optional<pf::IndexPath> path, bool animated) {
    if (!path) return;
    collectionView_->deselectItem(*path, animated);
}

std::vector<pf::IndexPath> QVSelectorView::indexPathsForSelectedItems() const {
    return collectionView_->indexPathsForSelectedItems();
}

bool QVSelectorView::allowsMultipleSelection() const {
    return collectionView_->allowsMultipleSelection();
}

void QVSelectorView::setAllowsMultipleSelection(bool allows) {
    collectionView_->setAllowsMultipleSelection(allows);
}

void QVSelectorView::applyManualSingleSelectionMode() {
    setAllowsMultipleSelection(true);
    manualSingleSelectionMode_ = true;
}

std::vector<pf::IndexPath> QVSelectorView::indexPathsForVisibleItems() const {
    // The order matters to callers in this class, which take front() and back() as the first and
    // last visible item.
    return qv_sortedIndexPathsArray(collectionView_->indexPathsForVisibleItems());
}

std::shared_ptr<pf::CollectionViewCell> QVSelectorView::cellForItemAtIndexPath(pf::IndexPath path) const {
    return collectionView_->cellForItemAtIndexPath(path);
}

bool QVSelectorView::isItemVisibleAtIndexPath(pf::IndexPath path) const {
    return cellForItemAtIndexPath(path) != nullptr;
}

bool QVSelectorView::shouldHighlightItemAtIndexPath(pf::CollectionView&, pf::IndexPath path) {
    // In edit mode highlighting, selecting and deselecting are all refused; taps are handled by
    // the recognizer that leads to didTap.
    if (isInEditMode()) return false;
    if (auto d = delegate())
        if (auto answer = d->selectorViewShouldHighlightItemAtIndexPath(*this, path)) return *answer;
    return true;
}

bool QVSelectorView::shouldSelectItemAtIndexPath(pf::CollectionView&, pf::IndexPath path) {
    if (isInEditMode()) return false;
    auto d = delegate();
    if (!d) return true;
    // Only an explicit false stops the selection; no answer counts as consent.
    if (auto answer = d->selectorViewShouldSelectItemAtIndexPath(*this, path); answer && !*answer) return false;
    // Sent only once the selection has been allowed, so the delegate does not hear of a selection
    // that it has just refused.
    d->selectorViewWillSelectItemAtIndexPath(*this, path);
    return true;
}

bool QVSelectorView::shouldDeselectItemAtIndexPath(pf::CollectionView&, pf::IndexPath path) {
    if (isInEditMode()) return false;
    if (auto d = delegate())
        if (auto answer = d->selectorViewShouldDeselectItemAtIndexPath(*this, path)) return *answer;
    return true;
}

void QVSelectorView::didSelectItemAtIndexPath(pf::CollectionView&, pf::IndexPath path) {
    if (auto d = delegate()) d->selectorViewDidSelectItemAtIndexPath(*this, path);
}

void QVSelectorView::didDeselectItemAtIndexPath(pf::CollectionView&, pf::IndexPath path) {
    if (auto d = delegate()) d->selectorViewDidDeselectItemAtIndexPath(*this, path);
}

// MARK: Scrolling

void QVSelectorView::scrollToTop() {
    collectionView_->setContentOffset({0, 0}, true);
}

void QVSelectorView::scrollItemAtIndexPath(std::optional<pf::IndexPath> path, bool animated,
                                           QVSelectorViewScrollPosition position) {
    // An empty path is a normal case: autoScrollItemAtIndexPath passes one when the item has no
    // neighbour to reveal.
    if (!path || position == QVSelectorViewScrollPositionNone) return;
    // A bar without its length yet would scroll by the item's own offset from a zero-length
    // window onto it and keep that offset once it is laid out: it scrolls in its next layout pass.
    if (boundsLengthAlongBar() <= 0) {
        indexPathToScrollToOnLayout_ = path;
        scrollingPositionOnLayout_ = position;
        setNeedsLayout();
        return;
    }
    // The automatic position is turned into a concrete one, with which autoScrollItemAtIndexPath
    // calls back here; the recursion therefore goes one level deep.
    if (position == QVSelectorViewScrollPositionAuto) {
        autoScrollItemAtIndexPath(*path, animated);
        return;
    }
    collectionView_->scrollToItem(*path, translateScrollPoistion(position), animated);
}

// Start, centre and end are relative to the scroll direction: Start means top when scrolling
// vertically and left otherwise.
pf::CollectionViewScrollPosition QVSelectorView::translateScrollPoistion(unsigned position) const {
    switch (position) {
        case QVSelectorViewScrollPositionNone:
            return pf::CollectionViewScrollPositionNone;
        case QVSelectorViewScrollPositionCenter:
            return scrollsVertically_ ? pf::CollectionViewScrollPositionCenteredVertically
                                      : pf::CollectionViewScrollPositionCenteredHorizontally;
        case QVSelectorViewScrollPositionStart:
            return scrollsVertically_ ? pf::CollectionViewScrollPositionTop : pf::CollectionViewScrollPositionLeft;
        case QVSelectorViewScrollPositionEnd:
            return scrollsVertically_ ? pf::CollectionViewScrollPositionBottom : pf::CollectionViewScrollPositionRight;
        // The automatic position has no platform counterpart and must be resolved before this
        // call; it ends here, like an unknown number, and raises an assertion.
        default:
            MVRaiseAssertion("__objc_no", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                             MVAssertionMessage("QVSelectorViewScrollPosition %u can not be translated to "
                                                "UICollectionViewScrollPosition",
                                                position));
    }
}

void QVSelectorView::autoScrollItemAtIndexPath(pf::IndexPath path, bool animated) {
    const auto visible = indexPathsForVisibleItems();
    auto source = dataSource();
    std::optional<pf::IndexPath> target;
    QVSelectorViewScrollPosition position = QVSelectorViewScrollPositionNone;
    // At the edge of the visible range the neighbour is revealed, not the item itself. With items
    // 3 to 7 visible, path 3 scrolls item 2 to the start, 7 scrolls item 8 to the end, 5 changes
    // nothing and 12 is centred. If a single item is visible, this first branch applies.
    if (!visible.empty() && path == visible.front()) {
        if (source) target = qv_previousIndexPathOnDataSource(path, *source);
        position = QVSelectorViewScrollPositionStart;
    } else if (!visible.empty() && path == visible.back()) {
        if (source) target = qv_nextIndexPathOnDataSource(path, *source);
        position = QVSelectorViewScrollPositionEnd;
    } else if (std::find(visible.begin(), visible.end(), path) != visible.end()) {
        return;
    } else {
        target = path;
        position = QVSelectorViewScrollPositionCenter;
    }
    // target is still empty if the item is the first or last of all or there is no data source;
    // the call then does nothing.
    scrollItemAtIndexPath(target, animated, position);
}

// Chooses an item and a position for the next layout pass to restore: the start if the first item
// is visible, otherwise the end if the last one is, otherwise the middle of what is visible.
void QVSelectorView::preserveCurrentPosition() {
    const auto visible = indexPathsForVisibleItems();
    auto source = dataSource();
    if (visible.empty() || !source) {
        // With nothing on screen to hold on to, a scroll postponed earlier is dropped too.
        indexPathToScrollToOnLayout_.reset();
        scrollingPositionOnLayout_ = QVSelectorViewScrollPositionNone;
    } else if (!qv_previousIndexPathOnDataSource(visible.front(), *source)) {
        // Checked before the end, so content that fits completely stays aligned to its start.
        indexPathToScrollToOnLayout_ = visible.front();
        scrollingPositionOnLayout_ = QVSelectorViewScrollPositionStart;
    } else if (!qv_nextIndexPathOnDataSource(visible.back(), *source)) {
        indexPathToScrollToOnLayout_ = visible.back();
        scrollingPositionOnLayout_ = QVSelectorViewScrollPositionEnd;
    } else {
        // With items 5 to 9 visible, 5 / 2 = 2 picks item 7, which is centred after the change.
        indexPathToScrollToOnLayout_ = visible[visible.size() / 2];
        scrollingPositionOnLayout_ = QVSelectorViewScrollPositionCenter;
    }
}

// MARK: Gestures

const std::shared_ptr<pf::LongPressGestureRecognizer>& QVSelectorView::longPressGestureRecognizer() {
    // Created on first use, by setup or setDelegate, so both work on the same recognizer. Creation
    // calls shared_from_this and thus cannot happen in the constructor.
    if (!longPressGestureRecognizer_) {
        longPressGestureRecognizer_ = pf::LongPressGestureRecognizer::make();
        longPressGestureRecognizer_->addTarget(shared_from_this(),
                                               [this](pf::GestureRecognizer& r) { didLongPress(r); });
        // Touches are held back from the cells until it is clear whether this is a long press.
        longPressGestureRecognizer_->setDelaysTouchesBegan(true);
    }
    return longPressGestureRecognizer_;
}

void QVSelectorView::didLongPress(pf::GestureRecognizer& recognizer) {
    // A long press passes through several states; reacting to its beginning alone gives one report
    // per press.
    if (recognizer.state() != pf::GestureRecognizerState::Began) return;
    const pf::Point location = recognizer.locationInView(collectionView_.get());
    // path is empty when the press lands between items, and the delegate receives it that way.
    const auto path = collectionView_->indexPathForItemAtPoint(location);
    if (auto d = delegate(); d && d->implementsDidLongPressItemAtIndexPath())
        d->selectorViewDidLongPressItemAtIndexPath(*this, path);
}

void QVSelectorView::installTapGestureRecognizer(pf::CollectionReusableView& header) {
    // Headers are reused, and a second recognizer on the same header would report each tap twice.
    for (const auto& recognizer : header.gestureRecognizers())
        if (dynamic_cast<pf::TapGestureRecognizer*>(recognizer.get())) return;
    auto tap = pf::TapGestureRecognizer::make();
    tap->addTarget(shared_from_this(), [this](pf::GestureRecognizer& r) { didTapHeader(r); });
    header.addGestureRecognizer(tap);
}

void QVSelectorView::didTapHeader(pf::GestureRecognizer& recognizer) {
    auto header = recognizer.view();
    if (!header) return;
    // The gesture knows only the view it is attached to; the tag written when the header was
    // handed out tells which section it stands for.
    const auto path = qvSelectorIndexPathFromHeaderTag(qv_objectTag(*header));
    if (!path) return;
    if (auto d = delegate()) d->selectorViewDidTapHeaderAtIndexPath(*this, *path);
}

// MARK: Edit mode

void QVSelectorView::enterEditMode() {
    if (isInEditMode()) return;
    MVAssert(editModeDelegate(), "Edit mode delegate must be set before entering edit mode");
    // The mode changes before the cells do, so a cell dequeued from here on is configured for
    // editing as well.
    currentOperationMode_ = 1;
    // Reaches only cells on screen; the others are switched by configureCellOperationMode when
    // they are dequeued.
    transitVisibleCellsIntoEditMode();
    installEditModeTapGestureRecognizers();
    if (auto d = editModeDelegate()) d->selectorViewDidEnterEditMode(*this);
}

void QVSelectorView::leaveEditMode() {
    if (!isInEditMode()) return;
    currentOperationMode_ = 0;
    // The recognizer has to go along with the mode, because didTap asserts that the view is in
    // edit mode.
    removeEditModeTapGestureRecognizers();
    transformVisibleCellsOutOfEditMode();
    if (auto d = editModeDelegate()) d->selectorViewDidLeaveEditMode(*this);
}

void QVSelectorView::transitVisibleCellsIntoEditMode() {
    // Cells that are not a QVEditableCell keep their look in edit mode.
    for (const auto& cell : collectionView_->visibleCells())
        if (auto* editable = dynamic_cast<QVEditableCell*>(cell.get())) editable->enterEditMode();
}

void QVSelectorView::transformVisibleCellsOutOfEditMode() {
    for (const auto& cell : collectionView_->visibleCells())
        if (auto* editable = dynamic_cast<QVEditableCell*>(cell.get())) editable->leaveEditMode();
}

void QVSelectorView::installEditModeTapGestureRecognizers() {
    // One recognizer is made and kept; entering and leaving edit mode only attach and detach it.
    if (!tapGestureRecognizer_) {
        tapGestureRecognizer_ = pf::TapGestureRecognizer::make();
        tapGestureRecognizer_->addTarget(shared_from_this(), [this](pf::GestureRecognizer& r) { didTap(r); });
    }
    collectionView_->addGestureRecognizer(tapGestureRecognizer_);
}

void QVSelectorView::removeEditModeTapGestureRecognizers() {
    if (tapGestureRecognizer_) collectionView_->removeGestureRecognizer(tapGestureRecognizer_.get());
}

void QVSelectorView::configureCellOperationMode(pf::CollectionViewCell& cell) {
    if (!isInEditMode()) return;
    // Switched without animation, so a cell scrolling into view already looks edited instead of
    // changing before the user's eyes.
    if (auto* editable = dynamic_cast<QVEditableCell*>(&cell))
        pf::View::performWithoutAnimation([editable] { editable->enterEditMode(); });
}

void QVSelectorView::didTap(pf::GestureRecognizer& recognizer) {
    if (recognizer.state() != pf::GestureRecognizerState::Ended) return;
    MVAssert(isInEditMode(), "Tap recognizer appears to be active while not in edit mode");
    const pf::Point location = recognizer.locationInView(collectionView_.get());
    // Stays null if the tap misses the items; the edit mode delegate then receives an empty path.
    std::shared_ptr<pf::CollectionViewCell> cell;
    if (const auto path = collectionView_->indexPathForItemAtPoint(location))
        cell = collectionView_->cellForItemAtIndexPath(*path);
    tapRecognizerDidTapOnCell(recognizer, cell);
}

void QVSelectorView::tapRecognizerDidTapOnCell(pf::GestureRecognizer& recognizer,
                                               const std::shared_ptr<pf::CollectionViewCell>& cell) {
    // The cast is tested first because the deletion code casts the same cell by reference, which
    // would throw for another type. A tap not used for deletion falls through to the delegate.
    if (cell && dynamic_cast<QVDeletableCell*>(cell.get()) &&
        processTapFromRecgonizerWithinDeletableCell(recognizer, *cell))
        return;
    forwardCellTapToDelegate(cell);
}

bool QVSelectorView::processTapFromRecgonizerWithinDeletableCell(pf::GestureRecognizer& recognizer,
                                                                 pf::CollectionViewCell& cell) {
    // Without a delegate that can delete, a tap on the deletion target counts as an ordinary tap
    // on the cell.
    if (!isDelegateSupportsDeletion()) return false;
    auto target = dynamic_cast<QVDeletableCell&>(cell).targetViewForDeletion();
    if (!didTapRecognizedByRecognizerWasWithinView(recognizer, target.get())) return false;
    handleCellDeletion(cell);
    return true;
}

bool QVSelectorView::isDelegateSupportsDeletion() const {
    auto d = editModeDelegate();
    return d && d->implementsDeleteItemAtIndexPath();
}

bool QVSelectorView::didTapRecognizedByRecognizerWasWithinView(pf::GestureRecognizer& recognizer,
                                                               const pf::View* view) {
    if (!view) return false;
    // Compares identity: the view that was hit must be the target itself, so a hit on a subview
    // inside the target does not count.
    return hitViewForTapRecognizedByRecognizer(recognizer).get() == view;
}

std::shared_ptr<pf::View> QVSelectorView::hitViewForTapRecognizedByRecognizer(pf::GestureRecognizer& recognizer) {
    // Location and hit test both use this view's coordinates, unlike didTap, which looks up items
    // in those of the collection view.
    return hitTest(recognizer.locationInView(this), nullptr);
}

void QVSelectorView::handleCellDeletion(pf::CollectionViewCell& cell) {
    auto& deletable = dynamic_cast<QVDeletableCell&>(cell);
    // The cell hears of the deletion before the delegate is asked, and deletionCancelled takes it
    // back if the answer is no.
    deletable.deletionStarted();
    const auto path = collectionView_->indexPathForCell(cell);
    if (!path) return;
    if (shouldDeleteItemAtIndexPath(*path)) {
        // Nothing is removed here. The delegate changes the data, and the item leaves the
        // collection view when the data source reports it as deleted.
        if (auto d = editModeDelegate()) d->selectorViewDeleteItemAtIndexPath(*this, *path);
    } else {
        deletable.deletionCancelled();
    }
}

bool QVSelectorView::shouldDeleteItemAtIndexPath(pf::IndexPath path) {
    // No answer counts as consent; only an explicit false keeps the item.
    if (auto d = editModeDelegate())
        if (auto answer = d->selectorViewShouldDeleteItemAtIndexPath(*this, path)) return *answer;
    return true;
}

void QVSelectorView::forwardCellTapToDelegate(const std::shared_ptr<pf::CollectionViewCell>& cell) {
    std::optional<pf::IndexPath> path;
    if (cell) path = collectionView_->indexPathForCell(*cell);
    if (auto d = editModeDelegate()) d->selectorViewHandleEditTapOnItemAtIndexPath(*this, path);
}

// MARK: Stepping over a data source

std::optional<pf::IndexPath> qv_nextIndexPathOnDataSource(pf::IndexPath path, QVSelectorViewDataSource& dataSource) {
    long section = path.section;
    // Tries the following item and then the first item of each later section, skipping empty ones.
    // With sections of 2, 0 and 3 items, (0, 1) leads to (2, 0), and (2, 2) leads to nullopt.
    long candidate = path.item + 1;
    while (section < long(dataSource.numberOfSections())) {
        if (candidate < long(dataSource.numberOfItemsInSection(section))) return pf::IndexPath{section, candidate};
        ++section;
        candidate = 0;
    }
    return std::nullopt;
}

std::optional<pf::IndexPath> qv_previousIndexPathOnDataSource(pf::IndexPath path,
                                                              QVSelectorViewDataSource& dataSource) {
    // Within a section this is a plain step back, with no question to the data source.
    if (path.item > 0) return pf::IndexPath{path.section, path.item - 1};
    // Walks back over empty sections to the last item of one that has any. With sections of 2, 0
    // and 3 items, (2, 0) leads to (0, 1), and (0, 0) leads to nullopt.
    for (long section = path.section - 1; section >= 0; --section) {
        const long count = long(dataSource.numberOfItemsInSection(section));
        if (count > 0) return pf::IndexPath{section, count - 1};
    }
    return std::nullopt;
}

// Takes its argument by value, so sorting leaves the caller's vector as it was.
std::vector<pf::IndexPath> qv_sortedIndexPathsArray(std::vector<pf::IndexPath> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}
