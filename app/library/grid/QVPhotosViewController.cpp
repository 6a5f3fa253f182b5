/*
 * Gathers asset collections from a list of providers and shows their albums and photos in a
 * selector view. viewDidLoad builds the view and an empty-state label and starts the loads; when
 * the providers have answered, with a collection or an error, the collections that arrived go into
 * one data source for the view. Header flags and the selection mode are stored here too, so they
 * can be set before the view or the data source exists. The selected assets are kept as objects
 * beside the view's selected index paths, which lets the selection be applied again once a content
 * change has moved the items.
 */
#include "app/library/grid/QVPhotosViewController.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVSplitScreen.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/library/assets/QVAsset.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/collections/QVAssetCollection.h"
#include "app/library/collections/QVAssetCollectionProvider.h"
#include "app/library/drawer/QVAlbumCell.h"
#include "app/library/drawer/QVPhotoDrawerFonts.h"
#include "app/library/drawer/QVPhotoDrawerMetrics.h"
#include "app/library/grid/QVPhotosDataSource.h"
#include "app/toolbars/selector/QVStickyHeadersFlowLayout.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Operation.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/CollectionViewFlowLayout.h"
#include "platform/ui/widgets/Label.h"
#include "app/foundation/utilities/QVWriteFailureLog.h"

namespace {

// Metrics and fonts below depend on this mode; without a key window it is full screen, so the
// views can be built before there is one.
QVSplitScreenMode qv_photosGridSplitScreenMode() {
    auto window = qv_keyWindow();
    return window ? qv_splitScreenMode(*window) : QVSplitScreenMode(QVSplitScreenModeFullScreen);
}

struct QVPhotosGridItemSizeEntry {
    double width, height, side;
};

// Built once per process: view size (points) to the side of a square photo.
const std::vector<QVPhotosGridItemSizeEntry>& qv_photosGridViewSizeToItemSize() {
    static const std::vector<QVPhotosGridItemSizeEntry> table = [] {
        struct Row {
            double width;
            std::vector<double> heights;
            double side;
        };
        // A width can occur in several rows, so both dimensions are needed: 320 gives 78.5 at
        // height 397 but 106 at height 928. The order of the rows matters to itemSizeForViewSize,
        // which also needs at least one row, because it starts from the front entry.
        const Row rows[] = {
            {320, {397, 350, 485, 438}, 78.5},
            {397, {320}, 77},
            {350, {320}, 86},
            {485, {320}, 80},
            {438, {320}, 86},
            {375, {573, 537}, 93},
            {573, {375}, 93},
            {535, {375}, 87.5},
            {414, {640, 591}, 102},
            {640, {414}, 105},
            {598, {414}, 98},
            {768, {928, 879}, 152},
            {438, {928, 879}, 108},
            {320, {928, 879}, 106},
            {1024, {672, 623}, 145},
            {694, {672, 623}, 138},
            {507, {672, 623}, 126},
            {320, {672, 623}, 106},
            {1024, {1270, 1221}, 169},
            {639, {1270, 1221}, 127},
            {375, {1270, 1221}, 124},
            {1366, {928, 879}, 169},
            {981, {928, 879}, 161},
            {678, {928, 879}, 134},
            {375, {928, 879}, 124},
        };
        std::vector<QVPhotosGridItemSizeEntry> entries;
        // One entry per height: {375, {573, 537}, 93} becomes 375 x 573 and 375 x 537, both with
        // side 93.
        for (const Row& row : rows)
            for (double height : row.heights) entries.push_back({row.width, height, row.side});
        return entries;
    }();
    return table;
}

}  // namespace

// The controller must be owned by a shared_ptr, because building the view and loading both call
// shared_from_this.
std::shared_ptr<QVPhotosViewController> QVPhotosViewController::make(
    QVCategory category, std::vector<std::shared_ptr<pf::Object>> providers) {
    return std::make_shared<QVPhotosViewController>(category, std::move(providers));
}

QVPhotosViewController::QVPhotosViewController(QVCategory category, std::vector<std::shared_ptr<pf::Object>> providers)
    : category_(category), providers_(std::move(providers)) {
    // A null provider fails the cast too. The loading code relies on this check: it uses the
    // result of the same cast, and the providers themselves, without testing for null.
    for (const auto& provider : providers_)
        if (!dynamic_cast<const QVAssetCollectionProvider*>(provider.get()))
            MVRaiseParameterAssertion("assetCollectionProviders", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                      "Every asset collection provider must adopt QVAssetCollectionProvider");
    // One slot per provider at the same index, null until its collection arrives. A failed load
    // leaves its slot null, and readers of this list skip such slots.
    assetCollections_.assign(providers_.size(), nullptr);
}

QVPhotosViewController::~QVPhotosViewController() = default;

void QVPhotosViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    buildSelectorView();
    buildNoPhotosLabel();
    // Loading comes last, since its completion hands a data source to the selector view and shows
    // or hides the label.
    loadAssetCollections();
}

void QVPhotosViewController::viewWillAppear(bool animated) {
    QVViewController::viewWillAppear(animated);
    if (auto delegate = this->delegate()) delegate->photosViewControllerWillShowPhotos(*this);
}

void QVPhotosViewController::buildSelectorView() {
    flowLayout_ = QVStickyHeadersFlowLayout::make();
    flowLayout_->setMinimumInteritemSpacing(0);
    selectorView_ = QVSelectorView::make(pf::Rect::zero(), flowLayout_);
    selectorView_->setBackgroundColor(qv_mvViewBackgroundColor());
    selectorView_->setSpaceItemsEvenlyInBounds(false);
    selectorView_->setAnimateSectionsUpdating(true);
    selectorView_->setScrollsVertically(true);
    selectorView_->setAlwaysBounceVertical(true);
    selectorView_->setShowsScrollingIndicators(true);
    selectorView_->setAllowsMultipleSelection(allowsMultipleSelection_);
    // The height depends on the split screen mode, so the layout pass sets it again. The item size
    // is not set here at all: it needs the laid-out size of the view.
    selectorView_->setSectionHeaderSize({0, albumsSectionHeaderHeight()});
    selectorView_->setDelegate(std::dynamic_pointer_cast<QVSelectorViewDelegate>(shared_from_this()));
    auto root = view();
    selectorView_->setFrame(root->bounds());
    selectorView_->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
    root->addSubview(selectorView_);
}

double QVPhotosViewController::albumsSectionHeaderHeight() const {
    return qv_albumsSectionHeaderHeightForSplitScreenMode(*pf::Screen::mainScreen(), qv_photosGridSplitScreenMode());
}

void QVPhotosViewController::buildNoPhotosLabel() {
    noPhotosLabel_ = pf::Label::make();
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    auto table = tables ? tables->defaultTable() : nullptr;
    // Without an injector, tables or a default table the key itself serves as the text.
    noPhotosLabel_->setText(table ? (*table)["No photos"] : std::string("No photos"));
    noPhotosLabel_->setTextAlignment(pf::TextAlignment::Center);
    noPhotosLabel_->setFont(qv_noPhotosLabelFontForSplitScreenMode(qv_photosGridSplitScreenMode()));
    noPhotosLabel_->setTextColor(qv_inactiveSecondaryColor());
    // Stays hidden until a data source is installed, so a load still in progress does not look
    // like an empty library.
    noPhotosLabel_->setHidden(true);
    view()->addSubview(noPhotosLabel_);
}

// Joins the answers with operations: the completion depends on one step per provider, and a step
// is queued only when its provider succeeds or fails. The grid is therefore installed once, after
// the last answer, and a provider that has not answered holds it back. With no providers the
// completion has nothing to wait for and installs an empty data source.
void QVPhotosViewController::loadAssetCollections() {
    std::weak_ptr<QVPhotosViewController> weakSelf =
        std::static_pointer_cast<QVPhotosViewController>(shared_from_this());
    // The weak reference keeps a pending load from prolonging the controller's life; if the
    // controller is gone, nothing is installed.
    auto completion = pf::BlockOperation::withBlock([weakSelf] {
        if (auto self = weakSelf.lock()) self->installLoadedAssetCollections();
    });
    for (const auto& provider : providers_) {
        auto step = std::make_shared<pf::BlockOperation>();
        // The dependency is added before the provider is asked, so an answer that comes at once,
        // inside the call, is still waited for.
        completion->addDependency(step);
        std::weak_ptr<pf::Object> weakProvider = provider;
        auto* albums = dynamic_cast<QVAssetCollectionProvider*>(provider.get());
        (void)albums->assetCollectionWithSuccess(
            [weakSelf, weakProvider, step](std::shared_ptr<pf::Object> collection) {
                // The collection is stored by the step and not directly in the callback, so the
                // slots are written on the main queue whichever thread the provider answers on.
                step->addExecutionBlock([weakSelf, weakProvider, collection] {
                    auto self = weakSelf.lock();
                    auto provider = weakProvider.lock();
                    if (!self || !provider) return;
                    // The slot is found by looking up the provider, not by order of arrival: if
                    // three unequal providers answer in the order third, first, second, their
                    // collections still land in slots 2, 0 and 1.
                    for (std::size_t i = 0; i < self->providers_.size(); ++i)
                        if (self->providers_[i] == provider || self->providers_[i]->isEqual(*provider)) {
                            self->assetCollections_[i] = collection;
                            break;
                        }
                });
                pf::OperationQueue::main()->addOperation(step);
            },
            [step](const pf::Error& error) {
                // A photo library that cannot be made in a data folder refusing writes has no
                // albums: the launch has said why.
                QVLogWriteFailure("An album cannot be shown: %s", qv_errorCauseDescription(error).c_str());
                // The slot keeps its placeholder; the step still runs so that the grid is built
                // from the providers that did answer.
                step->addExecutionBlock([] {});
                pf::OperationQueue::main()->addOperation(step);
            });
    }
    pf::OperationQueue::main()->addOperation(completion);
}

// Empty slots are dropped, so sections count loaded collections and not providers: if the second
// of three providers fails, the third one's collection takes sections 2 and 3. The cast keeps out
// objects that the data source does not accept.
void QVPhotosViewController::installLoadedAssetCollections() {
    std::vector<std::shared_ptr<pf::Object>> loaded;
    for (const auto& collection : assetCollections_)
        if (collection && dynamic_cast<const QVAssetCollection*>(collection.get())) loaded.push_back(collection);
    setDataSource(QVPhotosDataSource::make(category_, std::move(loaded)));
    // The delegate is told after the data source is set, so it can already query the grid.
    if (auto delegate = this->delegate()) delegate->photosViewControllerDidLoadAssetCollection(*this);
}

void QVPhotosViewController::setDataSource(std::shared_ptr<QVPhotosDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    // The stored flags are copied before the selector view receives the data source, so that it
    // finds them in place when it asks about headers and cells. A null data source is passed on as
    // it is.
    if (dataSource_) {
        dataSource_->setShouldDisplayHeaderForAssetSections(shouldDisplayHeaderForAssetSections_);
        dataSource_->setShouldDisplayHeaderForAssetCollectionSections(shouldDisplayHeaderForAssetCollectionSections_);
        dataSource_->setAllowsMultipleSelection(allowsMultipleSelection_);
    }
    if (selectorView_) selectorView_->setDataSource(dataSource_);
    updateNoPhotosVisibility();
}

// Tells "not loaded" from "empty": without a data source the label is hidden, and with one it
// shows only if no section has items. Album entries count as items, so a library with albums but
// no photos does not show it.
void QVPhotosViewController::updateNoPhotosVisibility() {
    if (!noPhotosLabel_) return;
    if (!dataSource_) {
        noPhotosLabel_->setHidden(true);
        return;
    }
    std::size_t items = 0;
    const std::size_t sections = dataSource_->numberOfSections();
    // The sum stops at the first section that has items, since only zero or not zero matters.
    for (std::size_t s = 0; s < sections && items == 0; ++s) items += dataSource_->numberOfItemsInSection(long(s));
    noPhotosLabel_->setHidden(items != 0);
}

void QVPhotosViewController::viewDidLayoutSubviews() {
    updateDrawerLayoutForDrawerSize(view()->bounds().size);
    QVViewController::viewDidLayoutSubviews();
}

void QVPhotosViewController::updateDrawerLayoutForDrawerSize(pf::Size size) {
    // A view not laid out yet has no size to look up: its first layout comes with one.
    if (!selectorView_ || size.width <= 0 || size.height <= 0) return;
    // Set before the layout is invalidated below, so that the new layout is computed from the new
    // size, spacing and header height.
    selectorView_->setItemSize(itemSizeForViewSize(size));
    selectorView_->setMinimumLineSpacing(cellSpacing());
    selectorView_->setSectionHeaderSize({0, albumsSectionHeaderHeight()});
    flowLayout_->invalidateLayout();
    // The label's bottom lies 44 points under the top bars, centred across the view.
    noPhotosLabel_->sizeToFit();
    const pf::Rect bounds = view()->bounds();
    const pf::Size label = noPhotosLabel_->frame().size;
    // With a top guide of 64 and a label 20 high, y is 88 and the bottom edge lies at 108, which
    // is 64 + 44.
    noPhotosLabel_->setFrame(pf::Rect::make(bounds.origin.x + (bounds.size.width - label.width) / 2,
                                            topLayoutGuideLength() + 44 - label.height, label.width, label.height));
}

// Takes an exact key if there is one, otherwise the key at the smallest straight-line distance in
// width and height. For 375 x 529 the nearest key is 375 x 537, 8 points away, so the side is 93.
pf::Size QVPhotosViewController::itemSizeForViewSize(pf::Size size) {
    const auto& table = qv_photosGridViewSizeToItemSize();
    for (const auto& entry : table)
        if (entry.width == size.width && entry.height == size.height) return {entry.side, entry.side};
    // A developer's note, not a failure: the nearest key serves. The desktop's photo drawer is
    // 375 x 529 points on a 667-point phone, a size the table lacks.
    MVLogDebug("viewSizeToItemSize is expected to contain a key for every possible view size (%g x %g)", size.width,
               size.height);
    // Of two equally near keys the first listed wins.
    const QVPhotosGridItemSizeEntry* nearest = &table.front();
    float best = INFINITY;
    for (const auto& entry : table) {
        const float dx = float(entry.width - size.width), dy = float(entry.height - size.height);
        const float distance = std::sqrt(dx * dx + dy * dy);
        // Strictly less, so a later key at the same distance does not replace an earlier one.
        if (distance < best) {
            best = distance;
            nearest = &entry;
        }
    }
    return {nearest->side, nearest->side};
}

double QVPhotosViewController::cellSpacing() {
    return qv_cellSpacingForTraitCollection(*pf::Screen::mainScreen(), view()->traitCollection(),
                                            qv_photosGridSplitScreenMode());
}

// Albums share the line evenly after the gaps between them are taken out: 375 points wide with two
// per line and a spacing of 1 gives (375 - 1) / 2 = 187. They keep the photo item's height.
// Photos, and any item asked for before there is a data source, get the view's item size.
std::optional<pf::Size> QVPhotosViewController::selectorViewSizeForCellAtIndexPath(QVSelectorView& view,
                                                                                   pf::IndexPath path) {
    if (dataSource_ && dataSource_->cellClassForIndexPath(path).isSubclassOf(QVAlbumCell::staticClass())) {
        // At least one per line, because n is the divisor below.
        const double n =
            double(std::max<std::uint64_t>(1, qv_photosViewAlbumsPerLineForSplitScreenMode(
                                                  *pf::Screen::mainScreen(), qv_photosGridSplitScreenMode())));
        const double width = (view.bounds().size.width - (n - 1) * view.minimumLineSpacing()) / n;
        return pf::Size{width, view.itemSize().height};
    }
    return view.itemSize();
}

std::optional<pf::EdgeInsets> QVPhotosViewController::selectorViewInsetForSectionAtIndex(QVSelectorView& view,
                                                                                         long section) {
    // The top gap separates a section from what lies above it. Without collection headers the
    // first section gets none, and with a single provider neither does its photo section: two
    // providers give section 0 no gap and sections 1 to 3 one line spacing each.
    pf::EdgeInsets insets;
    if (shouldDisplayHeaderForAssetCollectionSections_ || (section != 0 && providers_.size() >= 2))
        insets.top = view.minimumLineSpacing();
    return insets;
}

void QVPhotosViewController::setAllowsMultipleSelection(bool allows) {
    allowsMultipleSelection_ = allows;
    if (selectorView_) selectorView_->setAllowsMultipleSelection(allows);
    if (dataSource_) dataSource_->setAllowsMultipleSelection(allows);
    // Comes last because the cells are styled by the data source, which must already hold the new
    // mode.
    updateVisibleCellsStyle();
}

void QVPhotosViewController::setShouldDisplayHeaderForAssetSections(bool display) {
    shouldDisplayHeaderForAssetSections_ = display;
    if (dataSource_) dataSource_->setShouldDisplayHeaderForAssetSections(display);
    // Whether a section has a header affects the layout, so the layout has to be computed again
    // after the flag changes.
    if (flowLayout_) flowLayout_->invalidateLayout();
}

void QVPhotosViewController::setShouldDisplayHeaderForAssetCollectionSections(bool display) {
    shouldDisplayHeaderForAssetCollectionSections_ = display;
    if (dataSource_) dataSource_->setShouldDisplayHeaderForAssetCollectionSections(display);
    if (flowLayout_) flowLayout_->invalidateLayout();
}

void QVPhotosViewController::updateVisibleCellsStyle() {
    if (!selectorView_ || !dataSource_) return;
    std::vector<std::shared_ptr<pf::CollectionViewCell>> cells;
    // A path may have no cell to return; such paths are left out, so the data source gets no null
    // cells.
    for (const pf::IndexPath& path : selectorView_->indexPathsForVisibleItems())
        if (auto cell = selectorView_->cellForItemAtIndexPath(path)) cells.push_back(std::move(cell));
    dataSource_->applyStyleToCells(cells);
}

// The kind of item decides what happens: a photo joins selectedAssets_ and is reported, while an
// album is reported without joining the list. A path outside its section's count yields a null
// item, which matches neither branch.
void QVPhotosViewController::selectorViewDidSelectItemAtIndexPath(QVSelectorView&, pf::IndexPath path) {
    auto item = dataSource_ ? dataSource_->itemForIndexPath(path) : nullptr;
    auto delegate = this->delegate();
    if (dynamic_cast<const QVAsset*>(item.get())) {
        selectedAssets_.push_back(item);
        if (delegate) delegate->photosViewControllerDidSelectAsset(*this, item);
    } else if (dynamic_cast<const QVAssetCollectionProvider*>(item.get())) {
        if (delegate) delegate->photosViewControllerDidSelectAssetCollectionProvider(*this, item);
    }
    refreshSelectedAssetsCounts();
}

void QVPhotosViewController::selectorViewDidDeselectItemAtIndexPath(QVSelectorView&, pf::IndexPath path) {
    auto item = dataSource_ ? dataSource_->itemForIndexPath(path) : nullptr;
    if (dynamic_cast<const QVAsset*>(item.get())) {
        // Matched by equality because the list may hold a different object for the same asset, for
        // instance one passed to selectAssets. One entry is removed, and the delegate is told even
        // if none was found.
        auto found = std::find_if(selectedAssets_.begin(), selectedAssets_.end(),
                                  [&](const std::shared_ptr<pf::Object>& asset) { return asset->isEqual(*item); });
        if (found != selectedAssets_.end()) selectedAssets_.erase(found);
        if (auto delegate = this->delegate()) delegate->photosViewControllerDidDeselectAsset(*this, item);
    }
    refreshSelectedAssetsCounts();
}

// Replaces an asset front by its representative asset, so that this is the object looked up in the
// grid. The result has one entry per input, in the same order, duplicates included.
std::vector<std::shared_ptr<pf::Object>> QVPhotosViewController::selectableAssetsFromAssets(
    const std::vector<std::shared_ptr<pf::Object>>& assets) {
    std::vector<std::shared_ptr<pf::Object>> selectable;
    selectable.reserve(assets.size());
    for (const auto& asset : assets) {
        if (auto front = std::dynamic_pointer_cast<QVAssetFront>(asset))
            selectable.push_back(front->representativeAsset());
        else
            selectable.push_back(asset);
    }
    return selectable;
}

// Items already selected in the grid stay selected, so a caller that wants exactly these assets
// calls clearSelection first. Assets the grid does not show are kept in the list and looked up
// again at the next content change.
void QVPhotosViewController::selectAssets(const std::vector<std::shared_ptr<pf::Object>>& assets) {
    // This copy is made before selectedAssets_ is replaced, which lets
    // selectorViewContentDidChange pass that very member as the argument.
    std::vector<std::shared_ptr<pf::Object>> selectable = selectableAssetsFromAssets(assets);
    if (dataSource_ && selectorView_)
        for (const pf::IndexPath& path : dataSource_->indexPathsForAssets(selectable))
            selectorView_->selectItemAtIndexPath(path, false);
    selectedAssets_ = std::move(selectable);
    refreshSelectedAssetsCounts();
}

// Deselects in the grid and does not itself empty selectedAssets_, which
// selectorViewContentDidChange needs afterwards to restore the selection.
void QVPhotosViewController::clearSelection() {
    if (!selectorView_) return;
    for (const pf::IndexPath& path : selectorView_->indexPathsForSelectedItems())
        selectorView_->deselectItemAtIndexPath(path, false);
}

void QVPhotosViewController::clearSelectedAssets() {
    clearSelection();
    selectedAssets_.clear();
    refreshSelectedAssetsCounts();
}

// Reads the provider slots and not the data source, so collections that have arrived are included
// even before the grid is installed. Assets come in the collection's own order, whereas the grid
// shows the photos reversed.
std::vector<std::shared_ptr<pf::Object>> QVPhotosViewController::allAssets() const {
    std::vector<std::shared_ptr<pf::Object>> assets;
    for (const auto& collection : assetCollections_) {
        const auto* assetCollection = dynamic_cast<const QVAssetCollection*>(collection.get());
        if (!assetCollection) continue;
        for (const pf::Value& asset : assetCollection->assets())
            if (auto object = asset.objectAs<pf::Object>()) assets.push_back(std::move(object));
    }
    return assets;
}

void QVPhotosViewController::scrollToTop() {
    if (selectorView_) selectorView_->scrollToTop();
}

// Index paths go stale when items move: a new photo enters at item 0, so a selected photo at item
// 3 is now at item 4. The old paths are therefore cleared and the assets looked up afresh. The
// label is updated as well, because the change may have added the first item or removed the last.
void QVPhotosViewController::selectorViewContentDidChange(QVSelectorView&) {
    clearSelection();
    selectAssets(selectedAssets_);
    updateNoPhotosVisibility();
}

// Recounts from the view's selected paths instead of adjusting by one, so it is correct after any
// change. With two collections and selected paths (1, 0), (1, 4) and (3, 2), sections 0 to 3 get
// 0, 2, 0 and 1.
void QVPhotosViewController::refreshSelectedAssetsCounts() {
    if (!dataSource_ || !selectorView_) return;
    std::map<long, std::uint64_t> counts;
    for (const pf::IndexPath& path : selectorView_->indexPathsForSelectedItems()) ++counts[path.section];
    const std::size_t sections = dataSource_->numberOfSections();
    for (std::size_t s = 0; s < sections; ++s) {
        auto found = counts.find(long(s));
        // Sections without a selection are set to 0 explicitly; otherwise they would keep their
        // previous count after their last item is deselected.
        dataSource_->setSelectedItemsCount(found == counts.end() ? 0 : found->second, s);
    }
}
