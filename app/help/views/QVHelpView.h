#pragma once

#include <map>
#include <memory>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "app/help/views/QVHelpCells.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/containers/CollectionViewFlowLayout.h"
#include "platform/ui/views/View.h"

class QVHelpView;

enum QVHelpViewLayout : unsigned {
    QVHelpViewLayoutVertical = 0,
    QVHelpViewLayoutHorizontal = 1,
};

// What the help view shows: sections of items, each item a cell of a registered class.
class QVHelpViewDataSource {
public:
    virtual ~QVHelpViewDataSource() = default;
    virtual long numberOfSections() = 0;
    virtual long numberOfItemsInSection(long section) = 0;
    virtual std::vector<const pf::Class*> cellClassesForHelpView() = 0;
    virtual const pf::Class& cellClassForIndexPath(pf::IndexPath path) = 0;
    virtual void prepareCellForDisplay(pf::CollectionViewCell& cell, pf::IndexPath path) = 0;
    // The text an item of a text cell shows, so that its box is as tall as its lines; none for
    // other items (a square box).
    virtual std::optional<std::string> textForIndexPath(pf::IndexPath) { return std::nullopt; }
};

class QVHelpViewDelegate {
public:
    virtual ~QVHelpViewDelegate() = default;
    virtual void helpViewFailedToLoadContentWithError(QVHelpView& view, const std::optional<pf::Error>& error) = 0;
};

// A feature's help as a scrolling strip of square boxes over a dark blur, one box per item,
// sections one after another: vertical, or horizontal (for tablets in landscape). Boxes are sized
// and spaced from the collection view's size, the screen height and the split-screen width (see
// the geometry functions); a text is as wide as a box and as tall as its lines (in the
// horizontal strip at least a box tall), so that it shows whole. The cell nearest the view's centre plays its media (when it can) and
// the one that played before stops; a text or picture box nearest the centre leaves the playing
// one alone. Load failures of the cells go to the delegate. Main thread only.
class QVHelpView : public pf::View,
                   public QVHelpResourceCellDelegate,
                   public pf::CollectionViewDataSource,
                   public pf::CollectionViewDelegate {
public:
    static constexpr double kPhoneSpacing = 30;
    static constexpr double kBoxSideReduction = 60;

    static std::shared_ptr<QVHelpView> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVHelpView(const pf::Rect& frame = pf::Rect::zero());

    QVHelpViewLayout layout() const { return layout_; }
    void setLayout(QVHelpViewLayout layout);
    std::shared_ptr<QVHelpViewDataSource> dataSource() const { return dataSource_.lock(); }
    // Registers the data source's cell classes and reloads.
    void setDataSource(const std::shared_ptr<QVHelpViewDataSource>& dataSource);
    std::shared_ptr<QVHelpViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVHelpViewDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<pf::View>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<pf::CollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<pf::CollectionViewFlowLayout>& collectionViewLayout() const { return collectionViewLayout_; }
    pf::Point centerOfAttention() const { return centerOfAttention_; }
    void setCenterOfAttention(pf::Point point);
    std::shared_ptr<pf::CollectionViewCell> cellAtCenterOfAttention() const { return cellAtCenterOfAttention_.lock(); }
    std::shared_ptr<QVHelpViewAnimatableCell> animatingCell() const { return animatingCell_.lock(); }

    void reloadData();
    void invalidateLayout();
    // Scrolls to the first box of the section; an index beyond the sections is a parameter error.
    void showSection(long sectionIndex, bool animated);

    // Geometry, from the collection view's bounds, the main screen and the window.
    double boxSize() const;
    static double maxBoxWidthForViewSize(pf::Size size);
    static double boxSizeForViewSize(pf::Size size);
    static bool isLargeScreen();
    double spaceBetweenHelpItems() const;
    double spaceBetweenHelpItemsForLargeScreen() const;
    double leadingHelpItemMargin() const;
    double leadingHelpItemMarginForLargeScreen() const;
    double trailingHelpItemMargin() const;
    double offsetToCenterHelpBoxInsideCollectionView() const;
    double sideMargin() const;
    pf::EdgeInsets collectionViewContentInsets() const;
    pf::EdgeInsets collectionViewSectionInsetsForLastSection(bool lastSection) const;
    pf::CollectionViewScrollDirection collectionViewScrollDirection() const;
    unsigned collectionViewScrollPosition() const;
    bool shouldScrollToCenter() const { return isLargeScreen(); }

    // The visible cells (plus `extra`) decide the cell at the centre of attention.
    void updateAnimatingCells();
    void updateAnimatingCellsWithCells(const std::vector<std::shared_ptr<pf::CollectionViewCell>>& cells);
    // The nearest of the centres to the point; the first of equally near ones. None for no centres.
    static std::optional<std::size_t> indexOfNearestCenter(const std::vector<pf::Point>& centers, pf::Point point);

    void layoutSubviews() override;
    void traitCollectionDidChange(const pf::TraitCollection& previous) override;

    // QVHelpResourceCellDelegate.
    void helpResourceCellFailedLoadingResourceWithError(QVHelpResourceCell& cell,
                                                        const std::optional<pf::Error>& error) override;
    // pf::CollectionViewDataSource.
    long numberOfSections(pf::CollectionView&) override;
    long numberOfItemsInSection(pf::CollectionView&, long section) override;
    std::shared_ptr<pf::CollectionViewCell> cellForItemAtIndexPath(pf::CollectionView&, pf::IndexPath path) override;
    // pf::CollectionViewDelegate.
    void scrollViewDidScroll(pf::ScrollView&) override { updateAnimatingCells(); }
    void willDisplayCell(pf::CollectionView&, pf::CollectionViewCell& cell, pf::IndexPath path) override;
    std::optional<pf::Size> sizeForItemAtIndexPath(pf::CollectionView&, pf::IndexPath) override;
    std::optional<pf::EdgeInsets> insetForSectionAtIndex(pf::CollectionView&, long section) override;
    std::optional<double> minimumLineSpacingForSectionAtIndex(pf::CollectionView&, long) override;

private:
    void setup();
    void updateLayoutParameters();
    pf::Size collectionSize() const;
    void setCellAtCenterOfAttention(const std::shared_ptr<pf::CollectionViewCell>& cell);
    void setAnimatingCell(const std::shared_ptr<QVHelpViewAnimatableCell>& cell);

    QVHelpViewLayout layout_ = QVHelpViewLayoutVertical;
    std::weak_ptr<QVHelpViewDataSource> dataSource_;
    std::weak_ptr<QVHelpViewDelegate> delegate_;
    std::shared_ptr<pf::View> backgroundView_;
    std::shared_ptr<pf::CollectionView> collectionView_;
    std::shared_ptr<pf::CollectionViewFlowLayout> collectionViewLayout_;
    // The heights of the text items' lines (item, width) until the data reloads: a layout pass
    // asks for every item's size.
    std::map<std::pair<long, long>, std::pair<double, double>> textHeights_;
    pf::Point centerOfAttention_{-1, -1};
    std::weak_ptr<pf::CollectionViewCell> cellAtCenterOfAttention_;
    std::weak_ptr<QVHelpViewAnimatableCell> animatingCell_;
};
