#include "app/shell/screen/QVMainViewController.h"

#include <algorithm>
#include <filesystem>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVDeviceHardware.h"
#include "MVKit/MVError.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVRandom.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/storage/database/QVStorageModule.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/views/QVProgressAnimationView.h"
#include "app/feature/behaviors/QVViewContainerBehavior.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVAppLifecycleEvent.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVImageEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/foundation/modules/QVFeatureModule.h"
#include "app/foundation/modules/QVInjectorModules.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "platform/photos/PhotoAsset.h"
#include "app/library/drawer/QVPhotoDrawerBehavior.h"
#include "app/library/items/QVFeaturePhotoItem.h"
#include "app/library/items/QVFeaturePhotosCategory.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/menu/model/QVMenuModel.h"
#include "app/shell/screen/QVMainProgressOverlay.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "app/storage/projects/QVActiveProject.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "app/tutorials/intro/QVMainIntroOverlayViewController.h"
#include "app/tutorials/QVToolTipsBehavior.h"
#include "app/tutorials/state/QVUnseenTutorialsProvider.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/controllers/AlertAction.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/views/Application.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Label.h"

namespace {

// The photos category the photo drawer is built for: the class itself, as the drawer finds it.
bool isMainScreenPhotosCategory(const QVFeatureItemCollectionPtr& category) {
    return category && &category->objectClass() == &QVFeaturePhotosCategory::staticClass();
}

QVFeatureItemCollectionPtr mainScreenPhotosCategory(const QVFeature& model) {
    for (const auto& category : model.categories())
        if (isMainScreenPhotosCategory(category)) return category;
    return nullptr;
}

void mainScreenUsesConstraints(pf::View& view) {
    if (pf::Status s = view.setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Main screen layout: %s", s.error().debugDescription().c_str());
}

const pf::Screen& mainScreenMetricsScreen(const pf::View& view) {
    if (auto window = view.window(); window && window->screen()) return *window->screen();
    return *pf::Screen::mainScreen();
}

// Texts of the default strings table; a missing entry is the key itself.
std::string mainScreenLocalizedText(const std::string& key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    auto table = tables->defaultTable();
    return table ? (*table)[key] : key;
}

// Puts the numbers in place of the text's "%lu" markers, in order. Localized texts are data, so
// they are never used as a format.
std::string mainScreenFormatCounts(std::string text, std::initializer_list<std::uint64_t> counts) {
    std::size_t from = 0;
    for (std::uint64_t count : counts) {
        const std::size_t at = text.find("%lu", from);
        if (at == std::string::npos) break;
        const std::string number = std::to_string(count);
        text.replace(at, 3, number);
        from = at + number.size();
    }
    return text;
}

bool mainScreenStoredFlag(QVStorageManager* storage, const std::string& key) {
    if (!storage) return false;
    const pf::Value value = storage->objectForKeyedSubscript(key);
    return value.isNumber() && value.boolValue();
}

void mainScreenStoreFlag(const std::shared_ptr<QVStorageManager>& storage, const std::string& key) {
    if (!storage) return;
    if (pf::Status s = storage->setObject(pf::Value(true), key); !s)
        MVLogError("Could not store %s: %s", key.c_str(), s.error().debugDescription().c_str());
}

constexpr std::uint64_t kUnlimitedUnsavedProjects = 2147483647;
// How often alerts waiting behind another screen look whether their turn has come.
constexpr double kWaitingAlertCheckInterval = 0.25;

}  // namespace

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
    mainScreenUsesConstraints(*topBarView_);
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
    mvView_->setNavigationDelegate(self<MVViewNavigationDelegate>());
    mvView_->setDrawDelegate(self<MVViewDrawDelegate>());
    qv_addSubview(mvView_, kCanvasContainer);
    mainScreenUsesConstraints(*mvView_);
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
    mainScreenUsesConstraints(*bars);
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
    mainScreenUsesConstraints(*stateBar_);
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
    mainScreenUsesConstraints(*tutorialBar_);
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
    mainScreenUsesConstraints(*mainMenu_);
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
    noPhotoMessageLabel_->setText(mainScreenLocalizedText("No photo could be opened"));
    noPhotoMessageLabel_->setTextColor(pf::Color::white());
    noPhotoMessageLabel_->setFont(pf::Font::withName(kQVSystemFontName, 15));
    noPhotoMessageLabel_->setTextAlignment(pf::TextAlignment::Center);
    noPhotoMessageLabel_->setNumberOfLines(0);
    noPhotoMessageLabel_->setHidden(true);
    qv_addSubview(noPhotoMessageLabel_, kProgressContainer);
    mainScreenUsesConstraints(*noPhotoMessageLabel_);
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

// --- The workflow.

void QVMainViewController::loadInitialPhoto() {
    if (activeProject_ && activeProject_->activeProject()) {
        loadAsset(activeProject_->activeProject(), false);
        return;
    }
    loadRandomDemoPhoto();
}

std::vector<std::string> QVMainViewController::demoPhotos() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(pf::Bundle::main().path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kDemoPhotoPrefix, 0) == 0) names.push_back(name);
    }
    // The directory's own order is unspecified; the name order is the listing order.
    std::sort(names.begin(), names.end());
    return names;
}

void QVMainViewController::loadRandomDemoPhoto() {
    std::vector<std::string> candidates;
    for (const auto& name : demoPhotos())
        if (!failedDemoPhotos_.count(name)) candidates.push_back(name);
    if (candidates.empty()) {
        // Nothing left to try: the screen stays empty and says so, rather than retrying forever.
        MVLogError("No demo photo can be opened (%zu failed)", failedDemoPhotos_.size());
        loadingDemoPhoto_.reset();
        setDisableMainScreenInteraction(true);
        showNoPhotoMessage(true);
        return;
    }
    auto random = MVRandom::random();
    const auto index = random->randomUnsignedIntegerBelow(std::uint32_t(candidates.size()));
    loadDemoPhotoNamed(candidates[index]);
}

void QVMainViewController::loadDemoPhotoNamed(const std::string& name) {
    auto asset = QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPrefixPathType(1, name));
    loadAsset(asset, true);
    // Set after loadAsset, which forgets the demo photo of an earlier load.
    if (activeAsset_ == asset) loadingDemoPhoto_ = name;
}

void QVMainViewController::loadAsset(const std::shared_ptr<pf::Object>& asset, bool showAlertOnFailure) {
    setSession(nullptr);
    std::shared_ptr<pf::Object> toLoad = asset;
    if (auto front = std::dynamic_pointer_cast<QVAssetFront>(asset)) toLoad = front->representativeAsset();
    activeAsset_ = toLoad;
    loadingDemoPhoto_.reset();
    if (progressOverlay_) progressOverlay_->progressAnimationBehavior()->setProgress(0, false);
    // The load it replaces ends now, so none of its late callbacks can touch this one.
    if (auto previous = std::move(activeImageRequestOperation_)) previous->cancel();
    activeImageRequestOperation_.reset();

    // The operation as the callbacks know it: only the load that is still the active one clears
    // the active operation when it ends.
    auto operation = std::make_shared<std::weak_ptr<QVImageRequestOperation>>();
    std::weak_ptr<QVMainViewController> weakSelf = self();
    auto made = QVSession::sessionWithAsset(
        toLoad,
        [weakSelf, toLoad, operation](std::shared_ptr<QVSession> session) {
            auto strong = weakSelf.lock();
            if (!strong) return;
            strong->finishLoad(toLoad, operation);
            strong->loadSucceeded(toLoad, session);
        },
        [weakSelf, toLoad, operation, showAlertOnFailure](const pf::Error& error) {
            auto strong = weakSelf.lock();
            if (!strong) return;
            strong->finishLoad(toLoad, operation);
            strong->loadFailed(toLoad, error, showAlertOnFailure);
        },
        [weakSelf, toLoad](double fraction) {
            auto strong = weakSelf.lock();
            if (!strong || strong->activeAsset_ != toLoad) return;
            if (!strong->disableMainScreenInteraction_) strong->setDisableMainScreenInteraction(true);
            if (strong->progressOverlay_)
                strong->progressOverlay_->progressAnimationBehavior()->setProgress(fraction, true);
        },
        savedProjects_, unsavedProjects_, keyProjects_);
    if (!made) return;  // Opened at once: the handlers have run.
    *operation = made;
    activeImageRequestOperation_ = made;
    made->start();
}

void QVMainViewController::finishLoad(const std::shared_ptr<pf::Object>&,
                                      const std::shared_ptr<std::weak_ptr<QVImageRequestOperation>>& operation) {
    auto finished = operation->lock();
    if (finished && finished == activeImageRequestOperation_) activeImageRequestOperation_.reset();
}

void QVMainViewController::loadSucceeded(const std::shared_ptr<pf::Object>& asset,
                                         const std::shared_ptr<QVSession>& session) {
    if (asset != activeAsset_) return;
    loadingDemoPhoto_.reset();
    showNoPhotoMessage(false);
    setDisableMainScreenInteraction(false);
    setSession(session);
    if (activeProject_ && session->project())
        if (pf::Status s = activeProject_->setActiveProject(session->project()); !s)
            MVLogError("Could not remember the open project: %s", s.error().debugDescription().c_str());
    selectAndScrollToCurrentPhoto(true);
    updateMVViewWithMainScreenTexture();
    const cv::Size2d size = session->mainScreenTexture()->size();
    QVEventBus::post(QVImageEvent::imageLoadedWithSize(pf::Size{size.width, size.height}));
}

void QVMainViewController::loadFailed(const std::shared_ptr<pf::Object>& asset, const pf::Error& error,
                                      bool showAlertOnFailure) {
    if (asset != activeAsset_) return;
    setDisableMainScreenInteraction(true);
    if (error.domain() == QVErrorDomain && error.code() == QVErrorCodeCancelled) return;
    // The screen stays dimmed, but the bar would otherwise stay at the fraction the load had reached,
    // a stub that reads as a load still running. A next load starts it from 0 again.
    if (progressOverlay_) {
        progressOverlay_->progressView()->removeProgressAnimation();
        progressOverlay_->progressAnimationBehavior()->setProgress(0, false);
    }
    lastFailedAsset_ = asset;
    lastLoadError_ = error;
    MVLogError("%s", loadFailureMessage().c_str());
    if (loadingDemoPhoto_) failedDemoPhotos_.insert(*loadingDemoPhoto_);
    loadingDemoPhoto_.reset();
    if (showAlertOnFailure) showLoadFailedError();
    if (mvView_->viewForContentCoordinates() && showAlertOnFailure) return;
    loadRandomDemoPhoto();
}

void QVMainViewController::showNoPhotoMessage(bool shown) {
    if (noPhotoMessageLabel_) noPhotoMessageLabel_->setHidden(!shown);
}

namespace {

// The name a person knows the photo by: its file's name, when it has one.
std::optional<std::string> displayNameOfAsset(const std::shared_ptr<pf::Object>& asset) {
    std::shared_ptr<pf::Object> source = asset;
    if (auto front = std::dynamic_pointer_cast<QVAssetFront>(asset)) source = front->sourceAsset();
    if (auto file = std::dynamic_pointer_cast<QVFileAsset>(source))
        if (file->filePath())
            if (auto path = file->filePath()->path()) return std::filesystem::path(*path).filename().string();
    if (auto photo = std::dynamic_pointer_cast<pf::PhotoAsset>(source))
        return photo->record().relativePath.filename().string();
    return std::nullopt;
}

// Whether the failure, or one below it, is a file that does not decode as an image.
bool isUndecodableImage(const pf::Error& error, int depth = 0) {
    if (error.domain() == QVErrorDomain && error.code() == QVErrorCodeImageDecodingFailed) return true;
    if (depth > 16) return false;
    if (auto below = MVErrorFromValue(error.userInfo()[QVUnderlyingErrorKey])) return isUndecodableImage(*below, depth + 1);
    return false;
}

}  // namespace

std::string QVMainViewController::loadFailureMessage() const {
    const auto name = displayNameOfAsset(lastFailedAsset_);
    const std::string photo = name ? "“" + *name + "”" : std::string("This photo");
    if (!lastLoadError_) return photo + " could not be loaded.";
    if (isUndecodableImage(*lastLoadError_)) return photo + " cannot be opened. " + qv_errorCauseDescription(*lastLoadError_);
    return photo + " could not be loaded: " + qv_errorCauseDescription(*lastLoadError_);
}

void QVMainViewController::showLoadFailedError() {
    presentAlert(QVAlertViewController::imageLoadingFailedAlertWithFeatureCategory(
        model_->featureCategory().value_or(QVCategory(QVCategoryMain)), loadFailureMessage()));
}

namespace {
std::string alertKey(const std::shared_ptr<pf::ViewController>& controller) {
    auto alert = std::dynamic_pointer_cast<QVAlertViewController>(controller);
    if (!alert || !alert->model() || alert->model()->key().empty()) return {};
    return alert->model()->key() + "\n" + alert->model()->message();
}
}  // namespace

void QVMainViewController::presentAlert(const std::shared_ptr<pf::ViewController>& alert) {
    if (!alert) return;
    // The same alert raised again while it waits or shows (a question asked at each appearance)
    // shows once.
    if (const std::string key = alertKey(alert); !key.empty()) {
        for (const auto& waiting : waitingAlerts_)
            if (alertKey(waiting) == key) return;
        std::shared_ptr<pf::ViewController> root = self<pf::ViewController>();
        while (auto parent = root->parentViewController()) root = parent;
        for (auto shown = root->presentedViewController(); shown; shown = shown->presentedViewController())
            if (alertKey(shown) == key) return;
    }
    waitingAlerts_.push_back(alert);
    presentWaitingAlerts();
}

bool QVMainViewController::canPresentAlertNow() {
    // Without a window (the intro in the main screen's place, or a screen built but not shown) the
    // user would not see it.
    if (!viewIfLoaded() || !viewIfLoaded()->window()) return false;
    if (transitionCoordinator()) return false;
    std::shared_ptr<pf::ViewController> root = self<pf::ViewController>();
    while (auto parent = root->parentViewController()) root = parent;
    if (root->presentedViewController() || root->transitionCoordinator()) return false;
    // A main screen that is fading in over the intro, or out, waits until it stands alone.
    if (root != self<pf::ViewController>())
        for (const auto& child : root->childViewControllers())
            if (child.get() != this && child->viewIfLoaded() && child->viewIfLoaded()->window()) return false;
    return true;
}

void QVMainViewController::presentWaitingAlerts() {
    if (waitingAlerts_.empty()) return;
    if (canPresentAlertNow()) {
        auto alert = waitingAlerts_.front();
        waitingAlerts_.pop_front();
        presentViewController(alert, true);
        if (waitingAlerts_.empty()) return;
    }
    // Whatever covers the main screen (intro, prompt, menu, feature screen, another alert) ends on
    // its own time: the waiting alerts look again shortly, for as long as some wait.
    if (waitingAlertCheckScheduled_) return;
    waitingAlertCheckScheduled_ = true;
    std::weak_ptr<QVMainViewController> weakSelf = self();
    pf::DispatchQueue::main()->after(kWaitingAlertCheckInterval, [weakSelf] {
        auto strong = weakSelf.lock();
        if (!strong) return;
        strong->waitingAlertCheckScheduled_ = false;
        strong->presentWaitingAlerts();
    });
}

void QVMainViewController::setDisableMainScreenInteraction(bool disable) {
    if (disable == disableMainScreenInteraction_) return;
    disableMainScreenInteraction_ = disable;
    if (progressOverlay_) {
        auto behavior = progressOverlay_->progressAnimationBehavior();
        if (disable) {
            behavior->setDimming(true, true);
            behavior->showProgressAnimated(true);
        } else {
            behavior->hideProgressAnimated(true);
            behavior->setDimming(false, true);
        }
    }
    const double duration = progressOverlay_ ? progressOverlay_->progressAnimationBehavior()->fadingDuration() : 0;
    std::weak_ptr<QVMainViewController> weakSelf = self();
    pf::View::animateWithDuration(duration, [weakSelf, disable] {
        if (auto strong = weakSelf.lock()) strong->setTopBarButtonsEnabled(!disable);
    });
}

void QVMainViewController::setTopBarButtonsEnabled(bool enabled) {
    if (!topBarView_) return;
    if (enabled) {
        topBarView_->enableButton(QVMainTopBarButtonMenu);
        topBarView_->enableButton(QVMainTopBarButtonShare);
    } else {
        topBarView_->disableButton(QVMainTopBarButtonMenu);
        topBarView_->disableButton(QVMainTopBarButtonShare);
    }
}

void QVMainViewController::updateMVViewWithMainScreenTexture() {
    if (!session() || !mvView_) return;
    if (mvView_->viewForContentCoordinates()) {
        mvView_->replaceContentWith(session()->mainScreenTexture());
        mvView_->setNeedsDisplayContent();
        return;
    }
    mvView_->setupWithContext(MVGLContext::currentContext(), session()->mainScreenTexture());
    if (!canvasGesturesInstalled_) {
        canvasGesturesInstalled_ = true;
        addSingleTapGestureRecognizer();
        addMenuScreenEdgeMenuGestureRecognizer();
        updateMenuGestureRecognizers(view()->traitCollection());
    }
    // Setting up the canvas makes its own recognizers anew: the pane's keep their precedence.
    updateCanvasGestureDependencies();
}

void QVMainViewController::selectAndScrollToCurrentPhoto(bool scroll) {
    if (!activeAsset_) return;
    auto photos = std::dynamic_pointer_cast<QVFeatureItemCollection>(model_->itemForKeyPath(kPhotosKey));
    if (!photos) return;
    auto front = QVAssetFront::frontWithSourceAsset(activeAsset_, keyProjects_, savedProjects_);
    if (auto item = photos->selectableItemWithValue(pf::Value(front)))
        toolbarsViewController_->selectItem(item, scroll, false);
}

// --- Unsaved sessions.

namespace {

// A message with one "Got it" button, which runs `completion`.
std::shared_ptr<QVAlertViewController> gotItAlert(std::string key, std::string message,
                                                  std::function<void()> completion) {
    auto model = QVAlertModel::make();
    model->setKey(std::move(key));
    model->setMessage(std::move(message));
    model->setButtonsText({{QVAlertButtonTop, mainScreenLocalizedText("Got it")}});
    model->setCategory(QVCategory(QVCategoryMain));
    auto alert = QVAlertViewController::make(model);
    alert->setHandler([completion = std::move(completion)](std::uint64_t) {
        if (completion) completion();
    });
    return alert;
}

}  // namespace

void QVMainViewController::showUnsavedSessionsMessageIfNeeded() {
    if (!unsavedProjects_) return;
    const std::uint64_t count = unsavedProjects_->assets().size();
    std::weak_ptr<QVStorageManager> storage = storage_;
    if (count > 0 && !mainScreenStoredFlag(storage_.get(), qv_keyForUnsavedProjectsIntroMessage())) {
        showUnsavedSessionsIntroMessageWithCompletion(
            [storage] { mainScreenStoreFlag(storage.lock(), qv_keyForUnsavedProjectsIntroMessage()); });
        return;
    }
    if (count + 1 == unsavedProjects_->capacity() &&
        !mainScreenStoredFlag(storage_.get(), qv_keyForUnsavedProjectsReminderMessage()))
        showUnsavedSessionsReminderMessageWithCompletion(
            [storage] { mainScreenStoreFlag(storage.lock(), qv_keyForUnsavedProjectsReminderMessage()); });
}

void QVMainViewController::showStorageNoticeIfNeeded() {
    if (storageNoticeShown_ || !viewIfLoaded() || !viewIfLoaded()->window()) return;
    auto injector = pf::Injector::defaultInjector();
    auto opening = injector ? injector->get<QVStorageOpening>() : nullptr;
    std::string message;
    std::function<void()> completion;
    if (opening && !opening->keepsChanges()) {
        message = opening->userMessage();
    } else if (storage_) {
        const pf::Value aside = storage_->objectForKeyedSubscript(qv_keyForSetAsideStoreNotice());
        if (!aside.isString()) return;
        message = opening && opening->state() == QVStorageOpening::State::SetAside
                      ? opening->userMessage()
                      : "Quarvel could not read its sessions and settings, so it put them aside as " +
                            std::filesystem::path(aside.string()).filename().string() + " and started afresh.";
        std::weak_ptr<QVStorageManager> storage = storage_;
        completion = [storage] {
            auto strong = storage.lock();
            if (!strong) return;
            if (auto removed = strong->removeObjectForKey(qv_keyForSetAsideStoreNotice()); !removed)
                MVLogError("Could not forget the set-aside store notice: %s",
                           removed.error().debugDescription().c_str());
        };
    }
    if (message.empty()) return;
    storageNoticeShown_ = true;
    presentAlert(gotItAlert("store notice", std::move(message), std::move(completion)));
}


void QVMainViewController::showUnsavedSessionsIntroMessageWithCompletion(std::function<void()> completion) {
    const std::uint64_t capacity = unsavedProjects_ ? unsavedProjects_->capacity() : kUnlimitedUnsavedProjects;
    std::string message =
        capacity == kUnlimitedUnsavedProjects
            ? mainScreenLocalizedText(
                  "Quarvel keeps your unsaved sessions. Use the Share menu to save a session. "
                  "The number of sessions can be changed in the Settings menu.")
            : mainScreenFormatCounts(
                  mainScreenLocalizedText("Quarvel keeps your last %lu unsaved sessions. Use the Share menu to save a "
                                          "session. The number of sessions can be changed in the Settings menu."),
                  {capacity});
    presentAlert(gotItAlert("unsaved sessions intro", std::move(message), std::move(completion)));
}

void QVMainViewController::showUnsavedSessionsReminderMessageWithCompletion(std::function<void()> completion) {
    const std::uint64_t capacity = unsavedProjects_ ? unsavedProjects_->capacity() : kUnlimitedUnsavedProjects;
    const std::uint64_t count = unsavedProjects_ ? unsavedProjects_->assets().size() : 0;
    std::string message = mainScreenFormatCounts(
        mainScreenLocalizedText("Quarvel keeps your last %lu unsaved sessions. You have %lu unsaved sessions. Use the "
                                "Share menu to save your favorite sessions. The number of sessions can be changed in "
                                "the Settings menu."),
        {capacity, count});
    presentAlert(gotItAlert("unsaved sessions reminder", std::move(message), std::move(completion)));
}

// --- The session action sheet.

pf::AlertControllerStyle QVMainViewController::preferredStyle() const {
    return mv_isPadIdiom(*pf::Device::currentDevice()) ? pf::AlertControllerStyle::Alert
                                                       : pf::AlertControllerStyle::ActionSheet;
}

void QVMainViewController::showSessionActionSheetIfNeeded(const std::shared_ptr<QVAssetFront>& assetFront) {
    if (!assetFront) return;
    auto project = std::dynamic_pointer_cast<QVProject>(assetFront->representativeAsset());
    if (!project || !project->hasEdits()) return;
    auto sheet = pf::AlertController::make(std::nullopt, std::nullopt, preferredStyle());
    std::weak_ptr<QVMainViewController> weakSelf = self();
    sheet->addAction(pf::AlertAction::make(mainScreenLocalizedText("Delete Session"), pf::AlertActionStyle::Destructive,
                                           [weakSelf, project](pf::AlertAction&) {
                                               auto strong = weakSelf.lock();
                                               if (!strong) return;
                                               strong->deleteProject(project);
                                               strong->loadAsset(project->sourceAsset(), false);
                                           }));
    if (!std::dynamic_pointer_cast<QVProject>(assetFront->sourceAsset()))
        sheet->addAction(pf::AlertAction::make(mainScreenLocalizedText("Unlink Session"), pf::AlertActionStyle::Default,
                                               [weakSelf, project](pf::AlertAction&) {
                                                   auto strong = weakSelf.lock();
                                                   if (!strong) return;
                                                   strong->unlinkProject(project);
                                                   strong->loadAsset(project->sourceAsset(), false);
                                               }));
    sheet->addAction(pf::AlertAction::make(mainScreenLocalizedText("Cancel"), pf::AlertActionStyle::Cancel));
    presentAlert(sheet);
}

void QVMainViewController::unlinkProject(const std::shared_ptr<QVProject>& project) {
    if (keyProjects_) keyProjects_->removeKeyProjectForAsset(project->sourceAsset());
}

void QVMainViewController::deleteProject(const std::shared_ptr<QVProject>& project) {
    unlinkProject(project);
    if (unsavedProjects_)
        if (pf::Status s = unsavedProjects_->removeProject(project); !s)
            MVLogError("Could not remove the session: %s", s.error().debugDescription().c_str());
    if (savedProjects_)
        if (pf::Status s = savedProjects_->removeProject(project); !s)
            MVLogError("Could not remove the session: %s", s.error().debugDescription().c_str());
}

// --- Delegates.

void QVMainViewController::mainTopBarView(QVMainTopBarView&, QVMainTopBarButton buttonPressed) {
    switch (buttonPressed) {
        case QVMainTopBarButtonProduct:
            QVEventBus::post(QVButtonPressedEvent::buttonSelected("Quarvel"));
            // While the share screen is open the button only closes it.
            if (exportViewController_) {
                closeExportViewController();
                break;
            }
            openQuarvelMenu();
            break;
        case QVMainTopBarButtonCamera:
            closeExportViewController();
            QVEventBus::post(QVButtonPressedEvent::buttonSelected("Camera"));
            if (photoDrawerBehavior_) {
                // The camera is a section of the drawer, which shows with the photos category.
                if (photoDrawerBehavior_->isHidden())
                    if (auto photos = mainScreenPhotosCategory(*model_))
                        toolbarsViewController_->selectItem(photos, false, true);
                photoDrawerBehavior_->openCamera();
            }
            break;
        case QVMainTopBarButtonShare:
            QVEventBus::post(QVButtonPressedEvent::buttonSelected("Share"));
            toggleQuarvelExport();
            break;
        case QVMainTopBarButtonMenu:
            QVEventBus::post(QVButtonPressedEvent::buttonSelected("Menu"));
            if (exportViewController_)
                closeExportViewController();
            else
                mainMenu_->toggleStateWithCompletion();
            break;
        default:
            closeExportViewController();
            break;
    }
}

// --- The share screen.

void QVMainViewController::toggleQuarvelExport() {
    if (exportViewController_) {
        closeExportViewController();
        return;
    }
    // There is nothing to share before a photo is open.
    if (!activeAsset_ || !session()) return;
    buildExportViewController();
    std::weak_ptr<QVMainViewController> weakSelf = self();
    mainMenu_->closeMenuAndSaveStateWithCompletion([weakSelf](bool) {
        if (auto strong = weakSelf.lock()) strong->showExportViewController();
    });
}

void QVMainViewController::buildExportViewController() {
    exportViewController_ = QVExportViewController::initWithTopBarView(topBarView_);
    exportViewController_->setDelegate(self<QVExportViewControllerDelegate>());
    exportViewController_->setAssetToShare(QVAssetFront::frontWithSourceAsset(activeAsset_));
    const auto& shareView = exportViewController_->view();
    mainScreenUsesConstraints(*shareView);
    qv_addChildViewController(exportViewController_, kTopBarContainer);
    const auto& root = view();
    for (auto& constraint : {shareView->leftAnchor().constraintEqualTo(root->leftAnchor()),
                             shareView->rightAnchor().constraintEqualTo(root->rightAnchor()),
                             shareView->topAnchor().constraintEqualTo(root->topAnchor()),
                             shareView->bottomAnchor().constraintEqualTo(root->bottomAnchor())})
        if (pf::Status s = constraint->setActive(true); !s)
            MVLogError("Share screen layout: %s", s.error().debugDescription().c_str());
}

void QVMainViewController::showExportViewController() {
    if (exportViewController_) exportViewController_->openWithCompletion({});
}

void QVMainViewController::closeExportViewController() {
    if (!exportViewController_ || exportViewControllerClosing_) return;
    exportViewControllerClosing_ = true;
    std::weak_ptr<QVMainViewController> weakSelf = self();
    std::shared_ptr<QVExportViewController> closing = exportViewController_;
    closing->closeWithCompletion([weakSelf, closing] {
        auto strong = weakSelf.lock();
        if (!strong) return;
        qv_removeChildViewController(closing);
        if (strong->exportViewController_ == closing) strong->exportViewController_.reset();
        strong->exportViewControllerClosing_ = false;
        strong->mainMenu_->restoreLastState();
    });
}

// --- The settings menu.

void QVMainViewController::openQuarvelMenu() {
    // The menu file ships with the application, but a damaged one opens no menu: it is said in
    // the log, and the main screen stays as it is.
    auto injector = pf::Injector::defaultInjector();
    auto loader = injector ? injector->get<QVMTLLoader>() : nullptr;
    auto model = QVMenuTopViewController::loadRootModel(loader ? *loader : QVMTLLoader());
    if (!model) {
        const std::string cause = model.error().localizedDescription();
        MVLogError("The settings menu cannot open: %s", cause.c_str());
        presentAlert(gotItAlert("settings menu unreadable", "The settings menu cannot be shown: " + cause, [] {}));
        return;
    }
    auto menu = QVMenuTopViewController::make();
    menu->setRootModel(std::move(model).value());
    menu->setDelegate(self<QVMenuTopViewControllerDelegate>());
    closeMenuAndPresentViewController(menu, true);
}

void QVMainViewController::closeMenuAndPresentViewController(const std::shared_ptr<pf::ViewController>& controller,
                                                             bool animated) {
    auto& application = pf::Application::shared();
    if (!controller || application.isIgnoringInteractionEvents()) return;
    application.beginIgnoringInteractionEvents();
    std::weak_ptr<QVMainViewController> weakSelf = self();
    pf::DispatchQueue::main()->async([weakSelf, controller, animated] {
        auto strong = weakSelf.lock();
        if (!strong) {
            pf::Application::shared().endIgnoringInteractionEvents();
            return;
        }
        strong->mainMenu_->closeMenuAndSaveStateWithCompletion([weakSelf, controller, animated](bool) {
            auto presenter = weakSelf.lock();
            if (!presenter) {
                pf::Application::shared().endIgnoringInteractionEvents();
                return;
            }
            presenter->presentViewController(controller, animated,
                                             [] { pf::Application::shared().endIgnoringInteractionEvents(); });
        });
    });
}

void QVMainViewController::menuViewControllerDidClose(QVMenuTopViewController& controller) {
    // The main screen presents through the root, which holds the menu. The pane comes back when
    // the menu reports its dismissal.
    auto presenter = controller.presentingViewController();
    if (!presenter) return;
    presenter->dismissViewController(true);
}

void QVMainViewController::menuViewControllerWasDismissed(QVMenuTopViewController&) {
    mainMenu_->restoreLastState();
}

void QVMainViewController::buildTutorialModeBehavior() {
    tutorialModeBehavior_ = QVTutorialModeBehavior::make(self());
    tutorialModeBehavior_->setTutorialBar(tutorialBar_);
    tutorialBar_->setDelegate(tutorialModeBehavior_);
}

void QVMainViewController::exportViewControllerDidClose(QVExportViewController& controller) {
    if (exportViewController_.get() == &controller) closeExportViewController();
}

void QVMainViewController::toolbarViewControllerDidSelectItem(QVToolbarsViewController& toolbars,
                                                              const QVFeatureItemPtr& item) {
    if (!item) return;
    if (auto photo = std::dynamic_pointer_cast<QVFeaturePhotoItem>(item)) {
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
    if (auto category = toolbars.categoryBar() ? toolbars.categoryBar()->selectedCategory() : nullptr) {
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
    if (session()) presentFeature(*type);
}

void QVMainViewController::toolbarViewControllerWillDeselectCategory(QVToolbarsViewController&,
                                                                    const QVFeatureItemCollectionPtr& category) {
    if (photoDrawerBehavior_ && isMainScreenPhotosCategory(category)) photoDrawerBehavior_->hidePhotoDrawer();
}

void QVMainViewController::toolbarViewControllerDidSelectCategory(QVToolbarsViewController&,
                                                                 const QVFeatureItemCollectionPtr& category) {
    if (!photoDrawerBehavior_) return;
    if (isMainScreenPhotosCategory(category))
        photoDrawerBehavior_->showPhotoDrawer();
    else
        photoDrawerBehavior_->hidePhotoDrawer();
}

void QVMainViewController::toolbarViewControllerDidLongPressItem(QVToolbarsViewController&,
                                                                 const QVFeatureItemPtr& item) {
    if (auto photo = std::dynamic_pointer_cast<QVFeaturePhotoItem>(item))
        showSessionActionSheetIfNeeded(photo->assetFront());
}

void QVMainViewController::toolbarViewControllerDidChangeItemCollectionContent(QVToolbarsViewController&,
                                                                               const QVFeatureItemCollectionPtr&) {
    selectAndScrollToCurrentPhoto(false);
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
