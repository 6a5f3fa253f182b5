/*
 * Builds the settings menu as a split view with two navigation stacks, a master over the root menu
 * screen and a detail beside it, and rearranges them as the window's width changes. viewDidLoad()
 * creates the parts in dependency order: model loader, root screen, split view with its stacks,
 * divider, bus observer. From then on each layout pass compares expanded_ with what the window now
 * allows, moves screens between the stacks when they differ, then sets the column width and places
 * the divider. A split-screen mode event replaces the root and both stacks but keeps the split
 * view and the divider.
 */
#include "app/menu/top/QVMenuTopViewController.h"

#include <algorithm>
#include <utility>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVWindowLifecycleEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/foundation/utilities/QVClosestKey.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/menu/appearance/QVMenuPalette.h"
#include "app/menu/cells/QVMenuNavigationCell.h"
#include "app/menu/screen/QVMenuViewController.h"
#include "app/menu/top/QVMenuTopModel.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/containers/NavigationItem.h"
#include "platform/ui/controllers/SplitViewController.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/BarButtonItem.h"
#include "platform/ui/widgets/Button.h"

namespace {

// View width -> master column width, built once.
const pf::Dictionary& qvMenuTopColumnWidths() {
    // The lambda runs on the first call only, and the returned reference stays valid until the
    // process exits.
    static const pf::Dictionary table = [] {
        pf::Dictionary t;
        for (const auto& [width, column] : {std::pair{678, 260}, {694, 270}, {768, 293}, {1024, 340}, {1366, 453}})
            t.set(pf::Value(width), pf::Value(column));
        return t;
    }();
    return table;
}

}  // namespace

std::shared_ptr<QVMenuTopViewController> QVMenuTopViewController::make() {
    return std::make_shared<QVMenuTopViewController>();
}

// Relies on shared_from_this(), so the object must already be owned by a shared_ptr, as make()
// arranges; it cannot serve in a constructor or the destructor.
std::shared_ptr<QVMenuTopViewController> QVMenuTopViewController::self() {
    return std::static_pointer_cast<QVMenuTopViewController>(shared_from_this());
}

QVMenuTopViewController::~QVMenuTopViewController() {
    // The stacks' screens leave their parents, so that none of them outlives the menu attached.
    for (const auto& navigation : {master_, detail_}) {
        // Both stacks are null when the view was never loaded.
        if (!navigation) continue;
        for (const auto& screen : navigation->viewControllers()) screen->removeFromParentViewController();
    }
    // A blank controller takes the place of the columns, so the split view no longer holds the
    // master and detail stacks.
    if (split_) split_->setViewControllers({pf::ViewController::make()});
}

void QVMenuTopViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    // The loader must be set before createMainSettingsController(), which dereferences it. Without
    // an injector, or with one that gives no loader, a plain one is made.
    if (auto injector = pf::Injector::defaultInjector()) modelLoader_ = injector->get<QVMTLLoader>();
    if (!modelLoader_) modelLoader_ = std::make_shared<QVMTLLoader>();
    createMainSettingsController();
    createSplitViewController();
    createDividerView();
    setupSplitScreenModeChangeObservation();
}

pf::EdgeInsets QVMenuTopViewController::backButtonImageInsets() {
    static const pf::Dictionary left = qv_heightTable({{480, pf::Value(-7.0)},
                                                       {568, pf::Value(-7.0)},
                                                       {667, pf::Value(-7.0)},
                                                       {736, pf::Value(-11.0)}});
    return pf::EdgeInsets{2, qv_floatForHeight(*pf::Screen::mainScreen(), left), 0, 0};
}

// Fails in three ways: the loader's own error is passed on unchanged, while a null model and a
// model that the menu screen rejects each become an invalid-data error naming the file. A
// successful result therefore never holds null.
pf::Result<std::shared_ptr<QVMenuModel>> QVMenuTopViewController::loadRootModel(const QVMTLLoader& loader) {
    const std::string file(QVMenuTopModel::ModelName);
    auto loaded = QVMenuModel::modelNamed(loader, QVMenuTopModel::ModelName, QVMenuTopModel::staticClass());
    if (!loaded) return loaded.error();
    auto model = std::move(loaded).value();
    if (!model) return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "The menu file " + file + " gave no model");
    if (pf::Status valid = QVMenuViewController::validateModel(model); !valid)
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                         valid.error().localizedDescription() + " (menu file " + file + ")");
    return model;
}

void QVMenuTopViewController::createMainSettingsController() {
    // A file read beforehand is used once; a rebuild reads it again and keeps the last good model
    // when the file has become unreadable since.
    std::shared_ptr<QVMenuModel> model = std::exchange(rootModel_, nullptr);
    if (!model) {
        auto loaded = loadRootModel(*modelLoader_);
        if (loaded) {
            model = std::move(loaded).value();
        } else {
            MVLogError("The settings menu keeps what it shows: %s", loaded.error().localizedDescription().c_str());
            // root_ is still the previous screen here, since it is replaced only below, so a
            // failed rebuild reuses that screen's model. On the first build there is no root_ yet,
            // and the menu opens over a default-constructed top model.
            model = root_ ? root_->model() : std::make_shared<QVMenuTopModel>();
        }
    }
    root_ = QVMenuViewController::make(model);
    auto exit = pf::Button::make();
    std::shared_ptr<pf::Image> image;
    if (auto injector = pf::Injector::defaultInjector())
        if (auto loader = injector->get<MVImageLoader>()) image = loader->imageNamed("FeatureTopBarButtonReject");
    // Reached when there is no injector, no bound loader, or when the bound loader has no such
    // image.
    if (!image) image = MVImageLoader::sharedInstance()->imageNamed("FeatureTopBarButtonReject");
    exit->setImage(image, pf::ControlStateNormal);
    exit->setImageEdgeInsets(backButtonImageInsets());
    exit->setFrame(pf::Rect::make(0, 0, 44, 44));
    // The button hangs from root_, which this controller owns; a strong capture would close a
    // reference cycle and keep the menu alive.
    std::weak_ptr<QVMenuTopViewController> weakSelf = self();
    exit->addAction(
        [weakSelf](pf::Control&, pf::Event*) {
            if (auto strong = weakSelf.lock()) strong->exitPressed();
        },
        pf::ControlEventTouchUpInside);
    root_->navigationItem()->setHidesBackButton(false);
    root_->navigationItem()->setLeftBarButtonItem(pf::BarButtonItem::withCustomView(exit));
}

void QVMenuTopViewController::viewDidDisappear(bool animated) {
    QVViewController::viewDidDisappear(animated);
    // Covered by a full-screen presentation of its own it stays presented; dismissed, it is not.
    if (!isBeingDismissed() && presentingViewController()) return;
    if (auto delegate = delegate_.lock()) delegate->menuViewControllerWasDismissed(*this);
}

// Only reports the press. The menu stays up until the presenter dismisses it, and
// viewDidDisappear() then sends the second callback.
void QVMenuTopViewController::exitPressed() {
    if (auto delegate = delegate_.lock()) delegate->menuViewControllerDidClose(*this);
}

void QVMenuTopViewController::createSplitViewController() {
    split_ = pf::SplitViewController::make();
    createMasterAndDetailViewControllers();
    qv_addChildViewController(*this, split_, *view());
    split_->view()->setFrame(view()->bounds());
    split_->view()->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
}

// Needs split_ and root_ in place. It makes new stacks each time, so after a rebuild the menu
// stands at its root with an empty detail.
void QVMenuTopViewController::createMasterAndDetailViewControllers() {
    master_ = pf::NavigationController::make(root_);
    emptyDetail_ = pf::ViewController::make();
    emptyDetail_->view()->setBackgroundColor(qv_quarvelMenuBackgroundGradientTopColor());
    detail_ = pf::NavigationController::make(emptyDetail_);
    detail_->setNavigationBarHidden(true);
    // The flag is set directly because new stacks have no screens to move, and on the first build
    // divider_, which applyExpansion() uses, does not exist yet. Without a window the answer is
    // false, so the menu then starts as one stack and a later layout pass separates it.
    expanded_ = wantsExpansion();
    if (expanded_)
        split_->setViewControllers({master_, detail_});
    else
        split_->setViewControllers({master_});
}

std::vector<std::shared_ptr<pf::ViewController>> QVMenuTopViewController::detailScreens() const {
    std::vector<std::shared_ptr<pf::ViewController>> screens;
    if (!detail_) return screens;
    for (const auto& screen : detail_->viewControllers())
        if (screen != emptyDetail_) screens.push_back(screen);
    return screens;
}

bool QVMenuTopViewController::wantsExpansion() const {
    // viewIfLoaded() lets the question be asked without forcing the view to load.
    const auto& root = viewIfLoaded();
    auto window = root ? root->window() : nullptr;
    if (!window) return false;
    // Both conditions must hold: a regular window 678 points wide gets two columns, one of 677
    // gets a single stack, and so does a compact window of any width.
    return window->traitCollection().horizontalSizeClass == pf::UserInterfaceSizeClass::Regular &&
           window->bounds().width() >= RegularMinimumWidth;
}

bool QVMenuTopViewController::isExpanded() const { return expanded_; }

void QVMenuTopViewController::applyExpansion(bool expanded) {
    // This runs on every layout pass, so an unchanged state must leave the stacks alone.
    if (expanded == expanded_) return;
    expanded_ = expanded;
    if (expanded) {
        // Separating: the screens above the root move to the detail column.
        auto stack = master_->viewControllers();
        // Skips the root, which stays in the master: a master of root, A, B becomes a master of
        // root and a detail of A, B. The stack must hold at least one screen for begin() + 1 to be
        // valid.
        std::vector<std::shared_ptr<pf::ViewController>> moved(stack.begin() + 1, stack.end());
        // The master gives up the screens before the detail takes them, so no screen sits in two
        // stacks at once.
        if (!moved.empty()) master_->setViewControllers({root_}, false);
        split_->setViewControllers({master_, detail_});
        detail_->setViewControllers(moved.empty() ? std::vector{emptyDetail_} : moved, false);
        divider_->setHidden(false);
    } else {
        // Collapsing: an empty detail is dropped; its screens are folded onto the master stack.
        auto moved = detailScreens();
        // The detail is emptied first for the same reason; the copy in moved keeps its screens
        // alive until the master takes them in the same order, above whatever it already shows.
        detail_->setViewControllers({emptyDetail_}, false);
        split_->setViewControllers({master_});
        if (!moved.empty()) {
            auto stack = master_->viewControllers();
            stack.insert(stack.end(), moved.begin(), moved.end());
            master_->setViewControllers(stack, false);
        }
        divider_->setHidden(true);
    }
}

void QVMenuTopViewController::viewWillLayoutSubviews() {
    // Comes before the width adjustment, which does nothing unless expanded_ is already up to
    // date.
    applyExpansion(wantsExpansion());
    adjustSplitViewForWidth(view()->frame().width());
    QVViewController::viewWillLayoutSubviews();
}

void QVMenuTopViewController::viewDidLayoutSubviews() {
    QVViewController::viewDidLayoutSubviews();
    updateDividerViewConstraints();
}

void QVMenuTopViewController::adjustSplitViewForWidth(double width) {
    // Returning early when collapsed also keeps the assertion in primaryColumnWidthForWidth() from
    // firing.
    if (!expanded_ || width <= 0) return;
    split_->setPreferredPrimaryColumnWidth(primaryColumnWidthForWidth(width));
}

// Takes the column of the nearest table key, without interpolating: a width of 700 is closest to
// 694 and gives 270.
double QVMenuTopViewController::primaryColumnWidthForViewWidth(double width) {
    return qv_objectForKeyClosestToFloat(qvMenuTopColumnWidths(), width).doubleValue();
}

double QVMenuTopViewController::primaryColumnWidthForWidth(double width) const {
    MVAssert(expanded_, "Backstage view is not split when horizontal size class is compact");
    return primaryColumnWidthForViewWidth(width);
}

void QVMenuTopViewController::createDividerView() {
    divider_ = pf::View::make();
    divider_->setBackgroundColor(qv_quarvelMenuDividerColor());
    split_->view()->addSubview(divider_);
    divider_->setHidden(!expanded_);
    updateDividerViewConstraints();
}

void QVMenuTopViewController::updateDividerViewConstraints() {
    // The divider stands on the master column's trailing edge, over the split view's height.
    if (!divider_ || !master_) return;
    // Keeps the divider above column views that were added after it.
    split_->view()->bringSubviewToFront(divider_.get());
    const pf::Rect bounds = split_->view()->bounds();
    // The split view gives the master column its preferred width (at most the whole width).
    const double x = std::min(split_->preferredPrimaryColumnWidth(), bounds.width());
    // With a preferred column width of 340 in a view 1024 wide, the divider covers x from 340 to
    // 341.
    divider_->setFrame(pf::Rect::make(x, bounds.minY(), DividerWidth, bounds.height()));
    divider_->setHidden(!expanded_);
}

void QVMenuTopViewController::setupSplitScreenModeChangeObservation() {
    // Registered from viewDidLoad() and not from reloadModel(), so rebuilding the menu adds no
    // second observer.
    QVEventBus::instance()->observeClass(&QVWindowLifecycleEvent::staticClass(), self(),
                                         "handleWindowLifecycleEvent:",
                                         &QVMenuTopViewController::handleWindowLifecycleEvent);
}

void QVMenuTopViewController::handleWindowLifecycleEvent(const std::shared_ptr<QVWindowLifecycleEvent>& event) {
    if (event && event->type() == QVWindowLifecycleEvent::SplitScreenModeChanged) reloadModel();
}

void QVMenuTopViewController::reloadModel() {
    if (master_)
        for (const auto& screen : master_->viewControllers()) screen->removeFromParentViewController();
    // The root comes first because the new master stack is built over root_. A model handed in
    // through setRootModel() was used up by the first build, so the file is read again unless
    // another has been set since.
    createMainSettingsController();
    createMasterAndDetailViewControllers();
    updateDividerViewConstraints();
    // Asks for a layout pass, which settles the expansion and the column width for the new stacks.
    view()->setNeedsLayout();
}

unsigned QVMenuTopViewController::supportedInterfaceOrientations() const {
    const auto traits = traitCollection();
    // Rotation to landscape needs both size classes regular; if either is compact, only the two
    // portrait orientations are offered.
    if (traits.horizontalSizeClass == pf::UserInterfaceSizeClass::Regular &&
        traits.verticalSizeClass == pf::UserInterfaceSizeClass::Regular)
        return QVInterfaceOrientationMaskAll;
    return QVInterfaceOrientationMaskPortrait | QVInterfaceOrientationMaskPortraitUpsideDown;
}

void QVMenuTopViewController::showMenuDetailViewController(const std::shared_ptr<pf::ViewController>& controller,
                                                           const QVMenuCell* sender) {
    if (!controller) return;
    if (!expanded_) {
        master_->pushViewController(controller, true);
        return;
    }
    // A null sender casts to null and so counts as no category row.
    const bool fromCategoryRow = dynamic_cast<const QVMenuCategoryCell*>(sender) != nullptr;
    // With A and B in the detail, a category row opening C leaves just C, while another cell gives
    // A, B, C. An empty detail is also replaced rather than pushed onto, or the placeholder would
    // remain beneath the first screen.
    if (fromCategoryRow || detailScreens().empty())
        detail_->setViewControllers({controller}, false);
    else
        detail_->pushViewController(controller, true);
}
