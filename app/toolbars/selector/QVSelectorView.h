#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/foundation/views/QVView.h"
#include "platform/foundation/IndexSet.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/containers/IndexPath.h"

namespace pf {
class Class;
class CollectionViewFlowLayout;
class GestureRecognizer;
class LongPressGestureRecognizer;
class TapGestureRecognizer;
}  // namespace pf

class QVSelectorView;
class QVSelectorViewDataSource;

enum QVSelectorViewScrollPosition : unsigned {
    QVSelectorViewScrollPositionNone = 0,
    QVSelectorViewScrollPositionCenter = 1,
    QVSelectorViewScrollPositionStart = 2,
    QVSelectorViewScrollPositionEnd = 3,
    // Reveals the neighbour of an item at an edge of the visible range, centres an invisible one.
    QVSelectorViewScrollPositionAuto = 4,
};

enum QVSelectorViewChangeKind : unsigned {
    QVSelectorViewChangeKindInsert = 0,
    QVSelectorViewChangeKindDelete = 1,
    QVSelectorViewChangeKindUpdate = 2,
};

// Receives a data source's change reports, sent on the main thread after its content changed.
class QVSelectorViewDataSourceDelegate {
public:
    virtual ~QVSelectorViewDataSourceDelegate() = default;
    virtual void selectorViewDataSourceContentReplaced(QVSelectorViewDataSource& dataSource) = 0;
    virtual void selectorViewDataSourceSectionsInserted(QVSelectorViewDataSource& dataSource,
                                                        const pf::IndexSet& sections) = 0;
    virtual void selectorViewDataSourceSectionsDeleted(QVSelectorViewDataSource& dataSource,
                                                       const pf::IndexSet& sections) = 0;
    virtual void selectorViewDataSourceSectionsUpdated(QVSelectorViewDataSource& dataSource,
                                                       const pf::IndexSet& sections) = 0;
    virtual void selectorViewDataSourceItemsInsertedAtIndexPaths(QVSelectorViewDataSource& dataSource,
                                                                 const std::vector<pf::IndexPath>& paths) = 0;
    virtual void selectorViewDataSourceItemsDeletedAtIndexPaths(QVSelectorViewDataSource& dataSource,
                                                                const std::vector<pf::IndexPath>& paths) = 0;
    virtual void selectorViewDataSourceItemsUpdatedAtIndexPaths(QVSelectorViewDataSource& dataSource,
                                                                const std::vector<pf::IndexPath>& paths) = 0;
};

// What a selector view shows: sections of items, the cell class per item and how a cell is filled.
// Section headers are optional: a data source gives both sectionHeaderClassForSelectorView and
// prepareSectionHeaderForDisplay, or neither; headers show only when it also answers
// shouldDisplayHeaderForSection.
class QVSelectorViewDataSource {
public:
    virtual ~QVSelectorViewDataSource() = default;

    virtual std::size_t numberOfSections() = 0;
    // Asked for every section on each layout pass: keep it cheap.
    virtual std::size_t numberOfItemsInSection(long section) = 0;
    // Every class cellClassForIndexPath will ever name; each derives from pf::CollectionViewCell.
    virtual std::vector<const pf::Class*> cellClassesForSelectorView() = 0;
    virtual const pf::Class& cellClassForIndexPath(pf::IndexPath path) = 0;
    virtual void prepareCellForDisplay(pf::CollectionViewCell& cell, pf::IndexPath path) = 0;

    // The receiver of the change reports (held weakly); the selector view sets itself.
    virtual std::shared_ptr<QVSelectorViewDataSourceDelegate> delegate() const { return delegate_.lock(); }
    virtual void setDelegate(std::weak_ptr<QVSelectorViewDataSourceDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Null: the data source has no section headers.
    virtual const pf::Class* sectionHeaderClassForSelectorView() { return nullptr; }
    virtual bool implementsPrepareSectionHeaderForDisplay() const { return false; }
    virtual void prepareSectionHeaderForDisplay(pf::CollectionReusableView& /*header*/, long /*section*/) {}
    // None: not answered, so no section shows a header.
    virtual std::optional<bool> shouldDisplayHeaderForSection(long /*section*/) { return std::nullopt; }

private:
    std::weak_ptr<QVSelectorViewDataSourceDelegate> delegate_;
};

// Told about touches and asked about sizes and animations. Every method is optional: the answers
// in std::optional mean "not answered" when empty.
class QVSelectorViewDelegate {
public:
    virtual ~QVSelectorViewDelegate() = default;

    virtual std::optional<bool> selectorViewShouldSelectItemAtIndexPath(QVSelectorView&, pf::IndexPath) {
        return std::nullopt;
    }
    virtual std::optional<bool> selectorViewShouldDeselectItemAtIndexPath(QVSelectorView&, pf::IndexPath) {
        return std::nullopt;
    }
    virtual std::optional<bool> selectorViewShouldHighlightItemAtIndexPath(QVSelectorView&, pf::IndexPath) {
        return std::nullopt;
    }
    virtual void selectorViewWillSelectItemAtIndexPath(QVSelectorView&, pf::IndexPath) {}
    virtual void selectorViewDidSelectItemAtIndexPath(QVSelectorView&, pf::IndexPath) {}
    virtual void selectorViewDidDeselectItemAtIndexPath(QVSelectorView&, pf::IndexPath) {}
    // The long-press recognizer is enabled only for a delegate that takes long presses.
    virtual bool implementsDidLongPressItemAtIndexPath() const { return false; }
    // The path is empty when the press was not on an item.
    virtual void selectorViewDidLongPressItemAtIndexPath(QVSelectorView&, std::optional<pf::IndexPath>) {}
    virtual void selectorViewDidTapHeaderAtIndexPath(QVSelectorView&, pf::IndexPath) {}
    virtual std::optional<bool> selectorViewShouldAnimateChangeOfKindToItemsAtIndexPaths(
        QVSelectorView&, QVSelectorViewChangeKind, const std::vector<pf::IndexPath>&) {
        return std::nullopt;
    }
    virtual std::optional<bool> selectorViewShouldAnimateChangeOfKindToSectionsAtIndexes(QVSelectorView&,
                                                                                         QVSelectorViewChangeKind,
                                                                                         const pf::IndexSet&) {
        return std::nullopt;
    }
    // After every change report the view has applied.
    virtual void selectorViewContentDidChange(QVSelectorView&) {}
    virtual std::optional<pf::Size> selectorViewSizeForCellAtIndexPath(QVSelectorView&, pf::IndexPath) {
        return std::nullopt;
    }
    virtual std::optional<pf::EdgeInsets> selectorViewInsetForSectionAtIndex(QVSelectorView&, long) {
        return std::nullopt;
    }
};

// Told about edit mode and asked to delete items. Every method is optional; deletion is possible
// only with a delegate that implements selectorViewDeleteItemAtIndexPath.
class QVSelectorViewEditModeDelegate {
public:
    virtual ~QVSelectorViewEditModeDelegate() = default;
    virtual void selectorViewDidEnterEditMode(QVSelectorView&) {}
    virtual void selectorViewDidLeaveEditMode(QVSelectorView&) {}
    // A tap in edit mode that is not a deletion; the path is empty when the tap hit no item.
    virtual void selectorViewHandleEditTapOnItemAtIndexPath(QVSelectorView&, std::optional<pf::IndexPath>) {}
    virtual std::optional<bool> selectorViewShouldDeleteItemAtIndexPath(QVSelectorView&, pf::IndexPath) {
        return std::nullopt;
    }
    virtual bool implementsDeleteItemAtIndexPath() const { return false; }
    virtual void selectorViewDeleteItemAtIndexPath(QVSelectorView&, pf::IndexPath) {}
};

// The application's generic item selector: the items of a data source as cells of one collection
// view with a flow layout, optionally in sections with headers. It spaces the cells evenly along
// the bar while they fit, applies the data source's change reports, selects and scrolls to items,
// and reports touches, long presses, header taps and edit-mode taps to its delegates. The data
// source, the delegate and the edit-mode delegate are held weakly. Main thread only.
class QVSelectorView : public QVView,
                       public pf::CollectionViewDataSource,
                       public pf::CollectionViewDelegate,
                       public QVSelectorViewDataSourceDelegate {
public:
    // Without a layout the view makes a new flow layout.
    static std::shared_ptr<QVSelectorView> make(const pf::Rect& frame = pf::Rect::zero(),
                                                std::shared_ptr<pf::CollectionViewFlowLayout> layout = nullptr);
    explicit QVSelectorView(const pf::Rect& frame);
    ~QVSelectorView() override;

    const std::shared_ptr<pf::CollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<pf::CollectionViewFlowLayout>& flowLayout() const { return flowLayout_; }

    // 0 normal, 1 edit mode.
    unsigned currentOperationMode() const { return currentOperationMode_; }
    bool isInEditMode() const { return currentOperationMode_ == 1; }

    // Data source and delegates.
    std::shared_ptr<QVSelectorViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<QVSelectorViewDataSource>& dataSource);
    std::shared_ptr<QVSelectorViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVSelectorViewDelegate>& delegate);
    std::shared_ptr<QVSelectorViewEditModeDelegate> editModeDelegate() const { return editModeDelegate_.lock(); }
    void setEditModeDelegate(const std::shared_ptr<QVSelectorViewEditModeDelegate>& delegate) {
        editModeDelegate_ = delegate;
    }

    // Sizes and spacing.
    pf::Size itemSize() const;
    void setItemSize(pf::Size size);
    pf::Size sectionHeaderSize() const { return sectionHeaderSize_; }
    void setSectionHeaderSize(pf::Size size);
    bool spaceItemsEvenlyInBounds() const { return spaceItemsEvenlyInBounds_; }
    void setSpaceItemsEvenlyInBounds(bool space);
    bool equallySpaceCellsInView() const { return equallySpaceCellsInView_; }
    void setEquallySpaceCellsInView(bool space);
    double minimumLineSpacing() const { return minimumLineSpacing_; }
    void setMinimumLineSpacing(double spacing);
    bool scrollsVertically() const { return scrollsVertically_; }
    void setScrollsVertically(bool vertically);
    bool showsScrollingIndicators() const { return showsScrollingIndicators_; }
    void setShowsScrollingIndicators(bool shows);
    bool animateItemsUpdating() const { return animateItemsUpdating_; }
    void setAnimateItemsUpdating(bool animate) { animateItemsUpdating_ = animate; }
    bool animateSectionsUpdating() const { return animateSectionsUpdating_; }
    void setAnimateSectionsUpdating(bool animate) { animateSectionsUpdating_ = animate; }
    bool alwaysBounceVertical() const;
    void setAlwaysBounceVertical(bool bounces);
    bool alwaysBounceHorizontal() const;
    void setAlwaysBounceHorizontal(bool bounces);
    bool delaysContentTouches() const;
    void setDelaysContentTouches(bool delays);
    pf::Point contentOffset() const;
    // Scrolls there animated.
    void setContentOffset(pf::Point offset);
    void setBackgroundColor(std::optional<pf::Color> color) override;

    // The deferred scroll of the next layout pass.
    const std::optional<pf::IndexPath>& indexPathToScrollToOnLayout() const { return indexPathToScrollToOnLayout_; }
    QVSelectorViewScrollPosition scrollingPositionOnLayout() const { return scrollingPositionOnLayout_; }

    // Layout queries.
    bool shouldDisplayHeaderForSection(long section) const;
    // The block gets each section index and may set the flag to stop.
    void enumerateSectionsWithBlock(const std::function<void(long section, bool& stop)>& block) const;
    std::size_t numberOfItemsToDisplay() const;
    std::size_t numberOfSectionHeadersToDisplay() const;
    double totalOccupiedWidth() const;
    double totalOccupiedHeight() const;
    double lineSpacing() const;
    double leftPaddingForSection(long section) const;
    double rightPaddingForSection(long section) const;
    void updateFlowLayout();

    // Selection and scrolling.
    void selectItemAtIndexPath(std::optional<pf::IndexPath> path, bool animated,
                               QVSelectorViewScrollPosition position = QVSelectorViewScrollPositionNone);
    void deselectItemAtIndexPath(std::optional<pf::IndexPath> path, bool animated);
    std::vector<pf::IndexPath> indexPathsForSelectedItems() const;
    bool allowsMultipleSelection() const;
    void setAllowsMultipleSelection(bool allows);
    // Sorted ascending.
    std::vector<pf::IndexPath> indexPathsForVisibleItems() const;
    std::shared_ptr<pf::CollectionViewCell> cellForItemAtIndexPath(pf::IndexPath path) const;
    bool isItemVisibleAtIndexPath(pf::IndexPath path) const;
    void scrollToTop();
    void scrollItemAtIndexPath(std::optional<pf::IndexPath> path, bool animated, QVSelectorViewScrollPosition position);
    // The collection view's position for one of the selector's; Auto and above fail an assertion.
    pf::CollectionViewScrollPosition translateScrollPoistion(unsigned position) const;
    void autoScrollItemAtIndexPath(pf::IndexPath path, bool animated);
    // Records where the view is scrolled, for the next layout pass to return there.
    void preserveCurrentPosition();

    // Gestures and edit mode.
    const std::shared_ptr<pf::LongPressGestureRecognizer>& longPressGestureRecognizer();
    const std::shared_ptr<pf::TapGestureRecognizer>& tapGestureRecognizer() const { return tapGestureRecognizer_; }
    void enterEditMode();
    void leaveEditMode();

    // Manual single selection, for bars whose owner keeps exactly one item selected by hand: the
    // view allows multiple selection, so a tap on the selected item arrives as a deselection
    // request and a tap on another item leaves the old one selected. Once applied it lasts.
    void applyManualSingleSelectionMode();
    bool isInManualSingleSelectionMode() const { return manualSingleSelectionMode_; }

    // pf::View
    void layoutSubviews() override;
    void traitCollectionDidChange(const pf::TraitCollection& previous) override;

    // Change reports of the data source.
    void selectorViewDataSourceContentReplaced(QVSelectorViewDataSource& dataSource) override;
    void selectorViewDataSourceSectionsInserted(QVSelectorViewDataSource& dataSource,
                                                const pf::IndexSet& sections) override;
    void selectorViewDataSourceSectionsDeleted(QVSelectorViewDataSource& dataSource,
                                               const pf::IndexSet& sections) override;
    void selectorViewDataSourceSectionsUpdated(QVSelectorViewDataSource& dataSource,
                                               const pf::IndexSet& sections) override;
    void selectorViewDataSourceItemsInsertedAtIndexPaths(QVSelectorViewDataSource& dataSource,
                                                         const std::vector<pf::IndexPath>& paths) override;
    void selectorViewDataSourceItemsDeletedAtIndexPaths(QVSelectorViewDataSource& dataSource,
                                                        const std::vector<pf::IndexPath>& paths) override;
    void selectorViewDataSourceItemsUpdatedAtIndexPaths(QVSelectorViewDataSource& dataSource,
                                                        const std::vector<pf::IndexPath>& paths) override;

    // pf::CollectionViewDataSource
    long numberOfSections(pf::CollectionView&) override;
    long numberOfItemsInSection(pf::CollectionView&, long section) override;
    std::shared_ptr<pf::CollectionViewCell> cellForItemAtIndexPath(pf::CollectionView&, pf::IndexPath path) override;
    std::shared_ptr<pf::CollectionReusableView> viewForSupplementaryElementOfKind(pf::CollectionView&,
                                                                                  const std::string& kind,
                                                                                  pf::IndexPath path) override;

    // pf::CollectionViewDelegate
    bool shouldHighlightItemAtIndexPath(pf::CollectionView&, pf::IndexPath path) override;
    bool shouldSelectItemAtIndexPath(pf::CollectionView&, pf::IndexPath path) override;
    bool shouldDeselectItemAtIndexPath(pf::CollectionView&, pf::IndexPath path) override;
    void didSelectItemAtIndexPath(pf::CollectionView&, pf::IndexPath path) override;
    void didDeselectItemAtIndexPath(pf::CollectionView&, pf::IndexPath path) override;
    std::optional<pf::Size> sizeForItemAtIndexPath(pf::CollectionView&, pf::IndexPath path) override;
    std::optional<pf::EdgeInsets> insetForSectionAtIndex(pf::CollectionView&, long section) override;
    std::optional<pf::Size> referenceSizeForHeaderInSection(pf::CollectionView&, long section) override;

protected:
    void setupWithLayout(std::shared_ptr<pf::CollectionViewFlowLayout> layout);
    void updateCollectionViewFromDataSource();
    void registerReusableCellClasses();
    void registerReusableSuplementaryClasses();
    void configureCellOperationMode(pf::CollectionViewCell& cell);
    void installTapGestureRecognizer(pf::CollectionReusableView& header);

    // Applying reports.
    bool shouldReloadDataForItemInsertionAtIndexPaths(const std::vector<pf::IndexPath>& paths) const;
    void performBlock(const std::function<void()>& block, bool animated);
    bool shouldAnimateChangeOfKindOnItemsAtIndexPaths(QVSelectorViewChangeKind kind,
                                                      const std::vector<pf::IndexPath>& paths);
    bool shouldAnimateChangeOfKindOnSectionsAtIndexes(QVSelectorViewChangeKind kind, const pf::IndexSet& sections);
    void contentDidChange();

    // Gestures.
    void didLongPress(pf::GestureRecognizer& recognizer);
    void didTapHeader(pf::GestureRecognizer& recognizer);
    void didTap(pf::GestureRecognizer& recognizer);
    void tapRecognizerDidTapOnCell(pf::GestureRecognizer& recognizer,
                                   const std::shared_ptr<pf::CollectionViewCell>& cell);
    bool processTapFromRecgonizerWithinDeletableCell(pf::GestureRecognizer& recognizer, pf::CollectionViewCell& cell);
    bool isDelegateSupportsDeletion() const;
    bool didTapRecognizedByRecognizerWasWithinView(pf::GestureRecognizer& recognizer, const pf::View* view);
    std::shared_ptr<pf::View> hitViewForTapRecognizedByRecognizer(pf::GestureRecognizer& recognizer);
    void handleCellDeletion(pf::CollectionViewCell& cell);
    bool shouldDeleteItemAtIndexPath(pf::IndexPath path);
    void forwardCellTapToDelegate(const std::shared_ptr<pf::CollectionViewCell>& cell);
    void transitVisibleCellsIntoEditMode();
    void installEditModeTapGestureRecognizers();
    void removeEditModeTapGestureRecognizers();
    void transformVisibleCellsOutOfEditMode();

private:
    // Along the bar: the width, or the height in a compact vertical size class.
    bool measuresAlongHeight() const;
    double boundsLengthAlongBar() const;
    double occupiedLengthAlongBar() const;

    std::shared_ptr<pf::CollectionView> collectionView_;
    std::shared_ptr<pf::CollectionViewFlowLayout> flowLayout_;
    std::weak_ptr<QVSelectorViewDataSource> dataSource_;
    std::weak_ptr<QVSelectorViewDelegate> delegate_;
    std::weak_ptr<QVSelectorViewEditModeDelegate> editModeDelegate_;
    std::shared_ptr<pf::LongPressGestureRecognizer> longPressGestureRecognizer_;
    std::shared_ptr<pf::TapGestureRecognizer> tapGestureRecognizer_;
    std::optional<pf::IndexPath> indexPathToScrollToOnLayout_;
    QVSelectorViewScrollPosition scrollingPositionOnLayout_ = QVSelectorViewScrollPositionNone;
    pf::Size sectionHeaderSize_;
    double minimumLineSpacing_ = 0;
    unsigned currentOperationMode_ = 0;
    bool equallySpaceCellsInView_ = false;
    bool spaceItemsEvenlyInBounds_ = false;
    bool scrollsVertically_ = false;
    bool showsScrollingIndicators_ = false;
    bool animateItemsUpdating_ = false;
    bool animateSectionsUpdating_ = false;
    bool manualSingleSelectionMode_ = false;
};

// Stepping over a data source's items, skipping empty sections; empty at either end.
std::optional<pf::IndexPath> qv_nextIndexPathOnDataSource(pf::IndexPath path, QVSelectorViewDataSource& dataSource);
std::optional<pf::IndexPath> qv_previousIndexPathOnDataSource(pf::IndexPath path, QVSelectorViewDataSource& dataSource);
std::vector<pf::IndexPath> qv_sortedIndexPathsArray(std::vector<pf::IndexPath> paths);
