#include "app/menu/screen/QVMenuViewController.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/menu/appearance/QVMenuPalette.h"
#include "app/tutorials/screens/QVTutorialsCatalogViewController.h"
#include "app/menu/appearance/QVQuarvelMenuFont.h"
#include "app/menu/cells/QVMenuCell.h"
#include "app/menu/model/QVMenuFlexibleItem.h"
#include "app/menu/model/QVMenuNavigationItem.h"
#include "app/menu/screen/QVMenuBackButton.h"
#include "app/menu/screen/QVMenuDataSource.h"
#include "app/menu/screen/QVMenuDetailPresenter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/BarButtonItem.h"
#include "platform/ui/widgets/ImageView.h"

namespace {

void qvMenuScreenActivate(const std::vector<std::shared_ptr<pf::LayoutConstraint>>& constraints) {
    if (pf::Status s = pf::LayoutConstraint::activate(constraints); !s)
        MVLogError("Menu screen layout: %s", s.error().description().c_str());
}

void qvMenuScreenPin(pf::View& view, pf::View& to, const pf::EdgeInsets& insets) {
    static_cast<void>(view.setTranslatesAutoresizingMaskIntoConstraints(false));
    qvMenuScreenActivate({view.topAnchor().constraintEqualTo(to.topAnchor(), insets.top),
                          view.leftAnchor().constraintEqualTo(to.leftAnchor(), insets.left),
                          view.bottomAnchor().constraintEqualTo(to.bottomAnchor(), -insets.bottom),
                          view.rightAnchor().constraintEqualTo(to.rightAnchor(), -insets.right)});
}

}  // namespace

std::shared_ptr<QVMenuViewController> QVMenuViewController::make(std::shared_ptr<QVMenuModel> model) {
    return std::make_shared<QVMenuViewController>(std::move(model));
}

QVMenuViewController::QVMenuViewController(std::shared_ptr<QVMenuModel> model) : model_(std::move(model)) {
    MVParameterAssert(model_, "menuModel");
    if (auto injector = pf::Injector::defaultInjector()) imageLoader_ = injector->get<MVImageLoader>();
    if (!imageLoader_) imageLoader_ = MVImageLoader::sharedInstance();
    setTitle(qv_menuLocalizedString(model_->title().value_or("")));
}

std::shared_ptr<QVMenuViewController> QVMenuViewController::self() {
    return std::static_pointer_cast<QVMenuViewController>(shared_from_this());
}

pf::Status QVMenuViewController::validateModel(const std::shared_ptr<QVMenuModel>& model) {
    MVParameterAssert(model, "menuModel");
    auto classes = QVMenuDataSource(model).cellClassesForModel();
    if (!classes) return classes.error();
    if (const auto& key = model->defaultItemKey()) {
        auto item = model->itemWithKey(*key);
        if (item && !std::dynamic_pointer_cast<QVMenuNavigationItem>(item))
            return pf::Error(QVErrorDomain, QVErrorCodeInvalidType,
                             "Currently, default items only make sense if they open up a new VC. (" + *key + ")");
    }
    return {};
}

void QVMenuViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    createBackgroundView();
    createTableView();
    configureNavigationController();
    openDefaultItem();
}

void QVMenuViewController::createBackgroundView() {
    const auto& name = model_->backgroundImageName();
    if (!name || name->empty()) {
        view()->setBackgroundColor(qv_mvViewBackgroundColor());
        return;
    }
    backgroundView_ = pf::ImageView::make();
    backgroundView_->setImage(imageLoader_ ? imageLoader_->imageNamed(*name) : nullptr);
    backgroundView_->setContentMode(pf::ContentMode::ScaleAspectFill);
    backgroundView_->setClipsToBounds(true);
    view()->addSubview(backgroundView_);
    qvMenuScreenPin(*backgroundView_, *view(), {0, 0, 0, 0});
}

pf::EdgeInsets QVMenuViewController::tableViewEdgeInsets() const {
    return {model_->verticalPadding(), model_->horizontalPadding(), model_->verticalPadding(),
            model_->horizontalPadding()};
}

namespace {

// The screen's table: once it has laid out its rows (measured as they show, after the screen's own
// layout, and again whenever a row changes its height), the screen decides whether it scrolls.
class QVMenuScreenTableView : public pf::TableView {
public:
    explicit QVMenuScreenTableView(std::weak_ptr<QVMenuViewController> screen) : screen_(std::move(screen)) {}
    void layoutSubviews() override {
        pf::TableView::layoutSubviews();
        if (auto screen = screen_.lock()) screen->updateScrollEnabled();
    }

private:
    std::weak_ptr<QVMenuViewController> screen_;
};

}  // namespace

void QVMenuViewController::createTableView() {
    tableView_ = std::make_shared<QVMenuScreenTableView>(self());
    tableView_->setOpaque(false);
    tableView_->setBackgroundColor(pf::Color::clear());
    tableView_->setSeparatorStyle(pf::TableViewSeparatorStyle::None);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setShowsHorizontalScrollIndicator(false);
    tableView_->setAllowsSelection(true);
    tableView_->setAllowsMultipleSelection(true);
    tableView_->setRowHeight(pf::TableViewAutomaticDimension);
    view()->addSubview(tableView_);
    qvMenuScreenPin(*tableView_, *view(), tableViewEdgeInsets());

    dataSource_ = std::make_shared<QVMenuDataSource>(model_);
    registerReusableCellClasses();
    tableView_->setDelegate(std::static_pointer_cast<pf::TableViewDelegate>(self()));
    tableView_->setDataSource(dataSource_);
}

void QVMenuViewController::registerReusableCellClasses() {
    pf::Status registered = dataSource_->registerCellClasses(*tableView_);
    MVAssert(registered.ok(), "%s", registered.ok() ? "" : registered.error().localizedDescription().c_str());
}

void QVMenuViewController::configureNavigationController() {
    if (!navigationController()) return;
    configureNavigationBar();
    configureBackButton();
}

void QVMenuViewController::configureNavigationBar() {
    const auto& bar = navigationController()->navigationBar();
    bar->setTranslucent(false);
    bar->setTintColor(qv_inactiveColor());
    bar->setBarTintColor(qv_backgroundColor());
    if (auto clear = pf::Image::withMat(cv::Mat(1, 1, CV_8UC4, cv::Scalar(0, 0, 0, 0)), 1); clear.ok())
        bar->setShadowImage(*clear);
    bar->setTitleTextAttributes(qv_quarvelMenuTitleFont(), qv_quarvelMenuTitleColor());
}

void QVMenuViewController::configureBackButton() {
    if (navigationItem()->leftBarButtonItem() || isTopMenu()) return;
    std::weak_ptr<QVMenuViewController> weakSelf = self();
    QVMenuBackButton::installOn(*this, [weakSelf] {
        if (auto strong = weakSelf.lock()) strong->backPressed();
    });
}

bool QVMenuViewController::isTopMenu() const {
    auto navigation = navigationController();
    return navigation && navigation->viewControllers().size() == 1;
}

void QVMenuViewController::backPressed() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

void QVMenuViewController::openDefaultItem() {
    const auto& key = model_->defaultItemKey();
    if (!key) return;
    auto item = model_->itemWithKey(*key);
    if (!item) return;
    auto navigationItem = std::dynamic_pointer_cast<QVMenuNavigationItem>(item);
    MVAssert(navigationItem, "Currently, default items only make sense if they open up a new VC.");
    if (auto path = dataSource_->indexPathForItem(*item)) tableView_->selectRow(*path, false, pf::TableViewScrollPosition::None);
    auto controller = navigationItem->targetViewController();
    if (!controller) {
        MVLogError("The menu's default row %s cannot open: %s", key->c_str(),
                   controller.error().localizedDescription().c_str());
        return;
    }
    if (*controller) presentController(*controller);
}

void QVMenuViewController::viewWillAppear(bool animated) {
    QVViewController::viewWillAppear(animated);
    // A screen pushed after it loaded learns only now where it stands in the stack.
    configureNavigationController();
    QVEventBus::post(QVScreenEvent::screenStarted(model_->title().value_or("")));
}

void QVMenuViewController::viewWillLayoutSubviews() {
    QVViewController::viewWillLayoutSubviews();
    if (!tableView_) return;
    // The rows are rebuilt for a new size only, so that a layout while a row is touched (a slider
    // being dragged) never takes the row from under the finger.
    const pf::Size size = view()->bounds().size;
    if (reloadedForSize_ != size) {
        reloadedForSize_ = size;
        const auto selected = tableView_->indexPathForSelectedRow();
        tableView_->reloadData();
        if (selected) tableView_->selectRow(*selected, false, pf::TableViewScrollPosition::None);
    }
    updateFlexibleItem();
}

void QVMenuViewController::viewDidLayoutSubviews() {
    updateFlexibleItemIfNeeded();
    updateScrollEnabled();
    QVViewController::viewDidLayoutSubviews();
}

void QVMenuViewController::updateScrollEnabled() {
    if (!tableView_) return;
    auto flexible = flexibleItem();
    if (!flexible || flexible->height() == 0)
        tableView_->setScrollEnabled(tableView_->contentSize().height > tableView_->bounds().height());
    else
        tableView_->setScrollEnabled(false);
}

std::shared_ptr<QVMenuFlexibleItem> QVMenuViewController::flexibleItem() const {
    std::shared_ptr<QVMenuFlexibleItem> found;
    model_->enumerateItems([&](const std::shared_ptr<QVMenuItem>& item, bool& stop) {
        if (auto flexible = std::dynamic_pointer_cast<QVMenuFlexibleItem>(item)) {
            found = flexible;
            stop = true;
        }
    });
    return found;
}

void QVMenuViewController::updateFlexibleItem() {
    auto flexible = flexibleItem();
    if (!flexible || !tableView_) return;
    // The rows are measured as the table lays them out: a table that has not been laid out yet
    // (inside the first layout pass of the screen) has no content height to go by, and the
    // screen tries again once its subviews are laid out.
    tableView_->setNeedsLayout();
    tableView_->layoutIfNeeded();
    if (tableView_->bounds().height() <= 0 || tableView_->contentSize().height <= 0) return;
    const double free = tableView_->bounds().height() - (tableView_->contentSize().height - flexible->height());
    // A table too short for its rows keeps the height it had.
    if (free <= 0) return;
    settingFlexibleHeight_ = true;
    flexible->setHeight(free);
    settingFlexibleHeight_ = false;
    // A row of no height has no cell on screen to ask for its reload: the screen reloads it.
    auto path = dataSource_->indexPathForItem(*flexible);
    if (path && !tableView_->cellForRowAtIndexPath(*path)) reloadRowOfItem(*flexible);
}

void QVMenuViewController::updateFlexibleItemIfNeeded() {
    auto flexible = flexibleItem();
    if (flexible && flexible->height() == 0) updateFlexibleItem();
}

bool QVMenuViewController::controllerShouldPresentInternally(const pf::ViewController& controller) const {
    return dynamic_cast<const QVMenuViewController*>(&controller) != nullptr ||
           dynamic_cast<const QVMenuEmbeddedScreen*>(&controller) != nullptr ||
           dynamic_cast<const QVTutorialsCatalogViewController*>(&controller) != nullptr;
}

void QVMenuViewController::showDetailViewController(const std::shared_ptr<pf::ViewController>& controller,
                                                    const QVMenuCell* sender) {
    for (auto ancestor = parentViewController(); ancestor; ancestor = ancestor->parentViewController()) {
        if (auto presenter = dynamic_cast<QVMenuDetailPresenter*>(ancestor.get())) {
            presenter->showMenuDetailViewController(controller, sender);
            return;
        }
    }
    if (auto navigation = navigationController()) {
        navigation->pushViewController(controller, true);
        return;
    }
    presentViewController(controller, true);
}

void QVMenuViewController::presentController(const std::shared_ptr<pf::ViewController>& controller,
                                             const QVMenuCell* sender) {
    if (!controller) return;
    if (controllerShouldPresentInternally(*controller))
        showDetailViewController(controller, sender);
    else
        presentViewController(controller, true);
}

void QVMenuViewController::menuCellShouldPresentViewController(QVMenuCell& cell,
                                                               const std::shared_ptr<pf::ViewController>& controller) {
    presentController(controller, &cell);
}

void QVMenuViewController::menuCellShouldDismissViewController(QVMenuCell&) {
    dismissViewController(true);
}

void QVMenuViewController::menuCellDidInvalidateLayout(QVMenuCell& cell) {
    if (!cell.item() || !tableView_) return;
    if (!settingFlexibleHeight_) {
        reloadRowOfItem(*cell.item());
        return;
    }
    // The flexible row, given its height while the screen lays out, is reloaded right after that
    // pass: a row reloaded inside it is not measured again.
    std::weak_ptr<QVMenuViewController> weakSelf = self();
    std::weak_ptr<QVMenuItem> weakItem = cell.item();
    pf::DispatchQueue::main()->async([weakSelf, weakItem] {
        auto strong = weakSelf.lock();
        auto item = weakItem.lock();
        if (strong && item) strong->reloadRowOfItem(*item);
    });
}

void QVMenuViewController::reloadRowOfItem(const QVMenuItem& item) {
    auto path = dataSource_->indexPathForItem(item);
    if (!path) return;
    // The new height is in force at once, as the table measures the reloaded row.
    pf::View::performWithoutAnimation([&] {
        tableView_->reloadRows({*path}, pf::TableViewRowAnimation::None);
        tableView_->layoutIfNeeded();
    });
}

void QVMenuViewController::menuCellShouldBeSelected(QVMenuCell& cell, bool animated) {
    if (!cell.item() || !tableView_) return;
    for (const auto& selected : tableView_->indexPathsForSelectedRows()) tableView_->deselectRow(selected, false);
    if (auto path = dataSource_->indexPathForItem(*cell.item()))
        tableView_->selectRow(*path, animated, pf::TableViewScrollPosition::None);
}

bool QVMenuViewController::rowIsEnabled(pf::IndexPath path) const {
    return dataSource_->itemAtIndexPath(path)->enabled();
}

std::optional<double> QVMenuViewController::heightForRowAtIndexPath(pf::TableView&, pf::IndexPath path) {
    auto item = dataSource_->itemAtIndexPath(path);
    if (std::dynamic_pointer_cast<QVMenuFlexibleItem>(item) && item->height() == 0) return 0.0;
    return pf::TableViewAutomaticDimension;
}

std::optional<double> QVMenuViewController::estimatedHeightForRowAtIndexPath(pf::TableView&, pf::IndexPath path) {
    // The item's own height where it has one, so that rows not measured yet count about right.
    const double height = dataSource_->itemAtIndexPath(path)->height();
    return height > 0 ? std::optional<double>(height) : std::nullopt;
}

bool QVMenuViewController::shouldHighlightRowAtIndexPath(pf::TableView&, pf::IndexPath path) {
    return rowIsEnabled(path);
}

std::optional<pf::IndexPath> QVMenuViewController::willSelectRowAtIndexPath(pf::TableView&, pf::IndexPath path) {
    if (!rowIsEnabled(path)) return std::nullopt;
    return path;
}

void QVMenuViewController::didSelectRowAtIndexPath(pf::TableView& table, pf::IndexPath path) {
    // The table lets several rows be selected; the screen keeps one.
    for (const auto& selected : table.indexPathsForSelectedRows())
        if (selected != path) table.deselectRow(selected, false);
}

void QVMenuViewController::willDisplayCell(pf::TableView&, pf::TableViewCell& cell, pf::IndexPath) {
    if (auto* menuCell = dynamic_cast<QVMenuCell*>(&cell))
        menuCell->setDelegate(std::static_pointer_cast<QVMenuCellDelegate>(self()));
}

void QVMenuViewController::didEndDisplayingCell(pf::TableView&, pf::TableViewCell& cell, pf::IndexPath) {
    if (auto* menuCell = dynamic_cast<QVMenuCell*>(&cell)) menuCell->setDelegate(nullptr);
}
