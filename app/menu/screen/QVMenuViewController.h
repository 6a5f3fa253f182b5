#pragma once

#include <memory>
#include <optional>

#include "app/foundation/views/QVViewController.h"
#include "app/menu/cells/QVMenuCellDelegate.h"
#include "app/menu/model/QVMenuModel.h"
#include "platform/foundation/Result.h"
#include "platform/graphics/Size.h"
#include "platform/ui/containers/TableView.h"

namespace pf {
class ImageView;
}
class MVImageLoader;
class QVMenuDataSource;
class QVMenuFlexibleItem;

// A screen that is no menu screen but shows inside the menu's navigation like one (the intro).
class QVMenuEmbeddedScreen {
public:
    virtual ~QVMenuEmbeddedScreen() = default;
};

// One table screen of the settings menu, built from one menu model: every screen of the menu is
// this class over another model (the root over "QVMenuTop", deeper ones made by navigation rows).
// It lives inside a navigation controller.
//
// The table is inset from the screen by the model's paddings, over the model's background picture
// (or the plain menu background colour). Rows size themselves; a flexible row takes the height the
// other rows leave free, so that the menu fills the screen, and while it has a height the table
// does not scroll. The model's default item (a navigation row) opens as soon as the screen has
// loaded. At most one row is selected at a time. Each time the screen is about to appear it posts
// the screen-started event named by the model's untranslated title key. Below the top of its
// navigation stack the screen shows the menu's back button.
//
// The screen is the delegate of every cell it shows (and of none it does not): it shows what a
// cell asks it to present (other menu screens inside the menu's navigation, anything else, such as
// a confirmation, modally), reloads a cell's row when its content changes height, and selects the
// row of a cell that asks for it.
class QVMenuViewController : public QVViewController, public QVMenuCellDelegate, public pf::TableViewDelegate {
    PF_CLASS(QVMenuViewController, pf::Object)
public:
    // A missing model fails a parameter assertion. The title is the model's title key looked up
    // in the "LocalizableMenus" table (the key itself when it has no entry).
    static std::shared_ptr<QVMenuViewController> make(std::shared_ptr<QVMenuModel> model);
    explicit QVMenuViewController(std::shared_ptr<QVMenuModel> model);

    // What would keep a screen over the model from being built: a row whose cell class is no
    // registered menu cell ("Given cell class must be a subclass of QVMenuCell"), or a default item
    // that is no navigation row ("Currently, default items only make sense if they open up a new
    // VC."). A navigation row checks its target's model with it before it opens the screen.
    static pf::Status validateModel(const std::shared_ptr<QVMenuModel>& model);

    const std::shared_ptr<QVMenuModel>& model() const { return model_; }
    const std::shared_ptr<pf::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<QVMenuDataSource>& dataSource() const { return dataSource_; }
    // Only when the model names a background picture.
    const std::shared_ptr<pf::ImageView>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<MVImageLoader>& imageLoader() const { return imageLoader_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;
    // The table scrolls when its rows are taller than it, unless a flexible row fills it. Decided
    // after the screen's layout and after every layout of the table, which measures the rows.
    void updateScrollEnabled();

    pf::EdgeInsets tableViewEdgeInsets() const;
    // Whether the screen is the only one of its navigation stack.
    bool isTopMenu() const;
    void backPressed();

    // The first flexible row of the model; none without one.
    std::shared_ptr<QVMenuFlexibleItem> flexibleItem() const;
    void updateFlexibleItem();
    void updateFlexibleItemIfNeeded();

    // Menu screens, screens made to show inside the menu (QVMenuEmbeddedScreen) and the tutorials
    // catalog show inside the menu's navigation; any other controller is presented modally.
    virtual bool controllerShouldPresentInternally(const pf::ViewController& controller) const;
    // Shows a screen in the menu's detail navigation: handed to the nearest ancestor that places
    // the menu's screens (a QVMenuDetailPresenter, with the row that asked), else pushed onto this
    // screen's navigation controller (presented modally when there is none).
    virtual void showDetailViewController(const std::shared_ptr<pf::ViewController>& controller,
                                          const QVMenuCell* sender = nullptr);

    // QVMenuCellDelegate (a null cell is the screen itself opening its default item).
    void menuCellShouldPresentViewController(QVMenuCell& cell, const std::shared_ptr<pf::ViewController>& controller) override;
    void menuCellShouldDismissViewController(QVMenuCell& cell) override;
    void menuCellDidInvalidateLayout(QVMenuCell& cell) override;
    void menuCellShouldBeSelected(QVMenuCell& cell, bool animated) override;
    void presentController(const std::shared_ptr<pf::ViewController>& controller, const QVMenuCell* sender = nullptr);

    // pf::TableViewDelegate.
    std::optional<double> heightForRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override;
    std::optional<double> estimatedHeightForRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override;
    bool shouldHighlightRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override;
    std::optional<pf::IndexPath> willSelectRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override;
    void didSelectRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override;
    void willDisplayCell(pf::TableView& table, pf::TableViewCell& cell, pf::IndexPath path) override;
    void didEndDisplayingCell(pf::TableView& table, pf::TableViewCell& cell, pf::IndexPath path) override;

protected:
    void createBackgroundView();
    void createTableView();
    void registerReusableCellClasses();
    void openDefaultItem();
    void configureNavigationController();
    void configureNavigationBar();
    void configureBackButton();

private:
    std::shared_ptr<QVMenuViewController> self();
    bool rowIsEnabled(pf::IndexPath path) const;
    void reloadRowOfItem(const QVMenuItem& item);

    std::shared_ptr<QVMenuModel> model_;
    std::shared_ptr<pf::TableView> tableView_;
    std::shared_ptr<QVMenuDataSource> dataSource_;
    std::shared_ptr<pf::ImageView> backgroundView_;
    std::shared_ptr<MVImageLoader> imageLoader_;
    // The size the table was last reloaded for.
    std::optional<pf::Size> reloadedForSize_;
    bool settingFlexibleHeight_ = false;
};
