#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/containers/TableViewCell.h"

namespace pf {

class TableView;

// The platform's values.
enum class TableViewRowAnimation {
    Fade = 0,
    Right = 1,
    Left = 2,
    Top = 3,
    Bottom = 4,
    None = 5,
    Middle = 6,
    Automatic = 100
};
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class TableViewSeparatorStyle { None = 0, SingleLine = 1 };
// A row height that the cell decides (see TableViewCell::sizeThatFits).
inline constexpr double TableViewAutomaticDimension = -1;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual long numberOfSections(TableView&) { return 1; }
    virtual long numberOfRowsInSection(TableView&, long section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath path) = 0;
    // A title gives the section a header (a TableViewHeaderFooterView) unless the delegate gives one.
    virtual std::optional<std::string> titleForHeaderInSection(TableView&, long /*section*/) { return std::nullopt; }
};

// Every member has a default; heights answer nothing (std::nullopt) unless the owner gives one.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual std::optional<double> heightForRowAtIndexPath(TableView&, IndexPath) { return std::nullopt; }
    virtual std::optional<double> estimatedHeightForRowAtIndexPath(TableView&, IndexPath) { return std::nullopt; }
    // A section's header: its height (0: none) and its view.
    virtual std::optional<double> heightForHeaderInSection(TableView&, long /*section*/) { return std::nullopt; }
    virtual std::shared_ptr<CollectionReusableView> viewForHeaderInSection(TableView&, long /*section*/) {
        return nullptr;
    }
    virtual bool shouldHighlightRowAtIndexPath(TableView&, IndexPath) { return true; }
    // The row to select instead, or none to refuse (only the row itself or none are taken).
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, IndexPath path) { return path; }
    virtual void didSelectRowAtIndexPath(TableView&, IndexPath) {}
    virtual void didDeselectRowAtIndexPath(TableView&, IndexPath) {}
    virtual void willDisplayCell(TableView&, TableViewCell&, IndexPath) {}
    virtual void didEndDisplayingCell(TableView&, TableViewCell&, IndexPath) {}
};

// Rows of full width, one under the other, section after section, in a collection view of its
// own layout (so reuse, batch updates, selection and scrolling are the collection view's). Row
// heights come from the delegate, else rowHeight; automatic heights are measured on the cells as
// they show (rows not shown yet count with their estimated height), and the rows below move when
// a measured height differs. Inserted and deleted rows fade in and out unless the animation is
// None. A section may have a header above its rows: the delegate's view, or, for a section the
// data source titles, a TableViewHeaderFooterView with the title; its height is the delegate's
// (which a delegate that gives views gives too), else SectionHeaderHeight for a titled section.
class TableView : public CollectionView {
public:
    static std::shared_ptr<TableView> make(const Rect& frame = Rect::zero());
    explicit TableView(const Rect& frame = Rect::zero());
    ~TableView() override;

    // Both held weakly; they hide the collection view's own.
    std::shared_ptr<TableViewDataSource> dataSource() const { return tableDataSource_.lock(); }
    void setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource);
    std::shared_ptr<TableViewDelegate> delegate() const { return tableDelegate_.lock(); }
    void setDelegate(const std::shared_ptr<TableViewDelegate>& delegate);

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    double estimatedRowHeight() const { return estimatedRowHeight_; }
    void setEstimatedRowHeight(double height);
    TableViewSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewSeparatorStyle style);

    template <class Cell>
    void registerCell() {
        registerCellClass(Cell::staticClass(), Cell::staticClass().name());
    }
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier, IndexPath path);

    long numberOfRowsInSection(long section) const { return numberOfItemsInSection(section); }
    void insertRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void deleteRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void reloadRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void moveRow(IndexPath path, IndexPath newPath) { moveItem(path, newPath); }
    void insertSections(const IndexSet& sections, TableViewRowAnimation animation);
    void deleteSections(const IndexSet& sections, TableViewRowAnimation animation);
    void reloadSections(const IndexSet& sections, TableViewRowAnimation animation);

    void selectRow(std::optional<IndexPath> path, bool animated, TableViewScrollPosition position);
    void deselectRow(IndexPath path, bool animated) { deselectItem(path, animated); }
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const { return indexPathsForSelectedItems(); }
    // None scrolls only as far as needed to show the row whole.
    void scrollToRow(IndexPath path, TableViewScrollPosition position, bool animated);
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(IndexPath path) const;
    std::vector<IndexPath> indexPathsForVisibleRows() const { return indexPathsForVisibleItems(); }
    std::optional<IndexPath> indexPathForRowAtPoint(Point point) const { return indexPathForItemAtPoint(point); }
    Rect rectForRowAtIndexPath(IndexPath path) const;

    // The height the table gives the row now (measured, given or estimated).
    double heightForRow(IndexPath path) const;

    static constexpr double SectionHeaderHeight = 28;
    // The height of the section's header (0 without one), and the header showing now.
    double heightForHeaderInSection(long section) const;
    std::shared_ptr<CollectionReusableView> headerViewForSection(long section) const;
    Rect rectForHeaderInSection(long section) const;

    void layoutSubviews() override;

protected:
    void didPlaceCell(CollectionViewCell& cell, IndexPath path) override;
    void itemsDidChange(const std::map<IndexPath, IndexPath>* staying) override;

private:
    class Adapter;
    class Layout;
    bool automatic(IndexPath path) const;
    void withAnimation(TableViewRowAnimation animation, const std::function<void()>& change);

    std::shared_ptr<Adapter> adapter_;
    std::weak_ptr<TableViewDataSource> tableDataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    double rowHeight_ = TableViewAutomaticDimension;
    double estimatedRowHeight_ = 44;
    TableViewSeparatorStyle separatorStyle_ = TableViewSeparatorStyle::SingleLine;
    std::map<IndexPath, double> measured_;
    bool heightsChanged_ = false;
};

}  // namespace pf
