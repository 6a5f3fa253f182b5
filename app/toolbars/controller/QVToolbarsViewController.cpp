/*
 * Builds the toolbars of one feature: a category bar at the screen's edge, a separator line, and a
 * pane holding a selector bar for each category and for the collections inside it. The item key
 * path ties everything together: it finds the bar, the data source and, through the feature, the
 * collection. Every layout is given twice, first for bars along the bottom and then for bars along
 * the right edge when the vertical size class is compact. Hiding the pane is done by moving the
 * separator, since the pane hangs from it. The views must be built in the order that buildViews
 * sets.
 */
#include "app/toolbars/controller/QVToolbarsViewController.h"

#include <algorithm>

#include "MVKit/MVAssert.h"
#include "app/feature/collections/QVFeatureItemMultiCollection.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/drawer/QVPhotoDrawerMetrics.h"
#include "app/library/items/QVFeaturePhotosCategory.h"
#include "app/toolbars/selector/QVFeatureItemDataSource.h"
#include "app/toolbars/selector/QVSelectorViewSelection.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/views/Window.h"

namespace {

pf::Screen& toolbarsScreen() {
    return *pf::Screen::mainScreen();
}

void toolbarsUseConstraints(pf::View& view) {
    if (pf::Status status = view.setTranslatesAutoresizingMaskIntoConstraints(false); !status) return;
}

std::uint64_t toolbarsAppearanceOf(const QVFeatureItemCollection& collection) {
    return collection.appearance().value();
}

}  // namespace

// MARK: Creation

std::shared_ptr<QVToolbarsViewController> QVToolbarsViewController::withFeature(std::shared_ptr<QVFeature> feature) {
    // Building happens here and not in the constructor because the delegates are set through
    // shared pointers to this controller, which exist only once a shared pointer owns it. The view
    // is loaded first, as each build step adds to it or constrains against it.
    MVParameterAssert(feature);
    auto controller = std::make_shared<QVToolbarsViewController>(std::move(feature));
    controller->loadViewIfNeeded();
    controller->buildViews();
    return controller;
}

QVToolbarsViewController::QVToolbarsViewController(std::shared_ptr<QVFeature> feature) : feature_(std::move(feature)) {}

std::shared_ptr<QVToolbarsViewController> QVToolbarsViewController::self() {
    return std::static_pointer_cast<QVToolbarsViewController>(shared_from_this());
}

void QVToolbarsViewController::loadView() {
    // Touches that hit none of the bars pass to the canvas behind.
    setView(QVTransparentView::make(pf::Rect::zero()));
}

// Each step needs the ones before it: the separator is placed below the category bar, the pane is
// constrained to the separator, the selector bars go into the pane, and the selections are read
// from the finished bars.
void QVToolbarsViewController::buildViews() {
    buildCategoryBar();
    buildTopSeparator();
    buildPaneView();
    buildCategories();
    fetchCurrentlySelectedItems();
}

void QVToolbarsViewController::buildCategoryBar() {
    setCategoryBar(QVCategoryBarView::make());
    updateCategoryBarColors();
    auto& bar = *categoryBar_;
    toolbarsUseConstraints(bar);
    pf::View* root = view().get();
    // One thickness serves both layouts: a value of 50 gives a bar 50 high along the bottom, or a
    // column 50 wide at the right edge.
    const double height = qv_categoryBarHeight(toolbarsScreen());
    (void)qv_makeDefaultConstraints(
        bar,
        [&bar, root, height](QVConstraintMaker& make) {
            make.add(bar.bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            make.add(bar.centerXAnchor().constraintEqualTo(root->centerXAnchor()));
            make.add(bar.widthAnchor().constraintEqualTo(root->widthAnchor()));
            make.add(bar.heightAnchor().constraintEqualToConstant(height));
        },
        [&bar, root, height](QVConstraintMaker& make) {
            make.add(bar.rightAnchor().constraintEqualTo(root->rightAnchor()));
            make.add(bar.centerYAnchor().constraintEqualTo(root->centerYAnchor()));
            make.add(bar.heightAnchor().constraintEqualTo(root->heightAnchor()));
            make.add(bar.widthAnchor().constraintEqualToConstant(height));
        });
    // The feature lists collections while the bar takes plain items, so the pointers are converted
    // into a new vector; the collections themselves stay shared.
    std::vector<QVFeatureItemPtr> categories(feature_->categories().begin(), feature_->categories().end());
    bar.setCategories(categories);
}

// The line must be in the view before it is constrained to the root, and
// updateTopSeparatorConstraints also needs the category bar to exist already.
void QVToolbarsViewController::buildTopSeparator() {
    setTopSeparator(pf::View::make(pf::Rect::zero()));
    toolbarsUseConstraints(*topSeparator_);
    updateTopSeparatorColors();
    updateTopSeparatorConstraints();
}

// Moves the line between the outer edge of the root and the inner edge of the category bar, and
// takes the pane along. With a root 150 high, a bar of 50 and a line of 1, the pane starts at 1
// when shown and at 101 when hidden, behind the bar.
void QVToolbarsViewController::updateTopSeparatorConstraints() {
    auto& line = *topSeparator_;
    pf::View* root = view().get();
    QVCategoryBarView* bar = categoryBar_.get();
    const double width = qv_toolbarSeparatorLineWidth(toolbarsScreen());
    // The old constraints must go first, or the line's top would be tied to the root and to the
    // category bar at once.
    qv_uninstallAllConstraints(line);
    if (!isPaneViewHidden_) {
        (void)qv_makeDefaultConstraints(
            line,
            [&line, root, width](QVConstraintMaker& make) {
                make.add(line.leftAnchor().constraintEqualTo(root->leftAnchor()));
                make.add(line.rightAnchor().constraintEqualTo(root->rightAnchor()));
                make.add(line.topAnchor().constraintEqualTo(root->topAnchor()));
                make.add(line.heightAnchor().constraintEqualToConstant(width));
            },
            [&line, root, width](QVConstraintMaker& make) {
                make.add(line.topAnchor().constraintEqualTo(root->topAnchor()));
                make.add(line.bottomAnchor().constraintEqualTo(root->bottomAnchor()));
                make.add(line.leftAnchor().constraintEqualTo(root->leftAnchor()));
                make.add(line.widthAnchor().constraintEqualToConstant(width));
            });
    } else {
        (void)qv_makeDefaultConstraints(
            line,
            [&line, root, bar, width](QVConstraintMaker& make) {
                make.add(line.leftAnchor().constraintEqualTo(root->leftAnchor()));
                make.add(line.rightAnchor().constraintEqualTo(root->rightAnchor()));
                make.add(line.topAnchor().constraintEqualTo(bar->topAnchor()));
                make.add(line.heightAnchor().constraintEqualToConstant(width));
            },
            [&line, root, bar, width](QVConstraintMaker& make) {
                make.add(line.topAnchor().constraintEqualTo(root->topAnchor()));
                make.add(line.bottomAnchor().constraintEqualTo(root->bottomAnchor()));
                make.add(line.leftAnchor().constraintEqualTo(bar->leftAnchor()));
                make.add(line.widthAnchor().constraintEqualToConstant(width));
            });
    }
}

// The pane gets no constraints of its own for the hidden state: its position along the sliding
// axis comes from the separator alone, so changing the separator's constraints is enough to hide
// or show it.
void QVToolbarsViewController::buildPaneView() {
    setPaneView(QVPaneView::make(pf::Rect::make(0, 0, 1, 1)));
    auto& pane = *paneView_;
    pane.setBackgroundColor(qv_backgroundColor());
    toolbarsUseConstraints(pane);
    pf::View* root = view().get();
    pf::View* line = topSeparator_.get();
    const double height = qv_toolbarHeight(toolbarsScreen());
    (void)qv_makeDefaultConstraints(
        pane,
        [&pane, root, line, height](QVConstraintMaker& make) {
            make.add(pane.heightAnchor().constraintEqualToConstant(height));
            make.add(pane.widthAnchor().constraintEqualTo(root->widthAnchor()));
            make.add(pane.centerXAnchor().constraintEqualTo(root->centerXAnchor()));
            make.add(pane.topAnchor().constraintEqualTo(line->bottomAnchor()));
        },
        [&pane, root, line, height](QVConstraintMaker& make) {
            make.add(pane.widthAnchor().constraintEqualToConstant(height));
            make.add(pane.heightAnchor().constraintEqualTo(root->heightAnchor()));
            make.add(pane.centerYAnchor().constraintEqualTo(root->centerYAnchor()));
            make.add(pane.leftAnchor().constraintEqualTo(line->rightAnchor()));
        });
}

// Only the data sources are emptied, not the bars, so a second run with the same categories would
// meet the assertion on existing keys in addBottomBar.
void QVToolbarsViewController::buildCategories() {
    dataSources_.clear();
    for (const auto& category : feature_->categories()) buildCategory(category);
}

// The bar joins the pane before it is constrained, because its constraints refer to the pane's
// bottom view. The bars of the nested collections follow, each under its own key path.
void QVToolbarsViewController::buildCategory(const QVFeatureItemCollectionPtr& category) {
    auto bar = createBarForItemCollection(category);
    addBottomBar(bar, category->keyPath());
    constrainBottomBar(bar, *category);
    buildTopBarsForCategory(category);
}

// The category's appearance decides how the bar fills the bottom view. Presets fill it except for
// 1 unit on the side of the category bar. The drawer leaves the same unit but has the fixed
// thickness of one item and no constraint on the opposite edge, so any space left over lies on the
// side away from the category bar. Other appearances fill the view completely.
void QVToolbarsViewController::constrainBottomBar(const std::shared_ptr<QVSelectorView>& bar,
                                                  const QVFeatureItemCollection& category) {
    toolbarsUseConstraints(*bar);
    QVSelectorView& b = *bar;
    pf::View* bottom = paneView_->bottomView().get();
    const pf::Size drawerItem = qv_photoDrawerItemSize(toolbarsScreen());
    switch (toolbarsAppearanceOf(category)) {
        case QVFeatureItemCollectionAppearancePresets:
            (void)qv_makeDefaultConstraints(
                b,
                [&b, bottom](QVConstraintMaker& make) {
                    make.add(b.leftAnchor().constraintEqualTo(bottom->leftAnchor()));
                    make.add(b.rightAnchor().constraintEqualTo(bottom->rightAnchor()));
                    make.add(b.topAnchor().constraintEqualTo(bottom->topAnchor()));
                    make.add(b.bottomAnchor().constraintEqualTo(bottom->bottomAnchor(), -1));
                },
                [&b, bottom](QVConstraintMaker& make) {
                    make.add(b.topAnchor().constraintEqualTo(bottom->topAnchor()));
                    make.add(b.bottomAnchor().constraintEqualTo(bottom->bottomAnchor()));
                    make.add(b.leftAnchor().constraintEqualTo(bottom->leftAnchor()));
                    make.add(b.rightAnchor().constraintEqualTo(bottom->rightAnchor(), -1));
                });
            break;
        case QVFeatureItemCollectionAppearanceDrawer:
            (void)qv_makeDefaultConstraints(
                b,
                [&b, bottom, drawerItem](QVConstraintMaker& make) {
                    make.add(b.leftAnchor().constraintEqualTo(bottom->leftAnchor()));
                    make.add(b.rightAnchor().constraintEqualTo(bottom->rightAnchor()));
                    make.add(b.bottomAnchor().constraintEqualTo(bottom->bottomAnchor(), -1));
                    make.add(b.heightAnchor().constraintEqualToConstant(drawerItem.height));
                },
                [&b, bottom, drawerItem](QVConstraintMaker& make) {
                    make.add(b.topAnchor().constraintEqualTo(bottom->topAnchor()));
                    make.add(b.bottomAnchor().constraintEqualTo(bottom->bottomAnchor()));
                    make.add(b.rightAnchor().constraintEqualTo(bottom->rightAnchor(), -1));
                    make.add(b.widthAnchor().constraintEqualToConstant(drawerItem.width));
                });
            break;
        default: {
            // Pinning all four edges does not depend on the orientation, so one maker serves both
            // layouts.
            auto allEdges = [&b, bottom](QVConstraintMaker& make) {
                make.add(b.leftAnchor().constraintEqualTo(bottom->leftAnchor()));
                make.add(b.rightAnchor().constraintEqualTo(bottom->rightAnchor()));
                make.add(b.topAnchor().constraintEqualTo(bottom->topAnchor()));
                make.add(b.bottomAnchor().constraintEqualTo(bottom->bottomAnchor()));
            };
            (void)qv_makeDefaultConstraints(b, allEdges, allEdges);
            break;
        }
    }
}

// In a multi collection the direct children are sections, which get no top bar of their own; their
// items are gathered into one list instead. Two sections with 5 and 3 items give 8 candidates.
void QVToolbarsViewController::buildTopBarsForCategory(const QVFeatureItemCollectionPtr& category) {
    std::vector<QVFeatureItemPtr> candidates;
    if (dynamic_cast<const QVFeatureItemMultiCollection*>(category.get())) {
        for (const auto& section : category->items())
            if (auto sectionCollection = std::dynamic_pointer_cast<QVFeatureItemCollection>(section))
                candidates.insert(candidates.end(), sectionCollection->items().begin(),
                                  sectionCollection->items().end());
    } else {
        candidates = category->items();
    }
    for (const auto& candidate : candidates) {
        // Plain items open no further bar and are skipped. Collections nested deeper than these
        // candidates are not visited.
        auto collection = std::dynamic_pointer_cast<QVFeatureItemCollection>(candidate);
        if (!collection) continue;
        auto bar = createBarForItemCollection(collection);
        addTopBar(bar, collection->keyPath());
        toolbarsUseConstraints(*bar);
        QVSelectorView& b = *bar;
        pf::View* top = paneView_->topView().get();
        auto allEdges = [&b, top](QVConstraintMaker& make) {
            make.add(b.leftAnchor().constraintEqualTo(top->leftAnchor()));
            make.add(b.rightAnchor().constraintEqualTo(top->rightAnchor()));
            make.add(b.topAnchor().constraintEqualTo(top->topAnchor()));
            make.add(b.bottomAnchor().constraintEqualTo(top->bottomAnchor()));
        };
        (void)qv_makeDefaultConstraints(b, allEdges, allEdges);
    }
}

// Creates a bar with its look, selection mode, sizes and data source, but leaves adding it to the
// pane and setting its delegates to the caller. The data source is also stored under the key path,
// where showCollection and hideCollection look for it.
std::shared_ptr<QVSelectorView> QVToolbarsViewController::createBarForItemCollection(
    const QVFeatureItemCollectionPtr& collection) {
    auto bar = QVSelectorView::make(pf::Rect::zero());
    const bool photos = dynamic_cast<const QVFeaturePhotosCategory*>(collection.get()) != nullptr;
    bar->setBackgroundColor(photos ? qv_mvViewBackgroundColor() : qv_backgroundColor());
    bar->setSpaceItemsEvenlyInBounds(!photos);
    bar->setMinimumLineSpacing(1);
    if (collection->isOneOfManyCollection() || photos) bar->applyManualSingleSelectionMode();
    configureItemAndHeaderSizeForBar(*bar, *collection);
    // The flow layout starts out vertical and the platform sends no trait change when the
    // controller first joins a window, so the bar takes the direction of the current traits now.
    bar->setScrollsVertically(view()->traitCollection().verticalSizeClass == pf::UserInterfaceSizeClass::Compact);
    auto dataSource = QVFeatureItemDataSource::dataSourceForCollection(collection);
    dataSources_[collection->keyPath()] = dataSource;
    bar->setDataSource(dataSource);
    // Index path (0, 0) is valid only if there is a first section with at least one item, so both
    // counts are checked, the section count first. The data source has to be set before this, as
    // the selection refers to its items.
    if (collection->firstItemIsInitiallySelected() && dataSource->numberOfSections() > 0 &&
        dataSource->numberOfItemsInSection(0) > 0)
        bar->selectItemAtIndexPath(pf::IndexPath::make(0, 0), false);
    return bar;
}

void QVToolbarsViewController::configureItemAndHeaderSizeForBar(QVSelectorView& bar,
                                                                const QVFeatureItemCollection& collection) {
    // Sizes that follow the vertical size class read the screen the bar is shown on.
    auto window = bar.window();
    // A bar that has just been created is in no window yet, so its first sizes come from the main
    // screen; traitCollectionDidChange runs this again later.
    pf::Screen& screen = window && window->screen() ? *window->screen() : toolbarsScreen();
    switch (toolbarsAppearanceOf(collection)) {
        case QVFeatureItemCollectionAppearanceTools:
            bar.setItemSize(qv_toolItemSize(screen));
            break;
        case QVFeatureItemCollectionAppearanceLargeImages:
        case QVFeatureItemCollectionAppearanceLargeImagesWithoutLabel:
            // A collection shown inside another one is sized for level 1, one without a visual
            // container for level 0.
            bar.setItemSize(qv_largeImageItemSizeForToolbarAtLevel(screen, collection.visualContainerItem() ? 1 : 0));
            break;
        case QVFeatureItemCollectionAppearancePresets:
            bar.setItemSize(qv_presetItemSize(screen));
            break;
        case QVFeatureItemCollectionAppearanceDrawer: {
            bar.setItemSize(qv_photoDrawerItemSize(screen));
            // The drawer bounces along its scrolling axis only: vertically when the vertical size
            // class is compact, horizontally otherwise. Both flags are set each time, so a
            // rotation leaves no old value behind.
            const bool compact = bar.traitCollection().verticalSizeClass == pf::UserInterfaceSizeClass::Compact;
            bar.setAlwaysBounceHorizontal(!compact);
            bar.setAlwaysBounceVertical(compact);
            break;
        }
        // Other appearances keep the item size the bar already has.
        default:
            break;
    }
}

// The initial selections are made in createBarForItemCollection, before the bars have a delegate,
// so they are read back here once all the bars exist.
void QVToolbarsViewController::fetchCurrentlySelectedItems() {
    for (const pf::Value& value : bars_.allValues()) {
        auto bar = value.objectAs<QVSelectorView>();
        if (bar) setCurrentlySelectedItem(qv_selectedItem(*bar), *bar);
    }
}

// Sizes and direction both depend on the vertical size class, so every bar is updated, including
// those not on show. A bar whose collection is no longer found keeps its sizes but still changes
// direction.
void QVToolbarsViewController::traitCollectionDidChange(const pf::TraitCollection& previous) {
    QVViewController::traitCollectionDidChange(previous);
    const bool compact = view()->traitCollection().verticalSizeClass == pf::UserInterfaceSizeClass::Compact;
    for (const pf::Value& value : bars_.allValues()) {
        auto bar = value.objectAs<QVSelectorView>();
        if (!bar) continue;
        if (auto collection = collectionForBar(*bar)) configureItemAndHeaderSizeForBar(*bar, *collection);
        bar->setScrollsVertically(compact);
    }
}

// Top and bottom bars share one dictionary, so a key path may be used once across both. The
// separator is attached to the bar itself and therefore appears and disappears with it.
void QVToolbarsViewController::addTopBar(const std::shared_ptr<QVSelectorView>& bar, const std::string& key) {
    MVParameterAssert(bars_[pf::Value(key)].isNil(), "Trying to add top bar for existing key: %s", key.c_str());
    bars_.setObject(pf::Value(std::static_pointer_cast<pf::Object>(bar)), pf::Value(key));
    bar->setDelegate(selfAs<QVSelectorViewDelegate>());
    bar->setEditModeDelegate(selfAs<QVSelectorViewEditModeDelegate>());
    addSeparatorToTopBar(bar);
    paneView_->topView()->addSubview(bar);
}

// The negative constant lifts the line off the bar's edge. In a bar 100 high, with a gap of 2 and
// a line of 1, the line covers 97 to 98; in the compact layout the same distances count from the
// right edge.
void QVToolbarsViewController::addSeparatorToTopBar(const std::shared_ptr<QVSelectorView>& bar) {
    auto line = pf::View::make(pf::Rect::zero());
    line->setBackgroundColor(qv_colorForCategory(feature_->featureCategory()));
    toolbarsUseConstraints(*line);
    bar->addSubview(line);
    pf::View& l = *line;
    QVSelectorView* b = bar.get();
    const double width = qv_toolbarSeparatorLineWidth(toolbarsScreen());
    const double gap = qv_toolbarSeparatorGapWidth(toolbarsScreen());
    (void)qv_makeDefaultConstraints(
        l,
        [&l, b, width, gap](QVConstraintMaker& make) {
            make.add(l.widthAnchor().constraintEqualTo(b->widthAnchor()));
            make.add(l.heightAnchor().constraintEqualToConstant(width));
            make.add(l.bottomAnchor().constraintEqualTo(b->bottomAnchor(), -gap));
            make.add(l.centerXAnchor().constraintEqualTo(b->centerXAnchor()));
        },
        [&l, b, width, gap](QVConstraintMaker& make) {
            make.add(l.heightAnchor().constraintEqualTo(b->heightAnchor()));
            make.add(l.widthAnchor().constraintEqualToConstant(width));
            make.add(l.rightAnchor().constraintEqualTo(b->rightAnchor(), -gap));
            make.add(l.centerYAnchor().constraintEqualTo(b->centerYAnchor()));
        });
}

// Registers the bar like a top bar but adds no separator line. The caller constrains it
// afterwards.
void QVToolbarsViewController::addBottomBar(const std::shared_ptr<QVSelectorView>& bar, const std::string& key) {
    MVParameterAssert(bars_[pf::Value(key)].isNil(), "Trying to add bottom bar for existing key: %s", key.c_str());
    bars_.setObject(pf::Value(std::static_pointer_cast<pf::Object>(bar)), pf::Value(key));
    bar->setDelegate(selfAs<QVSelectorViewDelegate>());
    bar->setEditModeDelegate(selfAs<QVSelectorViewEditModeDelegate>());
    paneView_->bottomView()->addSubview(bar);
}

// MARK: Lookups

std::shared_ptr<QVSelectorView> QVToolbarsViewController::barForKey(const std::string& keyPath) const {
    return bars_[pf::Value(keyPath)].objectAs<QVSelectorView>();
}

// The dictionary is searched by object, which takes a shared pointer, so one is recovered from the
// reference; the bar must therefore be owned by a shared pointer. Constness is cast away only to
// build the search value. A bar that was never added gives no key.
std::optional<std::string> QVToolbarsViewController::keyForBar(const QVSelectorView& bar) const {
    auto shared =
        std::const_pointer_cast<QVSelectorView>(std::static_pointer_cast<const QVSelectorView>(bar.shared_from_this()));
    const pf::Value& key = bars_.keyForObject(pf::Value(std::static_pointer_cast<pf::Object>(shared)));
    if (const std::string* text = key.asString()) return *text;
    return std::nullopt;
}

// The collection is looked up in the feature on each call rather than stored beside the bar. Null
// if the bar has no key, or if the item at that path is not a collection.
QVFeatureItemCollectionPtr QVToolbarsViewController::collectionForBar(const QVSelectorView& bar) const {
    auto key = keyForBar(bar);
    if (!key) return nullptr;
    return std::dynamic_pointer_cast<QVFeatureItemCollection>(feature_->itemForKeyPath(*key));
}

// Goes by the visual container and not the superitem, because a section can be a superitem without
// having a bar. An item without a visual container gives null.
std::shared_ptr<QVSelectorView> QVToolbarsViewController::barContainingItem(const QVFeatureItem& item) const {
    auto container = item.visualContainerItem();
    return container ? barForKey(container->keyPath()) : nullptr;
}

std::shared_ptr<QVSelectorView> QVToolbarsViewController::selectedCategoryBar() const {
    const auto& category = categoryBar_->selectedCategory();
    return category ? barForKey(category->keyPath()) : nullptr;
}

// Uses find because indexing the map would insert an empty entry for an unknown key.
std::shared_ptr<QVFeatureItemDataSource> QVToolbarsViewController::dataSourceForKey(const std::string& keyPath) const {
    auto found = dataSources_.find(keyPath);
    return found == dataSources_.end() ? nullptr : found->second;
}

// The bottom bar wins when both are set; the top bar counts only while there is no bottom bar.
std::shared_ptr<QVSelectorView> QVToolbarsViewController::visibleBar() const {
    return visibleBottomBar_ ? visibleBottomBar_ : visibleTopBar_;
}

QVFeatureItemCollectionPtr QVToolbarsViewController::visibleCollection() const {
    auto bar = visibleBar();
    return bar ? collectionForBar(*bar) : nullptr;
}

std::shared_ptr<pf::View> QVToolbarsViewController::visibleToolbarContentView() const {
    return paneView_->bottomView();
}

pf::YAxisAnchor QVToolbarsViewController::categoryBarTopConstraint() const {
    return categoryBar_->topAnchor();
}

pf::XAxisAnchor QVToolbarsViewController::categoryBarLeftConstraint() const {
    return categoryBar_->leftAnchor();
}

// The visible collection is derived from the visible bar, so a change is announced for both keys.
// The two bars are assigned inside one announcement, so observers are not told of a state with
// only one of them replaced. The views themselves are neither shown nor hidden here.
void QVToolbarsViewController::setVisibleBars(std::shared_ptr<QVSelectorView> top,
                                              std::shared_ptr<QVSelectorView> bottom) {
    changeValue("visibleCollection", [&] {
        changeValue("visibleBar", [&] {
            visibleTopBar_ = std::move(top);
            visibleBottomBar_ = std::move(bottom);
        });
    });
}

// MARK: Views and colours

void QVToolbarsViewController::setCategoryBar(std::shared_ptr<QVCategoryBarView> categoryBar) {
    if (categoryBar_) categoryBar_->removeFromSuperview();
    categoryBar_ = std::move(categoryBar);
    // Null is accepted and just removes the old bar, but the build and colour methods dereference
    // the category bar and need one to be set.
    if (!categoryBar_) return;
    categoryBar_->setDelegate(selfAs<QVCategoryBarViewDelegate>());
    view()->addSubview(categoryBar_);
}

void QVToolbarsViewController::setTopSeparator(std::shared_ptr<pf::View> separator) {
    if (topSeparator_) topSeparator_->removeFromSuperview();
    topSeparator_ = std::move(separator);
    if (!topSeparator_) return;
    // The line can be inserted below the category bar only when that bar is a child of the same
    // view. Being below matters once the pane is hidden, when the line sits at the bar's edge.
    if (categoryBar_ && categoryBar_->superview().get() == view().get())
        view()->insertSubviewBelow(topSeparator_, categoryBar_.get());
    else
        view()->addSubview(topSeparator_);
}

// Placed below the category bar so that the pane disappears behind it when it slides away. Without
// a category bar in this view it is simply added on top.
void QVToolbarsViewController::setPaneView(std::shared_ptr<QVPaneView> paneView) {
    if (paneView_) paneView_->removeFromSuperview();
    paneView_ = std::move(paneView);
    if (!paneView_) return;
    paneView_->setDelegate(selfAs<QVPaneViewDelegate>());
    if (categoryBar_ && categoryBar_->superview().get() == view().get())
        view()->insertSubviewBelow(paneView_, categoryBar_.get());
    else
        view()->addSubview(paneView_);
}

void QVToolbarsViewController::setTranslucentMode(bool translucent) {
    if (translucent == translucentMode_) return;
    // The flag is stored before the colours are updated, because both update methods read it.
    translucentMode_ = translucent;
    updateCategoryBarColors();
    updateTopSeparatorColors();
    // This hides the pane view itself and is independent of isPaneViewHidden_, which only selects
    // the separator's constraints.
    paneView_->setHidden(translucent);
}

void QVToolbarsViewController::updateCategoryBarColors() {
    const auto category = feature_->featureCategory();
    // The category colours are cleared so that only the bar's own background shows in this mode.
    if (translucentMode_) {
        categoryBar_->setBackgroundColor(qv_cameraToolbarBackgroundColor());
        categoryBar_->setNormalCategoryColor(pf::Color::clear());
        categoryBar_->setHighlightedCategoryColor(pf::Color::clear());
    } else {
        categoryBar_->setBackgroundColor(qv_backgroundColor());
        categoryBar_->setNormalCategoryColor(qv_normalCategoryColorForCategory(category));
        categoryBar_->setHighlightedCategoryColor(qv_highlightedCategoryColorForCategory(category));
    }
}

void QVToolbarsViewController::updateTopSeparatorColors() {
    topSeparator_->setBackgroundColor(translucentMode_ ? std::optional<pf::Color>(qv_backgroundColor())
                                                       : qv_colorForCategory(feature_->featureCategory()));
}

// Values strictly between 0 and 1 move the frames directly and leave the constraints and
// isPaneViewHidden_ alone, as during a drag. The two ends settle the state through the constraints
// and give the separator its colour back. Values outside the range are clamped, so 1.4 counts as
// fully shown and -0.2 as hidden.
void QVToolbarsViewController::setToolbarVisibilityPercentage(double percentage) {
    const double p = std::clamp(percentage, 0.0, 1.0);
    if (p > 0 && p < 1) {
        setPaneViewVisibilityPercentage(p);
        setTopSeparatorVisibilityPercentage(p);
        return;
    }
    isPaneViewHidden_ = p == 0;
    updateTopSeparatorConstraints();
    updateTopSeparatorColors();
}

// The pane slides out from the inner edge of the category bar. With the bar's top at 100 and a
// pane 80 high, 0.25 puts the pane's top at 100 - 20 = 80. In the compact layout the same sum runs
// along x with the widths.
void QVToolbarsViewController::setPaneViewVisibilityPercentage(double p) {
    const bool compact = view()->traitCollection().verticalSizeClass == pf::UserInterfaceSizeClass::Compact;
    pf::Rect frame = paneView_->frame();
    const pf::Rect bar = categoryBar_->frame();
    if (compact)
        frame.origin = {bar.minX() - p * frame.size.width, 0};
    else
        frame.origin = {0, bar.minY() - p * frame.size.height};
    paneView_->setFrame(frame);
}

// The line runs the opposite way to the percentage: for a pane 80 high, 0.25 puts it at 60 and
// values near 1 bring it close to 0. It is made clear while it moves, and stays so until
// updateTopSeparatorColors runs at either end.
void QVToolbarsViewController::setTopSeparatorVisibilityPercentage(double p) {
    const bool compact = view()->traitCollection().verticalSizeClass == pf::UserInterfaceSizeClass::Compact;
    const pf::Size pane = paneView_->frame().size;
    pf::Rect frame = topSeparator_->frame();
    if (compact)
        frame.origin = {(1 - p) * pane.width, 0};
    else
        frame.origin = {0, (1 - p) * pane.height};
    topSeparator_->setFrame(frame);
    topSeparator_->setBackgroundColor(pf::Color::clear());
}

void QVToolbarsViewController::showCollection(const QVFeatureItemCollectionPtr& collection) {
    auto superitem = collection ? collection->superitem() : nullptr;
    // A null collection also fails here, because casting a null superitem gives null. The check
    // must come before the next statement, which dereferences the collection.
    MVParameterAssert(dynamic_cast<const QVFeatureItemMultiCollection*>(superitem.get()),
                      "Given collection must be a section, therefore it must be a child of a multi collection item");
    // Sections have no data source of their own, so the one of their visual container is asked. If
    // none is stored under that key path, nothing happens.
    if (auto dataSource = dataSourceForKey(collection->visualContainerItem()->keyPath()))
        dataSource->showItemCollectionSection(collection);
}

// Has the same preconditions as showCollection and goes to the same data source. Only the section
// is hidden; the bar that contains it stays in place with its other sections.
void QVToolbarsViewController::hideCollection(const QVFeatureItemCollectionPtr& collection) {
    auto superitem = collection ? collection->superitem() : nullptr;
    MVParameterAssert(dynamic_cast<const QVFeatureItemMultiCollection*>(superitem.get()),
                      "Given collection must be a section, therefore it must be a child of a multi collection item");
    if (auto dataSource = dataSourceForKey(collection->visualContainerItem()->keyPath()))
        dataSource->hideItemCollectionSection(collection);
}
