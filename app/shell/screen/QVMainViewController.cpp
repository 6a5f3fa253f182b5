#include "app/shell/screen/QVMainViewController.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/behaviors/QVViewContainerBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVAppLifecycleEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/modules/QVFeatureModule.h"
#include "app/foundation/modules/QVInjectorModules.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/drawer/QVPhotoDrawerBehavior.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/shell/screen/QVMainProgressOverlay.h"
#include "app/storage/database/QVStorageManager.h"
#include "app/storage/projects/QVActiveProject.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "app/tutorials/state/QVUnseenTutorialsProvider.h"
#include "app/tutorials/intro/QVMainIntroOverlayViewController.h"
#include "app/tutorials/QVToolTipsBehavior.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Label.h"

// The main screen's making: its injected services and module, its views and their places, its
// appearance and its containers. Opening photos, alerts, the share screen and settings menu, and
// the bars' delegates are in the QVMainViewController*.cpp files beside this one.

namespace {

const pf::Screen& mainScreenMetricsScreen(const pf::View& view) {
    if (auto window = view.window(); window && window->screen()) return *window->screen();
    return *pf::Screen::mainScreen();
}

}  // namespace

void QVMainViewController::usesConstraints(pf::View& view) {
    if (pf::Status s = view.setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Main screen layout: %s", s.error().debugDescription().c_str());
}

// Texts of the default strings table; a missing entry is the key itself.
std::string QVMainViewController::localizedText(const std::string& key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    auto table = tables->defaultTable();
    return table ? (*table)[key] : key;
}

QVMainViewController::QVMainViewController() {
    if (auto injector = pf::Injector::defaultInjector()) {
        injector->injectDependencies(*this);
        // Deleting a session needs the saved sessions too; they come from the same module.
        savedProjects_ = injector->get<QVSavedProjects>();
    }
}

QVMainViewController::~QVMainViewController() {
    QVEventBus::removeObserver(this, &QVAppLifecycleEvent::staticClass());
    if (activeImageRequestOperation_) activeImageRequestOperation_->cancel();
    cancelScreenSizedPreview();
    removeModulesFromInjector();
}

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
    injectorModules_ = {std::make_shared<QVFeatureModule>(model_)};
    if (auto injector = pf::Injector::defaultInjector()) qv_addModules(*injector, injectorModules_);
    modulesInInjector_ = true;
}

void QVMainViewController::removeModulesFromInjector() {
    if (!modulesInInjector_) return;
    modulesInInjector_ = false;
    if (auto injector = pf::Injector::defaultInjector()) qv_removeModules(*injector, injectorModules_);
}

// --- Building.

void QVMainViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    containerBehavior_ = QVViewContainerBehavior::make(*view(), kContainerCount);
    loadModel();
    addModulesToInjector();
    buildViews();
    createToolTipsBehavior();
    createProgressAnimationBehavior();
    buildNoPhotoMessage();
    observeUnseenTutorialsCount();
    observeLifecycleEventsForPrompts();
    loadInitialPhoto();
}

void QVMainViewController::loadModel() {
    auto path = pf::Bundle::main().pathForResource("QVMainFeature", "plist");
    auto model = path ? QVFeature::loadFeatureFromPlist(*path)
                      : pf::Result<std::shared_ptr<QVFeature>>(
                            qv_errorWithCode(QVErrorCodeNotFound, std::string("QVMainFeature.plist is missing")));
    if (!model) {
        MVLogError("The main feature model cannot be loaded: %s", model.error().debugDescription().c_str());
        MVRaiseAssertion("model", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                         "The main feature model \"QVMainFeature\" is missing or damaged");
    }
    model_ = *model;
}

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
    const double height = qv_topBarHeight(mainScreenMetricsScreen(*view()));
    // Made at its bar height: the product button's height constraint would otherwise meet the
    // zero frame's autoresizing height and be refused.
    topBarView_ = QVMainTopBarView::make(pf::Rect::make(0, 0, height, height));
    topBarView_->setBackgroundColor(qv_backgroundColor());
    topBarView_->setDelegate(self<QVMainTopBarViewDelegate>());
    qv_addSubview(topBarView_, kTopBarContainer);
    usesConstraints(*topBarView_);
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
            make.add(menu->widthAnchor().constraintEqualToConstant(kCompactMenuWidth));
            make.add(menu->topAnchor().constraintEqualTo(top->topAnchor()));
            make.add(menu->bottomAnchor().constraintEqualTo(stateBar->topAnchor(), -kStateBarGap));
            make.add(menu->leftAnchor().constraintEqualTo(top->rightAnchor()));
        });
}

void QVMainViewController::buildPhotoDrawer() {
    photoDrawerBehavior_ = QVPhotoDrawerBehavior::initWithModel(
        model_, nullptr, std::dynamic_pointer_cast<pf::ViewController>(shared_from_this()), toolbarsViewController_,
        topBarView_);
    // A feature screen's drawer mutex lets its drawers be dragged; the main screen has no other
    // drawer to exclude and no mutex, so its photo drawer is let be dragged from the start (it
    // would stay still under every pull otherwise).
    photoDrawerBehavior_->setDrawerInteractionEnabled(true);
}

void QVMainViewController::createProgressAnimationBehavior() {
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
    placeNoPhotoMessage();
}

// The message stays in the part of the canvas that the features pane leaves free.
void QVMainViewController::placeNoPhotoMessage() {
    if (!noPhotoMessageLabel_ || !noPhotoMessageCenterX_ || !noPhotoMessageWidth_ || !mvView_) return;
    const pf::Rect canvas = mvView_->bounds();
    double freeMaxX = canvas.maxX();
    if (mainMenu_ && mainMenu_->window() && !mainMenu_->isHidden()) {
        const pf::Rect pane = mainMenu_->convertRectToView(mainMenu_->bounds(), mvView_.get());
        const bool besideOnTheRight = pane.minX() > canvas.minX() && pane.minX() < canvas.maxX() &&
                                      pane.minY() < canvas.maxY() && pane.maxY() > canvas.minY();
        if (besideOnTheRight) freeMaxX = pane.minX();
    }
    const double centerX = (canvas.minX() + freeMaxX) / 2 - canvas.midX();
    const double width = (freeMaxX - canvas.minX()) - canvas.size.width - 40;
    bool changed = false;
    if (noPhotoMessageCenterX_->constant() != centerX) {
        static_cast<void>(noPhotoMessageCenterX_->setConstant(centerX));
        changed = true;
    }
    if (noPhotoMessageWidth_->constant() != width) {
        static_cast<void>(noPhotoMessageWidth_->setConstant(width));
        changed = true;
    }
    if (changed) view()->setNeedsLayout();
}

void QVMainViewController::buildNoPhotoMessage() {
    noPhotoMessageLabel_ = pf::Label::make(pf::Rect::zero());
    noPhotoMessageLabel_->setText(localizedText("No photo could be opened"));
    noPhotoMessageLabel_->setTextColor(pf::Color::white());
    noPhotoMessageLabel_->setFont(pf::Font::withName(kQVSystemFontName, 15));
    noPhotoMessageLabel_->setTextAlignment(pf::TextAlignment::Center);
    noPhotoMessageLabel_->setNumberOfLines(0);
    noPhotoMessageLabel_->setHidden(true);
    qv_addSubview(noPhotoMessageLabel_, kProgressContainer);
    usesConstraints(*noPhotoMessageLabel_);
    noPhotoMessageCenterX_ = noPhotoMessageLabel_->centerXAnchor().constraintEqualTo(mvView_->centerXAnchor());
    noPhotoMessageWidth_ = noPhotoMessageLabel_->widthAnchor().constraintEqualTo(mvView_->widthAnchor(), 1.0, -40);
    if (pf::Status s = pf::LayoutConstraint::activate({
            noPhotoMessageCenterX_,
            noPhotoMessageLabel_->centerYAnchor().constraintEqualTo(mvView_->centerYAnchor()),
            noPhotoMessageWidth_,
        });
        !s)
        MVLogError("Main screen message layout: %s", s.error().debugDescription().c_str());
}

// --- Appearance and traits.

void QVMainViewController::viewWillAppear(bool animated) {
    QVViewController::viewWillAppear(animated);
    selectFirstCategory();
    QVEventBus::post(QVScreenEvent::screenStarted(model_->key()));
}

void QVMainViewController::viewDidAppear(bool animated) {
    QVViewController::viewDidAppear(animated);
    showStorageNoticeIfNeeded();
    // Right after the first-start intro, the one-time hint at the product button shows in place
    // of the push question, which comes at the next appearance.
    if (needsIntroOverlay_) {
        needsIntroOverlay_ = false;
        presentIntroOverlay();
    } else {
        requestPushNotificationPermission();
    }
    checkPhotosAuthorization();
}

void QVMainViewController::presentIntroOverlay() {
    auto overlay = QVMainIntroOverlayViewController::make();
    overlay->setModalPresentationStyle(pf::ModalPresentationStyle::OverFullScreen);
    presentViewController(overlay, true);
}

void QVMainViewController::selectFirstCategory() {
    if (!model_->categories().empty()) toolbarsViewController_->selectItem(model_->categories().front(), false, true);
}

void QVMainViewController::traitCollectionDidChange(const pf::TraitCollection& previous) {
    QVViewController::traitCollectionDidChange(previous);
    if (canvasGesturesInstalled_) updateMenuGestureRecognizers(view()->traitCollection());
    QVEventBus::post(QVAppLifecycleEvent::event(QVAppLifecycleEvent::TraitCollectionChanged));
}

void QVMainViewController::viewWillTransitionToSize(pf::Size size,
                                                    const std::shared_ptr<pf::TransitionCoordinator>& coordinator) {
    QVViewController::viewWillTransitionToSize(size, coordinator);
    if (mainMenu_) mainMenu_->stopAnimations();
}

bool QVMainViewController::shouldAutorotate() const {
    return photoDrawerBehavior_ ? photoDrawerBehavior_->shouldAutorotate() : true;
}

// --- Containers.

void QVMainViewController::qv_addChildViewController(const std::shared_ptr<pf::ViewController>& child,
                                                     std::size_t toContainer) {
    containerBehavior_->addChildViewController(*this, child, toContainer);
}

void QVMainViewController::qv_addSubview(const std::shared_ptr<pf::View>& view, std::size_t toContainer) {
    containerBehavior_->addSubview(view, toContainer);
}

std::shared_ptr<QVTransparentView> QVMainViewController::qv_containerView(std::size_t index) const {
    return containerBehavior_->containerView(index);
}

void QVMainViewController::buildTutorialModeBehavior() {
    tutorialModeBehavior_ = QVTutorialModeBehavior::make(self());
    tutorialModeBehavior_->setTutorialBar(tutorialBar_);
    tutorialBar_->setDelegate(tutorialModeBehavior_);
}

// --- The editing part's hooks.

std::shared_ptr<pf::ViewController> QVMainViewController::transitionMainViewController() const {
    return std::const_pointer_cast<QVMainViewController>(
        std::dynamic_pointer_cast<const QVMainViewController>(shared_from_this()));
}

std::shared_ptr<QVProgressAnimationBehavior> QVMainViewController::transitionProgressAnimationBehavior() const {
    return progressOverlay_ ? progressOverlay_->progressAnimationBehavior() : nullptr;
}

std::shared_ptr<pf::View> QVMainViewController::transitionVisibleToolbarContentView() const {
    return toolbarsViewController_ ? toolbarsViewController_->visibleToolbarContentView() : nullptr;
}
