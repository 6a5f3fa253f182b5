#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/IndexSet.h"
#include "platform/foundation/Result.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/ui/containers/CollectionViewLayout.h"
#include "platform/ui/containers/ScrollView.h"

namespace pf {

class CollectionView;
class CollectionViewCell;
class CollectionReusableView;

// The platform's values; one vertical and one horizontal position may be combined.
enum CollectionViewScrollPosition : unsigned {
    CollectionViewScrollPositionNone = 0,
    CollectionViewScrollPositionTop = 1u << 0,
    CollectionViewScrollPositionCenteredVertically = 1u << 1,
    CollectionViewScrollPositionBottom = 1u << 2,
    CollectionViewScrollPositionLeft = 1u << 3,
    CollectionViewScrollPositionCenteredHorizontally = 1u << 4,
    CollectionViewScrollPositionRight = 1u << 5,
};

// What a collection view shows: its sections and items, and the views for them (made with
// dequeueReusableCell and dequeueReusableSupplementaryView).
class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual long numberOfSections(CollectionView&) { return 1; }
    virtual long numberOfItemsInSection(CollectionView&, long section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView&, IndexPath path) = 0;
    // Asked for the supplementary views that the layout places (headers, footers).
    virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(CollectionView&,
                                                                                      const std::string& /*kind*/,
                                                                                      IndexPath /*path*/) {
        return nullptr;
    }
};

// What a collection view asks and tells its owner; the flow layout's questions answer nothing
// (std::nullopt) unless the owner gives a value.
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    // Selection by touch.
    virtual bool shouldHighlightItemAtIndexPath(CollectionView&, IndexPath) { return true; }
    virtual bool shouldSelectItemAtIndexPath(CollectionView&, IndexPath) { return true; }
    virtual bool shouldDeselectItemAtIndexPath(CollectionView&, IndexPath) { return true; }
    virtual void didSelectItemAtIndexPath(CollectionView&, IndexPath) {}
    virtual void didDeselectItemAtIndexPath(CollectionView&, IndexPath) {}
    virtual void didHighlightItemAtIndexPath(CollectionView&, IndexPath) {}
    virtual void didUnhighlightItemAtIndexPath(CollectionView&, IndexPath) {}
    // Cells coming into and going out of view.
    virtual void willDisplayCell(CollectionView&, CollectionViewCell&, IndexPath) {}
    virtual void didEndDisplayingCell(CollectionView&, CollectionViewCell&, IndexPath) {}
    // Flow layout.
    virtual std::optional<Size> sizeForItemAtIndexPath(CollectionView&, IndexPath) { return std::nullopt; }
    virtual std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView&, long) { return std::nullopt; }
    virtual std::optional<double> minimumLineSpacingForSectionAtIndex(CollectionView&, long) { return std::nullopt; }
    virtual std::optional<double> minimumInteritemSpacingForSectionAtIndex(CollectionView&, long) {
        return std::nullopt;
    }
    virtual std::optional<Size> referenceSizeForHeaderInSection(CollectionView&, long) { return std::nullopt; }
    virtual std::optional<Size> referenceSizeForFooterInSection(CollectionView&, long) { return std::nullopt; }
};

// Shows items of a data source as cells placed by a layout, in a scroll view. Only the cells and
// supplementary views in the visible rect exist; those that scroll out go to a queue per reuse
// identifier and are handed out again by the dequeue calls (after prepareForReuse). Cell and
// supplementary view classes are registered by their runtime class (PF_CLASS), under a reuse
// identifier; the class's name is the usual identifier.
//
// Batch updates follow the platform's index rules: deletions and reloads name old indexes,
// insertions new ones, moves an old and a new one; sections change before items. After the
// updates the data source must report the counts that follow from them, else the batch is a
// programming error (std::invalid_argument) and the view reloads everything. Cells that stay
// move to their new places (animated, with inserted cells fading in and deleted ones out, unless
// the batch runs without animation) and keep their selection.
//
// Selection: a tap selects the item under it (asking the delegate first); with multiple
// selection a tap on a selected item deselects it, with single selection selecting one item
// deselects the other. Selection made in code tells the delegate nothing.
class CollectionView : public ScrollView {
public:
    static std::shared_ptr<CollectionView> make(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout);
    CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout);
    ~CollectionView() override;

    const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);

    // Both held weakly.
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<CollectionViewDataSource>& dataSource);
    std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<CollectionViewDelegate>& delegate);

    // Registration. A class that does not derive from the view class asked for, or cannot be
    // made by name, is a programming error (std::invalid_argument); an unknown name is an error.
    void registerCellClass(const Class& cls, const std::string& reuseIdentifier);
    Status registerCellClass(std::string_view className, const std::string& reuseIdentifier);
    void registerSupplementaryViewClass(const Class& cls, const std::string& kind, const std::string& reuseIdentifier);
    template <class Cell>
    void registerCell() {
        registerCellClass(Cell::staticClass(), Cell::staticClass().name());
    }
    // A cell for the path: one from the queue of the identifier, or a new one of its class. An
    // identifier that was never registered is a programming error (std::invalid_argument).
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier, IndexPath path);
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryView(const std::string& kind,
                                                                             const std::string& reuseIdentifier,
                                                                             IndexPath path);

    // The counts as the collection view shows them (from the last reload or batch).
    long numberOfSections() const;
    long numberOfItemsInSection(long section) const;

    void reloadData();
    // Runs the updates as one batch (animated unless inside View::performWithoutAnimation); the
    // completion is told, on the main queue, once the animations have finished.
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool finished)> completion = {});
    void insertSections(const IndexSet& sections);
    void deleteSections(const IndexSet& sections);
    void reloadSections(const IndexSet& sections);
    void moveSection(long section, long newSection);
    void insertItems(const std::vector<IndexPath>& paths);
    void deleteItems(const std::vector<IndexPath>& paths);
    void reloadItems(const std::vector<IndexPath>& paths);
    void moveItem(IndexPath path, IndexPath newPath);

    // Selection.
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows);
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows);
    // Sorted.
    std::vector<IndexPath> indexPathsForSelectedItems() const;
    void selectItem(std::optional<IndexPath> path, bool animated, unsigned scrollPosition);
    void deselectItem(IndexPath path, bool animated);

    // What shows.
    void scrollToItem(IndexPath path, unsigned scrollPosition, bool animated);
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
    // The cell of a visible item; none otherwise.
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(IndexPath path) const;
    std::shared_ptr<CollectionReusableView> supplementaryViewForElementKind(const std::string& kind,
                                                                            IndexPath path) const;
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
    // The item whose cell covers the point (in the collection view's bounds coordinates).
    std::optional<IndexPath> indexPathForItemAtPoint(Point point) const;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(IndexPath path) const;

    void layoutSubviews() override;
    void touchesBegan(const TouchList& touches, Event* event) override;
    void touchesMoved(const TouchList& touches, Event* event) override;
    void touchesEnded(const TouchList& touches, Event* event) override;
    void touchesCancelled(const TouchList& touches, Event* event) override;

    // Of the moves of a batch.
    static constexpr double UpdateAnimationDuration = 0.3;

protected:
    // For subclasses that show the items differently (table views): the view for a fresh
    // element, made through the data source.
    virtual std::shared_ptr<CollectionViewCell> makeCell(IndexPath path);
    // Told after each cell is placed (its frame set) in a layout pass.
    virtual void didPlaceCell(CollectionViewCell&, IndexPath) {}
    // Called when a batch or reload changed the items, before the layout pass: after a batch,
    // `staying` maps the old index path of each item that stays (and is not reloaded) to its new
    // one; after a reload it is null.
    virtual void itemsDidChange(const std::map<IndexPath, IndexPath>* /*staying*/) {}

private:
    struct Registration {
        const Class* cls;
    };
    struct ElementKey {
        std::string kind;  // empty for cells
        IndexPath path;
        auto operator<=>(const ElementKey&) const = default;
    };
    struct Batch;
    void ensureCounts();
    void readCounts();
    void applyBatch(Batch& batch, bool animated, std::function<void(bool)> completion);
    // Places what shows; true when cells asked for other attributes (the layout took them and
    // wants another pass).
    bool layOutVisible(bool animate, const std::set<ElementKey>& appearing);
    // layOutVisible until the measured cells settle.
    void layOutMeasuring(bool animate);
    // Makes and measures the cells about to come into view, until their sizes settle; they wait
    // in premeasured_ for the pass that places them.
    void measureBeforePlacing();
    void takePreferredAttributes(
        const std::vector<std::pair<CollectionViewLayoutAttributes, CollectionViewLayoutAttributes>>& preferred,
        const std::map<ElementKey, CollectionViewLayoutAttributes>& shown);
    void recycle(const ElementKey& key, const std::shared_ptr<CollectionReusableView>& view);
    void setSelected(IndexPath path, bool selected);
    std::optional<IndexPath> itemUnderTouch(const TouchList& touches) const;
    std::shared_ptr<CollectionReusableView> makeElement(const CollectionViewLayoutAttributes& attributes);
    Batch& currentBatch();
    void change(const std::function<void(Batch&)>& record);
    friend class CollectionViewLayout;

    std::shared_ptr<CollectionViewLayout> layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> delegate_;
    std::map<std::string, Registration> cellClasses_;
    std::map<std::pair<std::string, std::string>, Registration> supplementaryClasses_;
    std::map<std::string, std::vector<std::shared_ptr<CollectionReusableView>>> reuseQueues_;
    std::map<ElementKey, std::shared_ptr<CollectionReusableView>> visible_;
    std::map<ElementKey, std::shared_ptr<CollectionReusableView>> premeasured_;
    std::vector<long> counts_;
    bool countsValid_ = false;
    std::set<IndexPath> selected_;
    bool allowsSelection_ = true, allowsMultipleSelection_ = false;
    std::unique_ptr<Batch> batch_;
    int batchDepth_ = 0;
    Rect lastBounds_ = Rect::null();
    std::optional<IndexPath> touched_;
    bool inLayout_ = false;
};

}  // namespace pf
