/*
 * Builds the main screen and routes events between its views and the parts that do the work. The
 * constructor takes the services from the injector and hands them to the parts; viewDidLoad then
 * loads the feature model, builds the views that depend on it and last of all starts the first
 * photo. User input comes in through the delegate methods, which post events, forward to a part or
 * drive the drawer and the pane. The open session links the rest: its texture fills the canvas,
 * and without one no feature screen opens from a tile and nothing is offered for sharing.
 */
#include "app/shell/screen/QVMainViewController.h"

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/view/MVEAGLView.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/behaviors/QVViewContainerBehavior.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVAppLifecycleEvent.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/modules/QVFeatureModule.h"
#include "app/foundation/modules/QVInjectorModules.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/drawer/QVPhotoDrawerBehavior.h"
#include "app/library/items/QVFeaturePhotoItem.h"
#include "app/library/items/QVFeaturePhotosCategory.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/shell/screen/QVMainProgressOverlay.h"
#include "app/shell/screen/QVMainScreenAlerts.h"
#include "app/shell/screen/QVMainScreenNoPhotoMessage.h"
#include "app/shell/screen/QVMainScreenPhotoOpening.h"
#include "app/shell/screen/QVMainScreenPresentation.h"
#include "app/shell/screen/QVMainScreenPrompts.h"
#include "app/storage/database/QVStorageManager.h"
#include "app/storage/projects/QVActiveProject.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "app/tutorials/QVToolTipsBehavior.h"
#include "app/tutorials/state/QVUnseenTutorialsProvider.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/views/Window.h"

// The main screen's making: its injected services and module, its views and their places, its
// appearance and its containers, and the bars' delegates. Its parts do the work behind them:
// opening photos (QVMainScreenPhotoOpening), alerts (QVMainScreenAlerts), the share screen and
// settings menu (QVMainScreenPresentation), the prompts (QVMainScreenPrompts), the editing
// round trip (QVMainScreenEditing) and the pane's gestures (QVMainScreenPaneGestures).

namespace {

// Bar sizes are taken from the screen that shows the view. While the view is in no window yet, as
// is usual during viewDidLoad, the main screen is measured instead.
const pf::Screen& mainScreenMetricsScreen(const pf::View& view) {
    if (auto window = view.window(); window && window->screen()) return *window->screen();
    return *pf::Screen::mainScreen();
}

}  // namespace

// Has to be called before a view gets explicit constraints, since those derived from its
// autoresizing mask would conflict with them. A refusal is logged and building goes on.
void QVMainViewController::usesConstraints(pf::View& view) {
    if (pf::Status s = view.setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Main screen layout: %s", s.error().description().c_str());
}

// Injection comes first because the parts made below are handed the service pointers as they stand
// at that moment. Without a default injector the services remain unset and the parts are made all
// the same.
QVMainViewController::QVMainViewController() {
    if (auto injector = pf::Injector::defaultInjector()) {
        injector->injectDependencies(*this);
        // Deleting a session needs the saved sessions too; they come from the same module.
        savedProjects_ = injector->get<QVSavedProjects>();
    }
    // Made before the other three parts, which all take it. The function reads needsIntroOverlay_
    // when it is called, so the alerts follow later changes of the flag.
    alerts_ = std::make_shared<QVMainScreenAlerts>(
        *this, [this] { return needsIntroOverlay_; }, storage_, unsavedProjects_);
    // model_ and topBarView_ are still null here and are filled in viewDidLoad, hence the
    // functions instead of values.
    prompts_ = std::make_shared<QVMainScreenPrompts>(
        *this, alerts_, QVMainScreenPrompts::Services{storage_, tutorialsProvider_, unseenTutorialsProvider_},
        [this] { return model_ ? model_->featureCategory() : std::nullopt; }, [this] { return topBarView_; });
    // The screen is its own host: the part calls back through the presentation hooks further down
    // and keeps a plain reference, so it must not be used after the screen is gone.
    presentation_ =
        std::make_shared<QVMainScreenPresentation>(static_cast<QVMainScreenPresentation::Host&>(*this), alerts_);
    photoOpening_ = std::make_shared<QVMainScreenPhotoOpening>(
        static_cast<QVMainScreenPhotoOpening::Host&>(*this), alerts_,
        QVMainScreenPhotoOpening::Projects{activeProject_, keyProjects_, unsavedProjects_, savedProjects_});
}

// The photo opening was given this screen by reference, so its work is cancelled while the screen
// still exists. Removing the modules keeps the injector from handing out this screen's model
// afterwards.
QVMainViewController::~QVMainViewController() {
    QVEventBus::removeObserver(this, &QVAppLifecycleEvent::staticClass());
    photoOpening_->cancel();
    removeModulesFromInjector();
}

// Lists the members that injectDependencies fills in the constructor. A new service needs an entry
// here and, if a part uses it, a place in that part's arguments; savedProjects_ is absent because
// the constructor fetches it directly.
void QVMainViewController::describe(pf::ClassDescription<QVMainViewController>& d) {
    d.inject("storage", &QVMainViewController::storage_);
    d.inject("activeProject", &QVMainViewController::activeProject_);
    d.inject("keyProjects", &QVMainViewController::keyProjects_);
    d.inject("unsavedProjects", &QVMainViewController::unsavedProjects_);
    d.inject("tutorialsProvider", &QVMainViewController::tutorialsProvider_);
    d.inject("unseenTutorialsProvider", &QVMainViewController::unseenTutorialsProvider_);
}

// --- Injection.

void QVMainViewController::addModulesToInjector() {
    // The previous module, if it is still in, leaves first: its keys would otherwise outlive it.
    removeModulesFromInjector();
    // The module is made from model_, so loadModel has to run before this. The list is kept in a
    // member so that removal names the very modules that were added.
    injectorModules_ = {std::make_shared<QVFeatureModule>(model_)};
    if (auto injector = pf::Injector::defaultInjector()) qv_addModules(*injector, injectorModules_);
    modulesInInjector_ = true;
}

// May be called repeatedly: the flag turns a second call into nothing, so addModulesToInjector and
// the destructor can both call it without knowing whether a module is in.
void QVMainViewController::removeModulesFromInjector() {
    if (!modulesInInjector_) return;
    modulesInInjector_ = false;
    if (auto injector = pf::Injector::defaultInjector()) qv_removeModules(*injector, injectorModules_);
}

// --- Building.

void QVMainViewController::viewDidLoad() {
    // The order of these steps matters. The containers must exist before a view is put in one, the
    // model before the module and the bars that take it, and the canvas before the progress
    // overlay and the no-photo message. The first photo comes last, when there is a canvas to show
    // it on.
    QVViewController::viewDidLoad();
    containerBehavior_ = QVViewContainerBehavior::make(*view(), kContainerCount);
    loadModel();
    addModulesToInjector();
    buildViews();
    createToolTipsBehavior();
    createProgressAnimationBehavior();
    buildNoPhotoMessage();
    // The count is followed before lifecycle events are observed, so a catalog fetch started by
    // such an event finds the badge already listening.
    observeUnseenTutorialsCount();
    observeLifecycleEventsForPrompts();
    loadInitialPhoto();
}

void QVMainViewController::loadModel() {
    auto path = pf::Bundle::main().pathForResource("QVMainFeature", "plist");
    // An absent plist is turned into an error result like that of a failed load, so both cases
    // take the same path below.
    auto model = path ? QVFeature::loadFeatureFromPlist(*path)
                      : pf::Result<std::shared_ptr<QVFeature>>(
                            qv_errorWithCode(QVErrorCodeNotFound, std::string("QVMainFeature.plist is missing")));
    if (!model) {
        MVLogError("The main feature model cannot be loaded: %s", model.error().description().c_str());
        // The module, the bars, the drawer and the tool tips are all made from the model, so
        // failure is raised as an assertion here and not left for one of them to meet.
        MVRaiseAssertion("model", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                         "The main feature model \"QVMainFeature\" is missing or damaged");
    }
    model_ = *model;
}

// Each step may name only views built before it, because their constraints refer to one another:
// the canvas hangs from the top bar, the state bar from the toolbars, and the menu ends at the
// state bar. Moving buildMenu ahead of buildStateBar, for example, would give it a null state bar
// to end at.
void QVMainViewController::buildViews() {
    view()->setBackgroundColor(qv_backgroundColor());
    buildTopBar();
    buildMVView();
    buildToolbar();
    buildStateBar();
    buildTutorialBar();
    buildTutorialModeBehavior();
    buildMenu();
    buildPhotoDrawer();
}

void QVMainViewController::createToolTipsBehavior() {
    toolTipsBehavior_ = QVToolTipsBehavior::initWithModel(model_, qv_containerView(kToolbarsContainer));
}

void QVMainViewController::buildTopBar() {
    // One value serves as the bar's thickness in both arrangements. With 50, the first maker gives
    // a bar 50 high across the top and the second one 50 wide down the left edge. The views built
    // later follow the same two arrangements, in the same order.
    const double height = qv_topBarHeight(mainScreenMetricsScreen(*view()));
    // Made at its bar height: the product button's height constraint would otherwise meet the
    // zero frame's autoresizing height and be refused.
    topBarView_ = QVMainTopBarView::make(pf::Rect::make(0, 0, height, height));
    topBarView_->setBackgroundColor(qv_backgroundColor());
    topBarView_->setDelegate(self<QVMainTopBarViewDelegate>());
    qv_addSubview(topBarView_, kTopBarContainer);
    usesConstraints(*topBarView_);
    // The constrained view is captured as a raw pointer: if the closures are stored with the view,
    // a shared pointer would make it keep itself alive. The other views are captured as shared
    // pointers. The builders below follow the same pattern.
    pf::View* bar = topBarView_.get();
    std::shared_ptr<pf::View> root = view();
    (void)qv_makeDefaultConstraints(
        *topBarView_,
        [bar, root, height](QVConstraintMaker& make) {
            make.add(bar->topAnchor().constraintEqualTo(root->topAnchor()));
            make.add(bar->widthAnchor().constraintEqualTo(root->widthAnchor()));
            make.add(bar->heightAnchor().constraintEqualToConstant(height));
            make.add(bar->centerXAnchor().constraintEqualTo(root->centerXAnchor()));
        },
        [bar, root, height](QVConstraintMaker& make) {
            make.add(bar->leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(bar->heightAnchor().constraintEqualTo(root->heightAnchor()));
            make.add(bar->widthAnchor().constraintEqualToConstant(height));
            make.add(bar->centerYAnchor().constraintEqualTo(root->centerYAnchor()));
        });
}

void QVMainViewController::buildMVView() {
    mvView_ = MVView::make(pf::Rect::zero());
    // The canvas is opaque: a photo that is partly transparent (a PNG with alpha) would otherwise show
    // its premultiplied colour as if over black. With the background drawn under the content it shows
    // over the canvas colour, as the photo composited over it.
    mvView_->setContentTransparency(true);
    mvView_->setBackgroundColor(qv_mvViewBackgroundColor());
    // A photo replaced all over (an accepted edit, an undo) keeps showing as it was while the
    // queue redraws its reduced copy, instead of holding up the frame.
    mvView_->setRebuildsReducedCopyOnGPUQueue(true);
    mvView_->setNavigationDelegate(self<MVViewNavigationDelegate>());
    mvView_->setDrawDelegate(self<MVViewDrawDelegate>());
    qv_addSubview(mvView_, kCanvasContainer);
    usesConstraints(*mvView_);
    // The toolbars do not exist yet when the canvas is built, so their extent is subtracted as a
    // number. In a root 800 high with toolbars of 120, the canvas ends at 680 in the first
    // arrangement; in the second the same amount is taken off the right edge.
    const double toolbars = qv_toolbarsHeight(mainScreenMetricsScreen(*view()));
    pf::View* canvas = mvView_.get();
    std::shared_ptr<pf::View> root = view(), top = topBarView_;
    (void)qv_makeDefaultConstraints(
        *mvView_,
        [canvas, root, top, toolbars](QVConstraintMaker& make) {
            make.add(canvas->topAnchor().constraintEqualTo(top->bottomAnchor()));
            make.add(canvas->bottomAnchor().constraintEqualTo(root->bottomAnchor(), -toolbars));
            make.add(canvas->widthAnchor().constraintEqualTo(root->widthAnchor()));
            make.add(canvas->centerXAnchor().constraintEqualTo(root->centerXAnchor()));
        },
        [canvas, root, top, toolbars](QVConstraintMaker& make) {
            make.add(canvas->topAnchor().constraintEqualTo(root->topAnchor()));
            make.add(canvas->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            make.add(canvas->leftAnchor().constraintEqualTo(top->rightAnchor()));
            make.add(canvas->rightAnchor().constraintEqualTo(root->rightAnchor(), -toolbars));
        });
}

void QVMainViewController::buildToolbar() {
    toolbarsViewController_ = QVToolbarsViewController::withFeature(model_);
    toolbarsViewController_->setDelegate(self<QVToolbarsViewControllerDelegate>());
    qv_addChildViewController(toolbarsViewController_, kToolbarsContainer);
    std::shared_ptr<pf::View> bars = toolbarsViewController_->view();
    usesConstraints(*bars);
    // Must remain the same measure that buildMVView subtracts from the canvas. If only one of the
    // two changed, a gap or an overlap would appear between canvas and toolbars.
    const double extent = qv_toolbarsHeight(mainScreenMetricsScreen(*view()));
    pf::View* barsView = bars.get();
    std::shared_ptr<pf::View> root = view();
    (void)qv_makeDefaultConstraints(
        *bars,
        [barsView, root, extent](QVConstraintMaker& make) {
            make.add(barsView->centerXAnchor().constraintEqualTo(root->centerXAnchor()));
            make.add(barsView->widthAnchor().constraintEqualTo(root->widthAnchor()));
            make.add(barsView->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            make.add(barsView->heightAnchor().constraintEqualToConstant(extent));
        },
        [barsView, root, extent](QVConstraintMaker& make) {
            make.add(barsView->centerYAnchor().constraintEqualTo(root->centerYAnchor()));
            make.add(barsView->heightAnchor().constraintEqualTo(root->heightAnchor()));
            make.add(barsView->rightAnchor().constraintEqualTo(root->rightAnchor()));
            make.add(barsView->widthAnchor().constraintEqualToConstant(extent));
        });
}

void QVMainViewController::buildStateBar() {
    stateBar_ = QVStateBarView::make(pf::Rect::zero(), model_->featureCategory(), 0);
    stateBar_->setBackgroundColor(pf::Color::clear());
    stateBar_->setDelegate(self<QVStateBarViewDelegate>());
    qv_addSubview(stateBar_, kBarsContainer);
    usesConstraints(*stateBar_);
    pf::View* bar = stateBar_.get();
    // The bar lies over the lower end of the canvas, not beside it: the canvas reaches down to the
    // toolbars, or to the root's bottom in the second arrangement, and the bar sits one gap above
    // that edge. Gaps on bottom and right edges are negative because they pull the bar inwards.
    std::shared_ptr<pf::View> root = view(), top = topBarView_, bars = toolbarsViewController_->view();
    (void)qv_makeDefaultConstraints(
        *stateBar_,
        [bar, root, bars](QVConstraintMaker& make) {
            make.add(bar->widthAnchor().constraintEqualTo(root->widthAnchor()));
            make.add(bar->heightAnchor().constraintEqualToConstant(kStateBarHeight));
            make.add(bar->bottomAnchor().constraintEqualTo(bars->topAnchor(), -kStateBarGap));
            make.add(bar->centerXAnchor().constraintEqualTo(root->centerXAnchor()));
        },
        [bar, root, top, bars](QVConstraintMaker& make) {
            make.add(bar->leftAnchor().constraintEqualTo(top->rightAnchor(), kStateBarGap));
            make.add(bar->rightAnchor().constraintEqualTo(bars->leftAnchor(), -kStateBarGap));
            make.add(bar->heightAnchor().constraintEqualToConstant(kStateBarHeight));
            make.add(bar->bottomAnchor().constraintEqualTo(root->bottomAnchor(), -kStateBarGap));
        });
}

void QVMainViewController::buildTutorialBar() {
    tutorialBar_ = QVStateBarView::make(pf::Rect::zero(), model_->featureCategory(), 1);
    tutorialBar_->setBackgroundColor(pf::Color::clear());
    // The tutorial mode behaviour drives this bar once it exists.
    tutorialBar_->setDelegate(nullptr);
    qv_addSubview(tutorialBar_, kBarsContainer);
    usesConstraints(*tutorialBar_);
    pf::View* bar = tutorialBar_.get();
    // The counterpart of the state bar at the upper end of the canvas, with the same height and
    // gap, so both bars can be up at once. In the second arrangement it too runs between the top
    // bar on the left and the toolbars on the right.
    std::shared_ptr<pf::View> root = view(), top = topBarView_, bars = toolbarsViewController_->view();
    (void)qv_makeDefaultConstraints(
        *tutorialBar_,
        [bar, root, top](QVConstraintMaker& make) {
            make.add(bar->widthAnchor().constraintEqualTo(root->widthAnchor()));
            make.add(bar->heightAnchor().constraintEqualToConstant(kStateBarHeight));
            make.add(bar->topAnchor().constraintEqualTo(top->bottomAnchor(), kStateBarGap));
            make.add(bar->centerXAnchor().constraintEqualTo(root->centerXAnchor()));
        },
        [bar, root, top, bars](QVConstraintMaker& make) {
            make.add(bar->leftAnchor().constraintEqualTo(top->rightAnchor(), kStateBarGap));
            make.add(bar->rightAnchor().constraintEqualTo(bars->leftAnchor(), -kStateBarGap));
            make.add(bar->heightAnchor().constraintEqualToConstant(kStateBarHeight));
            make.add(bar->topAnchor().constraintEqualTo(root->topAnchor(), kStateBarGap));
        });
}

void QVMainViewController::buildMenu() {
    mainMenu_ = QVMainMenuView::make(pf::Rect::make(0, 0, 1, 1));
    mainMenu_->setDelegate(self<QVMainMenuViewDelegate>());
    qv_addSubview(mainMenu_, kMenuContainer);
    usesConstraints(*mainMenu_);
    // Keys are screen heights and values are pane widths: 120 is listed for 736 and 160 for 1024.
    // The table is built once, and the width is looked up once, when the pane is made. It applies
    // to the first arrangement only.
    static const pf::Dictionary widths = qv_heightTable({{736, 120}, {1024, 160}});
    const double width = qv_floatForHeight(mainScreenMetricsScreen(*view()), widths);
    pf::View* menu = mainMenu_.get();
    std::shared_ptr<pf::View> root = view(), top = topBarView_, stateBar = stateBar_;
    // The pane ends above the state bar, so that undo, redo and compare stay in reach while it
    // is open.
    (void)qv_makeDefaultConstraints(
        *mainMenu_,
        [menu, root, top, stateBar, width](QVConstraintMaker& make) {
            make.add(menu->widthAnchor().constraintEqualToConstant(width));
            make.add(menu->topAnchor().constraintEqualTo(top->bottomAnchor()));
            make.add(menu->bottomAnchor().constraintEqualTo(stateBar->topAnchor(), -kStateBarGap));
            make.add(menu->rightAnchor().constraintEqualTo(root->rightAnchor()));
        },
        [menu, top, stateBar](QVConstraintMaker& make) {
            // The second arrangement uses a fixed width and puts the pane against the left-hand
            // top bar, whereas the first puts it at the root's right edge.
            make.add(menu->widthAnchor().constraintEqualToConstant(kCompactMenuWidth));
            make.add(menu->topAnchor().constraintEqualTo(top->topAnchor()));
            make.add(menu->bottomAnchor().constraintEqualTo(stateBar->topAnchor(), -kStateBarGap));
            make.add(menu->leftAnchor().constraintEqualTo(top->rightAnchor()));
        });
}

void QVMainViewController::buildPhotoDrawer() {
    // Needs the toolbars and the top bar, so it is the last of the building steps.
    // shared_from_this requires a shared_ptr to own the screen already, which rules out making the
    // drawer in the constructor.
    photoDrawerBehavior_ = QVPhotoDrawerBehavior::initWithModel(
        model_, nullptr, std::dynamic_pointer_cast<pf::ViewController>(shared_from_this()), toolbarsViewController_,
        topBarView_);
    // A feature screen's drawer mutex lets its drawers be dragged; the main screen has no other
    // drawer to exclude and no mutex, so its photo drawer is let be dragged from the start (it
    // would stay still under every pull otherwise).
    photoDrawerBehavior_->setDrawerInteractionEnabled(true);
}

void QVMainViewController::createProgressAnimationBehavior() {
    // Collects views made by buildViews, so this cannot move ahead of it in viewDidLoad.
    QVMainProgressOverlay::Views views;
    views.mainView = view();
    views.container = qv_containerView(kProgressContainer);
    views.mvView = mvView_;
    views.topBarView = topBarView_;
    views.toolbarsView = toolbarsViewController_->view();
    progressOverlay_ = QVMainProgressOverlay::createProgressAnimationBehavior(views, model_->featureCategory());
}

void QVMainViewController::viewDidLayoutSubviews() {
    QVViewController::viewDidLayoutSubviews();
    // Layout can move both the pane and the canvas, so the message is placed again after each
    // pass. A pass that comes before the message is made is harmless, as placing checks for it.
    placeNoPhotoMessage();
}

// The message stays in the part of the canvas that the features pane leaves free.
void QVMainViewController::placeNoPhotoMessage() {
    if (noPhotoMessage_) noPhotoMessage_->place(mainMenu_.get(), *view());
}

void QVMainViewController::buildNoPhotoMessage() {
    // The message shares the container of the progress overlay. Until this has run, calls to
    // showNoPhotoMessage have no effect.
    noPhotoMessage_ = std::make_unique<QVMainScreenNoPhotoMessage>(*qv_containerView(kProgressContainer), mvView_);
}

// --- Appearance and traits.

void QVMainViewController::viewWillAppear(bool animated) {
    QVViewController::viewWillAppear(animated);
    // Done at every appearance and not just at load, so the toolbars start from the first category
    // again whenever the screen comes back.
    selectFirstCategory();
    QVEventBus::post(QVScreenEvent::screenStarted(model_->key()));
}

void QVMainViewController::viewDidAppear(bool animated) {
    QVViewController::viewDidAppear(animated);
    showStorageNoticeIfNeeded();
    // Right after the first-start intro, the one-time hint at the product button shows in place
    // of the push question, which comes at the next appearance.
    if (needsIntroOverlay_) {
        // Cleared before the hint is presented, since the alerts read this flag through the
        // function given in the constructor. The next appearance therefore takes the other branch.
        needsIntroOverlay_ = false;
        presentIntroOverlay();
    } else {
        requestPushNotificationPermission();
    }
    // Runs after either branch and at each appearance, so access changed in the system settings is
    // noticed the next time the screen appears.
    checkPhotosAuthorization();
}

void QVMainViewController::presentIntroOverlay() {
    presentation_->presentIntroOverlay();
}

void QVMainViewController::selectFirstCategory() {
    // A model without categories leaves the toolbars as they are; front() on an empty list would
    // be undefined.
    if (!model_->categories().empty()) toolbarsViewController_->selectItem(model_->categories().front(), false, true);
}

void QVMainViewController::traitCollectionDidChange(const pf::TraitCollection& previous) {
    QVViewController::traitCollectionDidChange(previous);
    // The gestures are installed only once a photo is shown. A change before that is not lost,
    // because the installation reads the view's current traits itself.
    if (canvasGesturesInstalled_) updateMenuGestureRecognizers(view()->traitCollection());
    QVEventBus::post(QVAppLifecycleEvent::event(QVAppLifecycleEvent::TraitCollectionChanged));
}

void QVMainViewController::viewWillTransitionToSize(pf::Size size,
                                                    const std::shared_ptr<pf::TransitionCoordinator>& coordinator) {
    QVViewController::viewWillTransitionToSize(size, coordinator);
    // A running pane animation would be heading for a position worked out for the old size. The
    // size can also change before the pane is built, hence the check.
    if (mainMenu_) mainMenu_->stopAnimations();
}

bool QVMainViewController::shouldAutorotate() const {
    // The drawer decides whether the screen may rotate; before it is made, rotation is allowed.
    return photoDrawerBehavior_ ? photoDrawerBehavior_->shouldAutorotate() : true;
}

// --- Containers.

void QVMainViewController::qv_addChildViewController(const std::shared_ptr<pf::ViewController>& child,
                                                     std::size_t toContainer) {
    containerBehavior_->addChildViewController(*this, child, toContainer);
}

// Usable from viewDidLoad on, where the container behaviour is made. The index picks the
// container, so a caller names a place on the screen and not a parent view.
void QVMainViewController::qv_addSubview(const std::shared_ptr<pf::View>& view, std::size_t toContainer) {
    containerBehavior_->addSubview(view, toContainer);
}

std::shared_ptr<QVTransparentView> QVMainViewController::qv_containerView(std::size_t index) const {
    return containerBehavior_->containerView(index);
}

// Runs after buildTutorialBar, which leaves the bar without a delegate. Here the two are joined in
// both directions: the behaviour gets the bar, and the bar reports to the behaviour.
void QVMainViewController::buildTutorialModeBehavior() {
    tutorialModeBehavior_ = QVTutorialModeBehavior::make(self());
    tutorialModeBehavior_->setTutorialBar(tutorialBar_);
    tutorialBar_->setDelegate(tutorialModeBehavior_);
}

// --- The editing part's hooks.

std::shared_ptr<pf::ViewController> QVMainViewController::transitionMainViewController() const {
    // In a const method shared_from_this gives a pointer to const, while the hook has to return a
    // mutable controller, so the const is cast away after the cast to this class.
    return std::const_pointer_cast<QVMainViewController>(
        std::dynamic_pointer_cast<const QVMainViewController>(shared_from_this()));
}

std::shared_ptr<QVProgressAnimationBehavior> QVMainViewController::transitionProgressAnimationBehavior() const {
    // The transition hooks return null while their view or overlay has not been built, so callers
    // have to allow for that.
    return progressOverlay_ ? progressOverlay_->progressAnimationBehavior() : nullptr;
}

std::shared_ptr<pf::View> QVMainViewController::transitionVisibleToolbarContentView() const {
    return toolbarsViewController_ ? toolbarsViewController_->visibleToolbarContentView() : nullptr;
}

// --- Alerts.

void QVMainViewController::showUnsavedSessionsMessageIfNeeded() {
    alerts_->showUnsavedSessionsMessageIfNeeded();
}

void QVMainViewController::showStorageNoticeIfNeeded() {
    alerts_->showStorageNoticeIfNeeded();
}

void QVMainViewController::showUnsavedSessionsIntroMessageWithCompletion(std::function<void()> completion) {
    alerts_->showUnsavedSessionsIntroMessageWithCompletion(std::move(completion));
}

void QVMainViewController::showUnsavedSessionsReminderMessageWithCompletion(std::function<void()> completion) {
    alerts_->showUnsavedSessionsReminderMessageWithCompletion(std::move(completion));
}

void QVMainViewController::reportUnopenedFeature(const std::string& cause) {
    alerts_->reportUnopenedFeature(cause);
}

void QVMainViewController::reportEditsKeptInMemoryOnly(const std::string& cause) {
    alerts_->reportEditsKeptInMemoryOnly(cause);
}

// --- Prompts.

void QVMainViewController::setAsksPushQuestion(bool asks) {
    // The switch belongs to the process and not to this screen, so it can be set before any main
    // screen exists.
    QVMainScreenPrompts::setAsksPushQuestion(asks);
}

bool QVMainViewController::asksPushQuestion() {
    return QVMainScreenPrompts::asksPushQuestion();
}

pf::UserNotificationSettings QVMainViewController::pushNotificationSettings() {
    return QVMainScreenPrompts::pushNotificationSettings();
}

void QVMainViewController::observeLifecycleEventsForPrompts() {
    // Registration needs a shared pointer to the screen, so it is done from viewDidLoad and not
    // from the constructor. The destructor removes the observer again under the same event class.
    auto self = std::static_pointer_cast<QVMainViewController>(shared_from_this());
    QVEventBus::instance()->observeClass(&QVAppLifecycleEvent::staticClass(), self, "handleLifecycleEvent:",
                                         &QVMainViewController::handleLifecycleEvent);
}

void QVMainViewController::handleLifecycleEvent(const std::shared_ptr<QVAppLifecycleEvent>& event) {
    // The bus delivers a pointer and the prompts take a reference, so a null event is dropped
    // here.
    if (event) prompts_->handleLifecycleEvent(*event);
}

void QVMainViewController::requestPushNotificationPermission() { prompts_->requestPushNotificationPermission(); }
std::shared_ptr<QVAlertViewController> QVMainViewController::pushNotificationsAlertVC() {
    return prompts_->pushNotificationsAlertVC();
}
void QVMainViewController::registerPushNotificationIfAllowed() { prompts_->registerPushNotificationIfAllowed(); }
void QVMainViewController::setupPushNotifications() { prompts_->setupPushNotifications(); }
void QVMainViewController::checkPhotosAuthorization() { prompts_->checkPhotosAuthorization(); }
void QVMainViewController::showPhotosAuthorizationError() { prompts_->showPhotosAuthorizationError(); }
void QVMainViewController::showPhotosRestrictedError() { prompts_->showPhotosRestrictedError(); }
// Called from viewDidLoad after the top bar is built, so a change of the count that arrives later
// finds a button to put its badge on.
void QVMainViewController::observeUnseenTutorialsCount() { prompts_->observeUnseenTutorialsCount(); }
void QVMainViewController::updateUnseenTutorials() { prompts_->updateUnseenTutorials(); }

// --- Presentation.

void QVMainViewController::toggleQuarvelExport() { presentation_->toggleQuarvelExport(); }
void QVMainViewController::buildExportViewController() { presentation_->buildExportViewController(); }
void QVMainViewController::showExportViewController() { presentation_->showExportViewController(); }
void QVMainViewController::closeExportViewController() { presentation_->closeExportViewController(); }
void QVMainViewController::openQuarvelMenu() { presentation_->openQuarvelMenu(); }

void QVMainViewController::exportViewControllerDidClose(QVExportViewController& controller) {
    presentation_->exportViewControllerDidClose(controller);
}

void QVMainViewController::closeMenuAndPresentViewController(const std::shared_ptr<pf::ViewController>& controller,
                                                             bool animated) {
    presentation_->closeMenuAndPresentViewController(controller, animated);
}

void QVMainViewController::menuViewControllerDidClose(QVMenuTopViewController& controller) {
    presentation_->menuViewControllerDidClose(controller);
}

void QVMainViewController::menuViewControllerWasDismissed(QVMenuTopViewController& controller) {
    presentation_->menuViewControllerWasDismissed(controller);
}

// The presentation part stores no shared pointer to the screen and asks for one here when it needs
// it. Storing one would form an ownership cycle, as the screen owns the part.
std::shared_ptr<pf::ViewController> QVMainViewController::presentationScreen() {
    return self<pf::ViewController>();
}

std::shared_ptr<QVExportViewControllerDelegate> QVMainViewController::presentationShareDelegate() {
    return self<QVExportViewControllerDelegate>();
}

std::shared_ptr<QVMenuTopViewControllerDelegate> QVMainViewController::presentationMenuDelegate() {
    return self<QVMenuTopViewControllerDelegate>();
}

std::shared_ptr<pf::Object> QVMainViewController::presentationAssetToShare() const {
    // The session decides: without one the result is null, even if activeAsset() would have
    // something to give.
    return session() ? activeAsset() : nullptr;
}

void QVMainViewController::presentationAddShareScreen(const std::shared_ptr<QVExportViewController>& share) {
    qv_addChildViewController(share, kTopBarContainer);
}

// --- Photo opening.

void QVMainViewController::loadInitialPhoto() { photoOpening_->loadInitialPhoto(); }
void QVMainViewController::loadRandomDemoPhoto() { photoOpening_->loadRandomDemoPhoto(); }
std::vector<std::string> QVMainViewController::demoPhotos() { return QVMainScreenPhotoOpening::demoPhotos(); }

void QVMainViewController::loadAsset(const std::shared_ptr<pf::Object>& asset, bool showAlertOnFailure) {
    photoOpening_->loadAsset(asset, showAlertOnFailure);
}

bool QVMainViewController::startScreenSizedPreview(const std::shared_ptr<pf::Object>& asset) {
    return photoOpening_->startScreenSizedPreview(asset);
}

void QVMainViewController::startFullSizeLoadAfterPreview() { photoOpening_->startFullSizeLoadAfterPreview(); }

void QVMainViewController::showScreenSizedPreview(const std::shared_ptr<pf::Object>& asset,
                                                  const std::shared_ptr<pf::Image>& image) {
    photoOpening_->showScreenSizedPreview(asset, image);
}

void QVMainViewController::cancelScreenSizedPreview() { photoOpening_->cancelScreenSizedPreview(); }
void QVMainViewController::showLoadFailedError() { photoOpening_->showLoadFailedError(); }
std::string QVMainViewController::loadFailureMessage() const { return photoOpening_->loadFailureMessage(); }

void QVMainViewController::setDisableMainScreenInteraction(bool disable) {
    photoOpening_->setDisableMainScreenInteraction(disable);
}

void QVMainViewController::showSessionActionSheetIfNeeded(const std::shared_ptr<QVAssetFront>& assetFront) {
    photoOpening_->showSessionActionSheetIfNeeded(assetFront);
}

pf::AlertControllerStyle QVMainViewController::preferredStyle() const { return photoOpening_->preferredStyle(); }

void QVMainViewController::deleteProject(const std::shared_ptr<QVProject>& project) {
    photoOpening_->deleteProject(project);
}

void QVMainViewController::unlinkProject(const std::shared_ptr<QVProject>& project) {
    photoOpening_->unlinkProject(project);
}

std::optional<QVCategory> QVMainViewController::openingFeatureCategory() const {
    // The model is set in viewDidLoad; a call before that gets no category instead of failing.
    return model_ ? model_->featureCategory() : std::nullopt;
}

void QVMainViewController::showNoPhotoMessage(bool shown) {
    // A call made before the message exists is dropped and not remembered, which is why
    // viewDidLoad builds the message before it starts the first photo.
    if (noPhotoMessage_) noPhotoMessage_->setShown(shown);
}

std::shared_ptr<pf::Label> QVMainViewController::noPhotoMessageLabel() const {
    return noPhotoMessage_ ? noPhotoMessage_->label() : nullptr;
}

// --- The canvas showing the open session.

void QVMainViewController::updateMVViewWithMainScreenTexture() {
    // Needs both an open session and a canvas. If either is absent nothing is drawn or reserved,
    // and the call has to be made again once both are there.
    if (!session() || !mvView_) return;
    // The first feature screen over the photo then finds its output's storage and its drawing
    // surface made. A feature screen that is up holds them itself and hands them back when it
    // goes: its dismissal reserves the output's storage afterwards.
    if (!featureViewController()) {
        reserveFeatureScreenStorage();
        // The drawable size comes from the canvas's GL view. While there is none, only the
        // output's storage is reserved and the drawing surface is left for later.
        if (auto queue = pf::Injector::defaultInjector()->get<MVGPUQueue>(); queue && mvView_->eaglView())
            MVEAGLView::reserveRenderTarget(mvView_->eaglView()->drawableSize(), *queue);
    }
    // There are three ways through. With a photo already shown, the texture is swapped and the
    // method returns. After a preview, the texture is swapped and the gestures are then installed.
    // A canvas without content is first set up with the GL context and then goes on to the
    // gestures.
    if (mvView_->viewForContentCoordinates()) {
        mvView_->replaceContentWith(session()->mainScreenTexture());
        mvView_->setNeedsDisplayContent();
        // A canvas set up with a preview has the screen's gestures only once a photo is open.
        if (canvasGesturesInstalled_) return;
    } else {
        mvView_->setupWithContext(MVGLContext::currentContext(), session()->mainScreenTexture());
    }
    if (!canvasGesturesInstalled_) {
        // Keeps the recognizers from being added twice, since the canvas may be set up more than
        // once while the screen lives. traitCollectionDidChange reads the same flag to know
        // whether there are gestures to update.
        canvasGesturesInstalled_ = true;
        addSingleTapGestureRecognizer();
        addMenuScreenEdgeMenuGestureRecognizer();
        updateMenuGestureRecognizers(view()->traitCollection());
    }
    // Setting up the canvas makes its own recognizers anew: the pane's keep their precedence.
    updateCanvasGestureDependencies();
}

void QVMainViewController::selectAndScrollToCurrentPhoto(bool scroll) {
    // Works from the asset that the photo opening holds and not from what the user last tapped. If
    // there is no asset, no photos collection or no matching item, the selection stays as it was.
    const auto& activeAsset = photoOpening_->activeAsset();
    if (!activeAsset) return;
    auto photos = std::dynamic_pointer_cast<QVFeatureItemCollection>(model_->itemForKeyPath(kPhotosKey));
    if (!photos) return;
    // The photo items carry asset fronts, so the active asset is wrapped in one too before the
    // collection is searched by value. Searching with the bare asset would compare two different
    // kinds of object.
    auto front = QVAssetFront::frontWithSourceAsset(activeAsset, keyProjects_, savedProjects_);
    if (auto item = photos->selectableItemWithValue(pf::Value(front)))
        toolbarsViewController_->selectItem(item, scroll, false);
}

// --- The bars: the top bar's buttons, and the toolbars' photos, feature tiles and categories.

namespace {

// The photos category the photo drawer is built for: the class itself, as the drawer finds it.
bool isMainScreenPhotosCategory(const QVFeatureItemCollectionPtr& category) {
    // Compares the class itself, so a category of a derived class does not count. A null category
    // gives false, which lets callers pass one without a check.
    return category && &category->objectClass() == &QVFeaturePhotosCategory::staticClass();
}

// Gives the first photos category in the model's order, or null if the model has none.
QVFeatureItemCollectionPtr mainScreenPhotosCategory(const QVFeature& model) {
    for (const auto& category : model.categories())
        if (isMainScreenPhotosCategory(category)) return category;
    return nullptr;
}
}  // namespace

// --- The top bar.

void QVMainViewController::mainTopBarView(QVMainTopBarView&, QVMainTopBarButton buttonPressed) {
    // Each button has to deal with a share screen that may be open. Product and Menu then only
    // close it, Camera closes it and goes on to the camera, and Share toggles it. The press event
    // of a named button is posted even when the press does no more than close the share screen.
    switch (buttonPressed) {
        case QVMainTopBarButtonProduct:
            QVEventBus::post(QVButtonPressedEvent::buttonSelected("Quarvel"));
            // While the share screen is open the button only closes it.
            if (presentation_->isShareScreenOpen()) {
                // Leaving the case here means that reaching the settings menu from an open share
                // screen takes a second press.
                closeExportViewController();
                break;
            }
            openQuarvelMenu();
            break;
        case QVMainTopBarButtonCamera:
            // Closed before the camera opens, whatever the state of the drawer.
            closeExportViewController();
            QVEventBus::post(QVButtonPressedEvent::buttonSelected("Camera"));
            if (photoDrawerBehavior_) {
                // The camera is a section of the drawer, which shows with the photos category.
                if (photoDrawerBehavior_->isHidden())
                    if (auto photos = mainScreenPhotosCategory(*model_))
                        toolbarsViewController_->selectItem(photos, false, true);
                // Comes after the selection above, so that a hidden drawer has had its category
                // chosen before the camera section is asked for. If the model has no photos
                // category, the camera is still requested.
                photoDrawerBehavior_->openCamera();
            }
            break;
        case QVMainTopBarButtonShare:
            QVEventBus::post(QVButtonPressedEvent::buttonSelected("Share"));
            toggleQuarvelExport();
            break;
        case QVMainTopBarButtonMenu:
            QVEventBus::post(QVButtonPressedEvent::buttonSelected("Menu"));
            if (presentation_->isShareScreenOpen())
                closeExportViewController();
            else
                mainMenu_->toggleStateWithCompletion();
            break;
        default:
            closeExportViewController();
            break;
    }
}

// --- The toolbars.

void QVMainViewController::toolbarViewControllerDidSelectItem(QVToolbarsViewController& toolbars,
                                                              const QVFeatureItemPtr& item) {
    if (!item) return;
    // Photos and feature tiles arrive through the same callback, and the item's type tells them
    // apart. The photo branch returns early because a photo's key names no feature and would end
    // in the error log of openFeatureOfTile.
    if (auto photo = std::dynamic_pointer_cast<QVFeaturePhotoItem>(item)) {
        // An item without an asset front has nothing to load, so the message about unsaved
        // sessions is skipped as well.
        if (!photo->assetFront()) return;
        loadAsset(photo->assetFront(), true);
        showUnsavedSessionsMessageIfNeeded();
        return;
    }
    openFeatureOfTile(toolbars, *item);
}

void QVMainViewController::openFeatureOfTile(QVToolbarsViewController& toolbars, const QVFeatureItem& item) {
    // A feature tile is a shortcut to the features pane's row of the same feature: its key is the
    // feature's short name ("Crop", "Adjust"). It does not stay selected: the tile is a button,
    // and the main screen shows it unselected when the feature screen closes.
    const auto type = QVFeatureType::enumFromJSONValue(pf::Value("QVFeatureType" + item.key()));
    // The tile is cleared before the type and the session are checked, so it does not stay
    // selected when no feature opens.
    if (auto category = toolbars.categoryBar() ? toolbars.categoryBar()->selectedCategory() : nullptr) {
        // The block runs later on the main queue, when the toolbars may already be gone, so it
        // holds them weakly. The weak pointer is taken from the member because the parameter is
        // only a reference.
        std::weak_ptr<QVToolbarsViewController> weakToolbars = toolbarsViewController_;
        // The toolbar is still inside its selection when it tells of it: the tile is cleared once
        // that has ended.
        pf::DispatchQueue::main()->async([weakToolbars, category] {
            if (auto strong = weakToolbars.lock()) strong->deselectSelectedSubitemInItemCollection(category, false);
        });
    }
    if (!type) {
        MVLogError("The main screen's tile %s names no feature", item.key().c_str());
        return;
    }
    // Without an open photo there is nothing to edit, so pressing a tile does no more than return
    // it to unselected.
    if (session()) presentFeature(*type);
}

void QVMainViewController::toolbarViewControllerWillDeselectCategory(QVToolbarsViewController&,
                                                                    const QVFeatureItemCollectionPtr& category) {
    // Only leaving the photos category hides the drawer here; leaving any other one changes
    // nothing.
    if (photoDrawerBehavior_ && isMainScreenPhotosCategory(category)) photoDrawerBehavior_->hidePhotoDrawer();
}

void QVMainViewController::toolbarViewControllerDidSelectCategory(QVToolbarsViewController&,
                                                                 const QVFeatureItemCollectionPtr& category) {
    if (!photoDrawerBehavior_) return;
    // Every category but photos hides the drawer, and so does a null one. Moving from photos to
    // another category can thus ask for hiding twice, once here and once from the deselection, so
    // hiding has to bear being repeated.
    if (isMainScreenPhotosCategory(category))
        photoDrawerBehavior_->showPhotoDrawer();
    else
        photoDrawerBehavior_->hidePhotoDrawer();
}

void QVMainViewController::toolbarViewControllerDidLongPressItem(QVToolbarsViewController&,
                                                                 const QVFeatureItemPtr& item) {
    // A long press on a feature tile fails the cast and is ignored; only photos have a session
    // sheet.
    if (auto photo = std::dynamic_pointer_cast<QVFeaturePhotoItem>(item))
        showSessionActionSheetIfNeeded(photo->assetFront());
}

void QVMainViewController::toolbarViewControllerDidChangeItemCollectionContent(QVToolbarsViewController&,
                                                                               const QVFeatureItemCollectionPtr&) {
    // New content can bring new items, so the one for the open photo is looked up and selected
    // again. Scrolling is off, so a library change does not pull the list away from where the user
    // is looking.
    selectAndScrollToCurrentPhoto(false);
}
