/*
 * Lays out the help as a scrolling strip of boxes over a dark blur and keeps the media of the box
 * nearest the middle playing. The view is both data source and delegate of its inner collection
 * view, passing questions about content to its own data source and answering those about size and
 * spacing itself. All geometry comes from the box size, the layout direction, the screen class and
 * the window's split mode, and each layout pass works the margins out again. That pass also moves
 * the centre of attention, which, like each cell about to be shown, leads to a new choice of the
 * playing cell.
 */
#include "app/help/views/QVHelpView.h"

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "MVKit/MVAssert.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/appearance/QVSplitScreen.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/VisualEffectView.h"

namespace {
// Marks the table entries that take the centring offset.
constexpr double kQVHelpViewCenteringOffset = -1;

// Keys are boxed split screen modes, the form in which the mode lookups below take their tables. A
// mode listed twice would keep its last value.
pf::Dictionary qvHelpViewModeTable(std::initializer_list<std::pair<std::uint64_t, double>> entries) {
    pf::Dictionary table;
    for (const auto& [mode, value] : entries) table.set(qv_boxed(QVSplitScreenMode(mode)), pf::Value(value));
    return table;
}
}  // namespace

// Two steps, because setup calls shared_from_this, which works only once a shared_ptr owns the
// view. A view built through the constructor alone has no collection view.
std::shared_ptr<QVHelpView> QVHelpView::make(const pf::Rect& frame) {
    auto view = std::make_shared<QVHelpView>(frame);
    view->setup();
    return view;
}

QVHelpView::QVHelpView(const pf::Rect& frame) : pf::View(frame) {}

// The blur is added first so that it lies under the collection view. The layout is set last, since
// updateLayoutParameters does nothing until the collection view exists.
void QVHelpView::setup() {
    backgroundView_ = pf::VisualEffectView::make(pf::BlurEffectStyle::Dark, bounds());
    backgroundView_->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
    addSubview(backgroundView_);
    collectionViewLayout_ = pf::CollectionViewFlowLayout::make();
    collectionViewLayout_->setMinimumInteritemSpacing(0);
    collectionView_ = pf::CollectionView::make(bounds(), collectionViewLayout_);
    collectionView_->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
    collectionView_->setBackgroundColor(pf::Color::clear());
    collectionView_->setShowsHorizontalScrollIndicator(false);
    collectionView_->setShowsVerticalScrollIndicator(false);
    auto self = std::static_pointer_cast<QVHelpView>(shared_from_this());
    collectionView_->setDataSource(self);
    collectionView_->setDelegate(self);
    addSubview(collectionView_);
    setLayout(QVHelpViewLayoutVertical);
}

void QVHelpView::setLayout(QVHelpViewLayout layout) {
    layout_ = layout;
    updateLayoutParameters();
}

// Cell classes are registered under their own names, the identifiers cellForItemAtIndexPath
// dequeues by, and this must come before the reload. The data source is held weakly, so its owner
// has to keep it alive.
void QVHelpView::setDataSource(const std::shared_ptr<QVHelpViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    if (dataSource)
        for (const pf::Class* cls : dataSource->cellClassesForHelpView())
            collectionView_->registerCellClass(*cls, cls->name());
    reloadData();
}

// The cached text heights are keyed by index path, so they would belong to the wrong texts once
// the content changes.
void QVHelpView::reloadData() {
    textHeights_.clear();
    collectionView_->reloadData();
}

// Marking this view as well makes layoutSubviews run again, which refreshes the spacing and insets
// that the flow layout alone would keep.
void QVHelpView::invalidateLayout() {
    collectionViewLayout_->invalidateLayout();
    collectionView_->setNeedsLayout();
    setNeedsLayout();
}

void QVHelpView::traitCollectionDidChange(const pf::TraitCollection& previous) {
    pf::View::traitCollectionDidChange(previous);
    collectionViewLayout_->invalidateLayout();
}

// Insets depend on the bounds and the window's split mode, so they are renewed before the centre
// of attention moves to the new middle.
void QVHelpView::layoutSubviews() {
    pf::View::layoutSubviews();
    updateLayoutParameters();
    setCenterOfAttention(pf::Point{bounds().midX(), bounds().midY()});
}

void QVHelpView::updateLayoutParameters() {
    // Lets a layout pass that comes before setup go by without touching members not yet made.
    if (!collectionView_) return;
    collectionViewLayout_->setMinimumLineSpacing(spaceBetweenHelpItems());
    collectionViewLayout_->setScrollDirection(collectionViewScrollDirection());
    collectionView_->setContentInset(collectionViewContentInsets());
}

// The index must lie in 0 to the section count minus one. Pending layout is finished first, so
// that the item count and the scroll target are current. A section without items has no first item
// to scroll to and is left alone.
void QVHelpView::showSection(long sectionIndex, bool animated) {
    auto dataSource = dataSource_.lock();
    MVParameterAssert(dataSource && sectionIndex >= 0 && sectionIndex < dataSource->numberOfSections(),
                      "(NSUInteger)sectionIndex < [self.dataSource numberOfSections]: sectionIndex is out of bounds");
    collectionView_->layoutIfNeeded();
    if (collectionView_->numberOfItemsInSection(sectionIndex) == 0) return;
    collectionView_->scrollToItem(pf::IndexPath{sectionIndex, 0}, collectionViewScrollPosition(), animated);
}

// --- Geometry.

pf::Size QVHelpView::collectionSize() const {
    return collectionView_ ? collectionView_->bounds().size : bounds().size;
}

// The switch lies at 896, halfway between the keys, and a tie goes to the smaller box: a shorter
// side of 834 gives 390, 896 still gives 390, and 897 gives 480.
double QVHelpView::maxBoxWidthForViewSize(pf::Size size) {
    const double side = std::floor(std::min(size.width, size.height));
    // The nearest of the keys 768 and 1024.
    return std::abs(side - 768) <= std::abs(side - 1024) ? 390 : 480;
}

// The shorter side less a fixed reduction, capped by the maximum width and never below zero, so
// the box fits in either orientation.
double QVHelpView::boxSizeForViewSize(pf::Size size) {
    const double side = std::floor(std::min(size.width, size.height));
    return std::min(maxBoxWidthForViewSize(size), std::max(0.0, side - kBoxSideReduction));
}

double QVHelpView::boxSize() const {
    return boxSizeForViewSize(collectionSize());
}

// Judged by the main screen and not by this view, so a narrow split window on a large screen still
// takes the large-screen margins.
bool QVHelpView::isLargeScreen() {
    static const pf::Dictionary table = qv_heightTable({{736, false}, {1024, true}});
    return qv_boolForHeight(*pf::Screen::mainScreen(), table);
}

// Measured along the scroll direction: a length of 1024 and a box of 390 leave 317 on each side.
double QVHelpView::offsetToCenterHelpBoxInsideCollectionView() const {
    const pf::Size size = collectionSize();
    const double length = layout_ == QVHelpViewLayoutVertical ? size.height : size.width;
    return std::max(0.0, (length - boxSize()) / 2);
}

// Measured across the scroll direction. The box and its two margins fill that whole extent, which
// keeps the strip to one box per line.
double QVHelpView::sideMargin() const {
    const pf::Size size = collectionSize();
    const double across = layout_ == QVHelpViewLayoutVertical ? size.width : size.height;
    return (across - boxSize()) / 2;
}

double QVHelpView::spaceBetweenHelpItemsForLargeScreen() const {
    auto window = this->window();
    // The split mode is read from the window, so without one there is no spacing to look up.
    if (!window) return 0;
    static const pf::Dictionary vertical = qvHelpViewModeTable({{QVSplitScreenModeFullScreen, 114},
                                                                {QVSplitScreenModeLandscape50Percent, 70},
                                                                {QVSplitScreenModeLandscape30Percent, 45},
                                                                {QVSplitScreenModePortrait60Percent, 45},
                                                                {QVSplitScreenModePortrait40Percent, 45}});
    static const pf::Dictionary horizontal = qvHelpViewModeTable(
        {{QVSplitScreenModeFullScreen, 122}, {QVSplitScreenModeLandscape70Percent, 78}});
    return qv_floatForSplitScreenMode(*window, layout_ == QVHelpViewLayoutVertical ? vertical : horizontal);
}

double QVHelpView::spaceBetweenHelpItems() const {
    return isLargeScreen() ? spaceBetweenHelpItemsForLargeScreen() : kPhoneSpacing;
}

// A horizontal strip always starts with its first box centred. A vertical one uses a fixed margin
// per mode, or the centring offset where the table holds the marker; -1 cannot be confused with
// the other entries, which are all positive. Without a window the full-screen entry applies, 114.
double QVHelpView::leadingHelpItemMarginForLargeScreen() const {
    if (layout_ == QVHelpViewLayoutHorizontal) return offsetToCenterHelpBoxInsideCollectionView();
    auto window = this->window();
    static const pf::Dictionary table = qvHelpViewModeTable({{QVSplitScreenModeFullScreen, 114},
                                                             {QVSplitScreenModeLandscape50Percent, 67},
                                                             {QVSplitScreenModePortrait60Percent, 67},
                                                             {QVSplitScreenModePortrait40Percent,
                                                              kQVHelpViewCenteringOffset}});
    const double value = window ? qv_floatForSplitScreenMode(*window, table)
                                : qv_objectForSplitScreenMode(QVSplitScreenMode(QVSplitScreenModeFullScreen), table).doubleValue();
    return value == kQVHelpViewCenteringOffset ? offsetToCenterHelpBoxInsideCollectionView() : value;
}

double QVHelpView::leadingHelpItemMargin() const {
    return isLargeScreen() ? leadingHelpItemMarginForLargeScreen() : kPhoneSpacing;
}

// On a large screen this room after the last box lets it scroll to the middle.
double QVHelpView::trailingHelpItemMargin() const {
    return isLargeScreen() ? offsetToCenterHelpBoxInsideCollectionView() : kPhoneSpacing;
}

pf::EdgeInsets QVHelpView::collectionViewContentInsets() const {
    if (layout_ == QVHelpViewLayoutVertical) return pf::EdgeInsets{leadingHelpItemMargin(), 0, trailingHelpItemMargin(), 0};
    return pf::EdgeInsets{0, leadingHelpItemMargin(), 0, trailingHelpItemMargin()};
}

// The gap between sections is the trailing inset of each section but the last. The last has none,
// because the trailing content inset already follows it and a gap on top would push its box past
// the centre.
pf::EdgeInsets QVHelpView::collectionViewSectionInsetsForLastSection(bool lastSection) const {
    const double space = lastSection ? 0 : spaceBetweenHelpItems();
    const double side = sideMargin();
    if (layout_ == QVHelpViewLayoutVertical) return pf::EdgeInsets{0, side, space, side};
    return pf::EdgeInsets{side, 0, side, space};
}

pf::CollectionViewScrollDirection QVHelpView::collectionViewScrollDirection() const {
    return layout_ == QVHelpViewLayoutVertical ? pf::CollectionViewScrollDirection::Vertical
                                               : pf::CollectionViewScrollDirection::Horizontal;
}

unsigned QVHelpView::collectionViewScrollPosition() const {
    if (layout_ == QVHelpViewLayoutVertical)
        return shouldScrollToCenter() ? pf::CollectionViewScrollPositionCenteredVertically
                                      : pf::CollectionViewScrollPositionTop;
    return shouldScrollToCenter() ? pf::CollectionViewScrollPositionCenteredHorizontally
                                  : pf::CollectionViewScrollPositionLeft;
}

// --- Centre of attention.

void QVHelpView::setCenterOfAttention(pf::Point point) {
    // Repeated layout passes with the same middle stop here and do not start the playing cell
    // again.
    if (point.x == centerOfAttention_.x && point.y == centerOfAttention_.y) return;
    centerOfAttention_ = point;
    updateAnimatingCells();
}

void QVHelpView::updateAnimatingCells() {
    updateAnimatingCellsWithCells(collectionView_->visibleCells());
}

// Empty input gives no index, and on a tie the earlier centre wins. For centres at (0, 100) and
// (0, 500) and the point (0, 280), the distances are 180 and 220, so the index is 0.
std::optional<std::size_t> QVHelpView::indexOfNearestCenter(const std::vector<pf::Point>& centers, pf::Point point) {
    std::optional<std::size_t> best;
    double bestDistance = DBL_MAX;
    for (std::size_t i = 0; i < centers.size(); ++i) {
        const double distance = std::hypot(centers[i].x - point.x, centers[i].y - point.y);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

void QVHelpView::updateAnimatingCellsWithCells(const std::vector<std::shared_ptr<pf::CollectionViewCell>>& cells) {
    // Cell centres are in the collection view's coordinates, while the centre of attention is in
    // this view's, so the point is converted before distances are taken.
    const pf::Point center = convertPointToView(centerOfAttention_, collectionView_.get());
    std::vector<pf::Point> centers;
    centers.reserve(cells.size());
    for (const auto& cell : cells) centers.push_back(cell->center());
    const auto nearest = indexOfNearestCenter(centers, center);
    setCellAtCenterOfAttention(nearest ? cells[*nearest] : nullptr);
}

// A nearest cell that cannot animate, such as a text, or no cell at all leaves the current
// animating cell as it is.
void QVHelpView::setCellAtCenterOfAttention(const std::shared_ptr<pf::CollectionViewCell>& cell) {
    cellAtCenterOfAttention_ = cell;
    if (auto animatable = std::dynamic_pointer_cast<QVHelpViewAnimatableCell>(cell)) setAnimatingCell(animatable);
}

// The previous cell is stopped before the new one starts, so two never play on this view's
// account. Start is sent even when the cell is unchanged, so a cell's start must bear being called
// repeatedly. The cell is held weakly and may have gone by the next change.
void QVHelpView::setAnimatingCell(const std::shared_ptr<QVHelpViewAnimatableCell>& cell) {
    auto current = animatingCell_.lock();
    if (current && current != cell) current->animatableCellStopAnimation();
    animatingCell_ = cell;
    if (cell) cell->animatableCellStartAnimation();
}

// --- Collection view roles.

void QVHelpView::helpResourceCellFailedLoadingResourceWithError(QVHelpResourceCell&,
                                                                const std::optional<pf::Error>& error) {
    if (auto delegate = delegate_.lock()) delegate->helpViewFailedToLoadContentWithError(*this, error);
}

long QVHelpView::numberOfSections(pf::CollectionView&) {
    auto dataSource = dataSource_.lock();
    return dataSource ? dataSource->numberOfSections() : 0;
}

long QVHelpView::numberOfItemsInSection(pf::CollectionView&, long section) {
    auto dataSource = dataSource_.lock();
    return dataSource ? dataSource->numberOfItemsInSection(section) : 0;
}

std::shared_ptr<pf::CollectionViewCell> QVHelpView::cellForItemAtIndexPath(pf::CollectionView& collectionView,
                                                                           pf::IndexPath path) {
    auto dataSource = dataSource_.lock();
    MVParameterAssert(dataSource, "The help view has no data source");
    const pf::Class& cls = dataSource->cellClassForIndexPath(path);
    auto cell = collectionView.dequeueReusableCell(cls.name(), path);
    dataSource->prepareCellForDisplay(*cell, path);
    return cell;
}

void QVHelpView::willDisplayCell(pf::CollectionView&, pf::CollectionViewCell& cell, pf::IndexPath) {
    // The cell arrives as a plain reference; its shared pointer is needed to compare it with the
    // visible cells and to hold it weakly later.
    auto shared = std::static_pointer_cast<pf::CollectionViewCell>(cell.shared_from_this());
    if (auto resource = std::dynamic_pointer_cast<QVHelpResourceCell>(shared))
        resource->setDelegate(std::static_pointer_cast<QVHelpView>(shared_from_this()));
    auto cells = collectionView_->visibleCells();
    // The cell about to appear may not be among the visible ones yet. Adding it lets it compete
    // for the centre at once.
    if (std::find(cells.begin(), cells.end(), shared) == cells.end()) cells.push_back(shared);
    updateAnimatingCellsWithCells(cells);
}

std::optional<pf::Size> QVHelpView::sizeForItemAtIndexPath(pf::CollectionView&, pf::IndexPath path) {
    const double side = boxSize();
    auto dataSource = dataSource_.lock();
    if (!dataSource) return pf::Size{side, side};
    // A text as tall as its lines at the box's width.
    auto& known = textHeights_[{path.section, path.item}];
    // Each cache entry holds the width it was measured at and the height, so a new box size
    // measures the text again. A height of 0 means the item has no text; real texts are raised to
    // at least 1 to stay distinct from that.
    if (known.first != side) {
        const std::optional<std::string> text = dataSource->textForIndexPath(path);
        known = {side, text ? std::max(1.0, QVHelpTextCell::heightOfText(*text, side)) : 0.0};
    }
    if (known.second <= 0) return pf::Size{side, side};
    const double lines = known.second;
    if (layout_ == QVHelpViewLayoutVertical) return pf::Size{side, lines};
    // In a horizontal strip a text is at least as tall as the box and otherwise no taller than the
    // collection view. With a box of 390 and a view height of 500, lines of 600 give 500 and lines
    // of 200 give 390.
    return pf::Size{side, std::max(side, std::min(lines, collectionSize().height))};
}

std::optional<pf::EdgeInsets> QVHelpView::insetForSectionAtIndex(pf::CollectionView& collectionView, long section) {
    return collectionViewSectionInsetsForLastSection(section + 1 >= collectionView.numberOfSections());
}

// The same value updateLayoutParameters gives the flow layout, worked out afresh at each query so
// that it follows the current split mode.
std::optional<double> QVHelpView::minimumLineSpacingForSectionAtIndex(pf::CollectionView&, long) {
    return spaceBetweenHelpItems();
}
