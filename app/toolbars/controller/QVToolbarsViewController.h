#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "MVKit/MVBidirectionalMap.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/foundation/views/QVViewController.h"
#include "app/toolbars/bars/QVCategoryBarView.h"
#include "app/toolbars/panes/QVPaneView.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "platform/ui/layout/LayoutAnchor.h"

class QVFeature;
class QVFeatureItemDataSource;
class QVToolbarsViewController;

// What the screen that owns the toolbars hears, the controller first. Only the item selection is
// required.
class QVToolbarsViewControllerDelegate {
public:
    virtual ~QVToolbarsViewControllerDelegate() = default;
    virtual void toolbarViewControllerDidSelectItem(QVToolbarsViewController& controller,
                                                    const QVFeatureItemPtr& item) = 0;
    virtual void toolbarViewControllerWillDeselectCategory(QVToolbarsViewController&,
                                                           const QVFeatureItemCollectionPtr&) {}
    virtual void toolbarViewControllerDidSelectCategory(QVToolbarsViewController&, const QVFeatureItemCollectionPtr&) {}
    virtual void toolbarViewControllerWillDeselectItem(QVToolbarsViewController&, const QVFeatureItemPtr&) {}
    virtual void toolbarViewControllerDidLongPressItem(QVToolbarsViewController&, const QVFeatureItemPtr&) {}
    virtual void toolbarViewControllerDidTapToggleItem(QVToolbarsViewController&, const QVFeatureItemPtr&) {}
    virtual void toolbarViewControllerDidChangeItemCollectionContent(QVToolbarsViewController&,
                                                                     const QVFeatureItemCollectionPtr&) {}
};

// The bars under the canvas for one feature model: a category bar with one button per category,
// a pane whose bottom layer holds each category's bar and whose top layer, slid down over it,
// holds the bar of a collection item chosen in a category, and a one-point line along the pane's
// outer edge. Bars are selector views fed by a QVFeatureItemDataSource and registered under their
// collection's key path; a collection inside a top bar's collection gets no bar. In a compact
// vertical size class the whole stack turns sideways with the category bar on the right.
//
// The controller keeps each bar's selection memory (the item selected before the current
// selection began, and the key path of the selected item), keeps exactly one item selected in
// one-of-many bars, posts the button events of the items, runs the edit mode in which the user
// deletes items from collections that allow it, and tells its delegate. Main thread only.
class QVToolbarsViewController : public QVViewController,
                                 public QVCategoryBarViewDelegate,
                                 public QVPaneViewDelegate,
                                 public QVSelectorViewDelegate,
                                 public QVSelectorViewEditModeDelegate {
public:
    // Builds the view, the category bar, the pane and every bar.
    static std::shared_ptr<QVToolbarsViewController> withFeature(std::shared_ptr<QVFeature> feature);
    explicit QVToolbarsViewController(std::shared_ptr<QVFeature> feature);

    void loadView() override;
    void traitCollectionDidChange(const pf::TraitCollection& previous) override;

    // State.
    const std::shared_ptr<QVFeature>& feature() const { return feature_; }
    std::shared_ptr<QVToolbarsViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVToolbarsViewControllerDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<QVCategoryBarView>& categoryBar() const { return categoryBar_; }
    const std::shared_ptr<pf::View>& topSeparator() const { return topSeparator_; }
    const std::shared_ptr<QVPaneView>& paneView() const { return paneView_; }
    void setCategoryBar(std::shared_ptr<QVCategoryBarView> categoryBar);
    void setTopSeparator(std::shared_ptr<pf::View> separator);
    void setPaneView(std::shared_ptr<QVPaneView> paneView);
    bool isPaneViewHidden() const { return isPaneViewHidden_; }
    bool translucentMode() const { return translucentMode_; }
    void setTranslucentMode(bool translucent);
    bool collectionTransitionAnimationInProgress() const { return collectionTransitionAnimationInProgress_; }
    const std::shared_ptr<QVSelectorView>& visibleTopBar() const { return visibleTopBar_; }
    const std::shared_ptr<QVSelectorView>& visibleBottomBar() const { return visibleBottomBar_; }
    // The bottom bar when one is active, else the top bar; observable as "visibleBar" and, for
    // its collection, "visibleCollection".
    std::shared_ptr<QVSelectorView> visibleBar() const;
    QVFeatureItemCollectionPtr visibleCollection() const;
    // The pane's bottom layer, which screens snapshot for their transitions.
    std::shared_ptr<pf::View> visibleToolbarContentView() const;
    // Edges of the category bar that other views pin to: its top, and its left in compact heights.
    pf::YAxisAnchor categoryBarTopConstraint() const;
    pf::XAxisAnchor categoryBarLeftConstraint() const;

    // Lookups.
    const MVBidirectionalMap& bars() const { return bars_; }
    std::shared_ptr<QVSelectorView> barForKey(const std::string& keyPath) const;
    std::optional<std::string> keyForBar(const QVSelectorView& bar) const;
    QVFeatureItemCollectionPtr collectionForBar(const QVSelectorView& bar) const;
    std::shared_ptr<QVSelectorView> barContainingItem(const QVFeatureItem& item) const;
    std::shared_ptr<QVSelectorView> selectedCategoryBar() const;
    std::shared_ptr<QVFeatureItemDataSource> dataSourceForKey(const std::string& keyPath) const;

    // Selection memory.
    QVFeatureItemPtr previouslySelectedItemInBar(const QVSelectorView& bar) const;
    void setPreviouslySelectedItem(const QVFeatureItemPtr& item, const QVSelectorView& bar);
    std::optional<std::string> currentlySelectedItemForBar(const QVSelectorView& bar) const;
    void setCurrentlySelectedItem(const QVFeatureItemPtr& item, const QVSelectorView& bar);

    // Selection and deselection by program. A root item is a category: the category bar selects
    // it (and, with callDelegate, reports it as if tapped).
    void selectItem(const QVFeatureItemPtr& item, bool scrollToItem, bool callDelegate);
    void deselectSelectedSubitemInItemCollection(const QVFeatureItemCollectionPtr& collection, bool callDelegate);

    // Sections of a multi-collection's bar.
    void showCollection(const QVFeatureItemCollectionPtr& collection);
    void hideCollection(const QVFeatureItemCollectionPtr& collection);

    // Edit mode by program: no checks, no memory, no delegate.
    void enterCollectionToEditMode(const QVFeatureItemCollectionPtr& collection);
    void leaveCollectionFromEditMode(const QVFeatureItemCollectionPtr& collection);

    // 0 hides the pane behind the category bar, 1 shows it; values between move it by frame.
    void setToolbarVisibilityPercentage(double percentage);

    // QVCategoryBarViewDelegate
    void categoryBarViewWillDeselectCategory(QVCategoryBarView&, const QVFeatureItemCollectionPtr& category) override;
    void categoryBarViewDidSelectCategory(QVCategoryBarView&, const QVFeatureItemCollectionPtr& category) override;
    void categoryBarViewDidSelectSelectedCategory(QVCategoryBarView&, const QVFeatureItemCollectionPtr&) override;
    bool implementsDidSelectCategory() const override { return true; }

    // QVPaneViewDelegate
    void paneViewTopViewStateChanged(QVPaneView& pane) override;

    // QVSelectorViewDelegate
    std::optional<bool> selectorViewShouldSelectItemAtIndexPath(QVSelectorView& bar, pf::IndexPath path) override;
    std::optional<bool> selectorViewShouldDeselectItemAtIndexPath(QVSelectorView& bar, pf::IndexPath path) override;
    void selectorViewWillSelectItemAtIndexPath(QVSelectorView& bar, pf::IndexPath path) override;
    void selectorViewDidSelectItemAtIndexPath(QVSelectorView& bar, pf::IndexPath path) override;
    bool implementsDidLongPressItemAtIndexPath() const override { return true; }
    void selectorViewDidLongPressItemAtIndexPath(QVSelectorView& bar, std::optional<pf::IndexPath> path) override;
    void selectorViewDidTapHeaderAtIndexPath(QVSelectorView&, pf::IndexPath) override {}
    std::optional<bool> selectorViewShouldAnimateChangeOfKindToItemsAtIndexPaths(
        QVSelectorView& bar, QVSelectorViewChangeKind, const std::vector<pf::IndexPath>&) override;
    std::optional<bool> selectorViewShouldAnimateChangeOfKindToSectionsAtIndexes(QVSelectorView& bar,
                                                                                 QVSelectorViewChangeKind,
                                                                                 const pf::IndexSet&) override;
    void selectorViewContentDidChange(QVSelectorView& bar) override;

    // QVSelectorViewEditModeDelegate
    void selectorViewHandleEditTapOnItemAtIndexPath(QVSelectorView& bar, std::optional<pf::IndexPath> path) override;
    std::optional<bool> selectorViewShouldDeleteItemAtIndexPath(QVSelectorView& bar, pf::IndexPath path) override;
    bool implementsDeleteItemAtIndexPath() const override { return true; }
    void selectorViewDeleteItemAtIndexPath(QVSelectorView& bar, pf::IndexPath path) override;

    // Rules the bars' callbacks follow.
    bool shouldAllowSelectionOfItem(const QVFeatureItem& item, const QVSelectorView& bar) const;
    bool shouldDeselectSelectedItemInBar(const QVSelectorView& bar, const QVFeatureItem& tapped) const;
    bool canDeselectItemInCollection(const QVFeatureItemCollection* collection) const;
    bool canDeselectItem(const QVFeatureItem* item) const;
    bool canDeleteItem(const QVFeatureItem& item) const;
    bool barContainsEditableItems(const QVSelectorView& bar) const;

private:
    std::shared_ptr<QVToolbarsViewController> self();
    template <class D>
    std::shared_ptr<D> selfAs() {
        auto me = self();
        return std::shared_ptr<D>(me, static_cast<D*>(me.get()));
    }

    // Building.
    void buildViews();
    void buildCategoryBar();
    void buildTopSeparator();
    void updateTopSeparatorConstraints();
    void buildPaneView();
    void buildCategories();
    void buildCategory(const QVFeatureItemCollectionPtr& category);
    void buildTopBarsForCategory(const QVFeatureItemCollectionPtr& category);
    std::shared_ptr<QVSelectorView> createBarForItemCollection(const QVFeatureItemCollectionPtr& collection);
    void configureItemAndHeaderSizeForBar(QVSelectorView& bar, const QVFeatureItemCollection& collection);
    void constrainBottomBar(const std::shared_ptr<QVSelectorView>& bar, const QVFeatureItemCollection& category);
    void fetchCurrentlySelectedItems();
    void addTopBar(const std::shared_ptr<QVSelectorView>& bar, const std::string& key);
    void addSeparatorToTopBar(const std::shared_ptr<QVSelectorView>& bar);
    void addBottomBar(const std::shared_ptr<QVSelectorView>& bar, const std::string& key);
    void updateCategoryBarColors();
    void updateTopSeparatorColors();
    void setPaneViewVisibilityPercentage(double percentage);
    void setTopSeparatorVisibilityPercentage(double percentage);
    void setVisibleBars(std::shared_ptr<QVSelectorView> top, std::shared_ptr<QVSelectorView> bottom);

    // Selection.
    void activateBarAssociatedWithCollection(const QVFeatureItemCollectionPtr& collection, bool reselectSelectedItem);
    void deselectSelectedCollectionInBottomBar();
    void deselectSelectedItemInBar(QVSelectorView& bar, bool callDelegate);
    void notifyDelegateOnDeselectionOfItem(const QVFeatureItemPtr& item);
    void mimicSingleSelectionInBar(QVSelectorView& bar, pf::IndexPath path);
    void handleItemToggling(const QVFeatureItemPtr& item);
    void handleItemSelection(const QVFeatureItemPtr& item);
    void handleItemTransition(const QVFeatureItemPtr& item, QVSelectorView& bar);
    void handleItemCollectionTransition(const QVFeatureItemCollectionPtr& collection);
    void slideDownTopViewWithAnimation(bool animated);
    void handleActionItemTransition(const QVFeatureItemPtr& item, const std::shared_ptr<QVSelectorView>& bar);
    std::optional<pf::IndexPath> indexPathOfTargetItemForActionItem(const QVFeatureItem& actionItem,
                                                                    QVSelectorView& bar);
    bool shouldAnimateChangesInBar(const QVSelectorView& bar) const;
    void selectItemWithIndexPath(std::optional<pf::IndexPath> path, QVSelectorView& bar, bool animated);
    void reselectSelectedItemInBar(QVSelectorView& bar, bool scrollToItem, bool animated);
    void selectItemAtIndexPath(pf::IndexPath path, QVSelectorView& bar, bool scrollToItem);
    void selectItemAtIndexPath(pf::IndexPath path, QVSelectorView& bar, bool scrollToItem, bool animated);

    // Long press and edit mode.
    bool shouldActivateEditModeInBar(const QVSelectorView& bar, const QVFeatureItem& item) const;
    void activateEditModeInBar(QVSelectorView& bar);
    void activateSelectionModeInBar(QVSelectorView& bar);
    void handleLongPressInBar(QVSelectorView& bar, const QVFeatureItemPtr& item, pf::IndexPath path);

    bool translucentMode_ = false;
    std::shared_ptr<QVCategoryBarView> categoryBar_;
    std::shared_ptr<pf::View> topSeparator_;
    std::shared_ptr<QVPaneView> paneView_;
    std::weak_ptr<QVToolbarsViewControllerDelegate> delegate_;
    bool isPaneViewHidden_ = false;
    std::shared_ptr<QVSelectorView> visibleTopBar_;
    std::shared_ptr<QVSelectorView> visibleBottomBar_;
    bool collectionTransitionAnimationInProgress_ = false;
    std::shared_ptr<QVFeature> feature_;
    MVBidirectionalMap bars_;
    std::map<std::string, std::shared_ptr<QVFeatureItemDataSource>> dataSources_;
    std::map<std::string, QVFeatureItemPtr> previouslySelectedItems_;
    std::map<std::string, std::string> currentlySelectedItems_;
};
