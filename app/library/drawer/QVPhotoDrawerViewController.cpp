/*
 * Runs the photo drawer: a top bar, a sliding drawer view, a navigation stack of album grids
 * inside it and a camera that is created when needed. The current section is the shared state;
 * setCurrentSection records it, lays the drawer out and tells the bar and the delegate, while
 * separate steps fade the grids and the camera. Views are built once the view loads, and an album
 * stack given earlier waits until then. A picked photo or new shot closes the drawer first and
 * reaches the delegate when the closing ends. Closing also returns to Photos and drops the camera.
 */
#include "app/library/drawer/QVPhotoDrawerViewController.h"

#include <cmath>

#include "MVKit/MVLogger.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/appearance/QVSplitScreen.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/collections/QVActiveAlbums.h"
#include "app/library/collections/QVMyAlbumsAssetCollectionProvider.h"
#include "app/library/collections/QVPhotosAssetCollectionProvider.h"
#include "app/library/collections/QVQuarvelAssetCollectionProvider.h"
#include "app/library/drawer/QVNavigationController.h"
#include "app/library/drawer/QVPhotoDrawerFonts.h"
#include "app/library/drawer/QVPhotoDrawerMetrics.h"
#include "app/library/drawer/QVPhotoDrawerNavigationState.h"
#include "app/library/drawer/QVPhotoDrawerToolbar.h"
#include "app/library/grid/QVPhotoDrawerPhotosViewController.h"
#include "app/library/items/QVFeaturePhotosCategory.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/NavigationBar.h"
#include "platform/ui/controllers/TransitionCoordinator.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/Label.h"

namespace {
// Layout failures are logged and otherwise ignored, so building goes on with the remaining views.
void qv_logPhotoDrawerLayoutFailure(const pf::Status& status) {
    if (!status) MVLogError("Photo drawer layout: %s", status.error().description().c_str());
}

// Falls back to the key itself when the injector, the tables or the default table is missing, so
// "Albums" still reads as a title.
std::string qv_photoDrawerLocalized(const char* key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    auto table = tables ? tables->defaultTable() : nullptr;
    return table ? (*table)[key] : std::string(key);
}

const pf::Screen& qv_photoDrawerScreen() {
    return *pf::Screen::mainScreen();
}
}  // namespace

// Takes the active albums from the injector. Without an injector they are null, and the places
// that report albums check for that.
std::shared_ptr<QVPhotoDrawerViewController> QVPhotoDrawerViewController::initWithPhotosCategory(
    std::shared_ptr<QVFeaturePhotosCategory> photosCategory,
    std::shared_ptr<QVPhotoDrawerNavigationState> navigationState) {
    auto injector = pf::Injector::defaultInjector();
    return std::make_shared<QVPhotoDrawerViewController>(std::move(photosCategory), std::move(navigationState),
                                                         injector ? injector->get<QVActiveAlbums>() : nullptr);
}

// A null state is replaced by the camera-roll default. The state is just kept here, since the
// navigation controller it applies to does not exist before viewDidLoad.
QVPhotoDrawerViewController::QVPhotoDrawerViewController(std::shared_ptr<QVFeaturePhotosCategory> photosCategory,
                                                         std::shared_ptr<QVPhotoDrawerNavigationState> navigationState,
                                                         std::shared_ptr<QVActiveAlbums> activeAlbums)
    : photosCategory_(std::move(photosCategory)),
      activeAlbums_(std::move(activeAlbums)),
      navigationStateToSet_(navigationState ? std::move(navigationState)
                                            : QVPhotoDrawerNavigationState::defaultNavigationState()) {}

QVPhotoDrawerViewController::~QVPhotoDrawerViewController() {
    // The pans live on views of other owners (the screen's toolbars); they must not outlive us
    // there with a target that is gone.
    for (const auto& recognizer : drawerGestureRecognizers_)
        if (auto view = recognizer->view()) view->removeGestureRecognizer(recognizer.get());
}

// Needs a shared_ptr to own this object already, so it must not be called from the constructor or
// the destructor.
std::shared_ptr<QVPhotoDrawerViewController> QVPhotoDrawerViewController::self() {
    return std::static_pointer_cast<QVPhotoDrawerViewController>(shared_from_this());
}

// Falls back to the main category when the photos category, its feature or the feature's category
// is missing, so callers can use the result for colours unchecked.
QVCategory QVPhotoDrawerViewController::featureCategory() const {
    auto feature = photosCategory_ ? photosCategory_->feature() : nullptr;
    if (feature && feature->featureCategory()) return *feature->featureCategory();
    return QVCategory(QVCategoryMain);
}

std::shared_ptr<QVDrawerHandleView> QVPhotoDrawerViewController::handleView() const {
    return drawerView_ ? drawerView_->handleView() : nullptr;
}

// Building.

void QVPhotoDrawerViewController::loadView() {
    setView(QVTransparentView::make(pf::Rect::zero()));
}

void QVPhotoDrawerViewController::viewDidLoad() {
    // The order below matters: the pans need the drawer view as their target, and the waiting
    // album stack can be pushed only once the navigation controller exists.
    QVViewController::viewDidLoad();
    buildViews();
    drawerGestureRecognizers_.clear();
    addDrawerPanRecognizerToView(*topBarView_);
    addDrawerPanRecognizerToView(*photosNavigationController_->view());
    setNavigationState(navigationStateToSet_);
    setCurrentSection(QVPhotoDrawerSectionPhotos);
}

void QVPhotoDrawerViewController::buildViews() {
    // The drawer's constraints refer to the top bar, and the navigation controller takes the grid
    // as its root and goes into the drawer's content view, so these calls cannot be reordered.
    buildTopBarView();
    buildDrawerView();
    buildPhotosViewController();
    buildPhotosNavigationController();
}

void QVPhotoDrawerViewController::buildTopBarView() {
    auto root = view();
    topBarView_ = QVPhotoDrawerTopBarView::make(pf::Rect::zero(), featureCategory());
    root->addSubview(topBarView_);
    topBarView_->setBackgroundColor(qv_backgroundColor());
    topBarView_->setDelegate(std::static_pointer_cast<QVPhotoDrawerTopBarViewDelegate>(self()));
    qv_logPhotoDrawerLayoutFailure(topBarView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    pf::View& bar = *topBarView_;
    pf::View* rootView = root.get();
    // One number serves as the bar's height when it runs across the top and as its width when it
    // runs down the left edge, the two arrangements that go with the bottom and right drawer
    // layouts.
    const double height = qv_topBarHeight(qv_photoDrawerScreen());
    (void)qv_makeDefaultConstraints(
        bar,
        [&bar, rootView, height](QVConstraintMaker& make) {
            make.add(bar.leftAnchor().constraintEqualTo(rootView->leftAnchor()));
            make.add(bar.rightAnchor().constraintEqualTo(rootView->rightAnchor()));
            make.add(bar.topAnchor().constraintEqualTo(rootView->topAnchor()));
            make.add(bar.heightAnchor().constraintEqualToConstant(height));
        },
        [&bar, rootView, height](QVConstraintMaker& make) {
            make.add(bar.topAnchor().constraintEqualTo(rootView->topAnchor()));
            make.add(bar.bottomAnchor().constraintEqualTo(rootView->bottomAnchor()));
            make.add(bar.leftAnchor().constraintEqualTo(rootView->leftAnchor()));
            make.add(bar.widthAnchor().constraintEqualToConstant(height));
        });
}

void QVPhotoDrawerViewController::buildDrawerView() {
    auto root = view();
    drawerView_ = QVDrawerView::make(pf::Rect::zero());
    drawerView_->setDrawerColor(qv_backgroundColor());
    drawerView_->setDrawerBackgroundColor(qv_mvViewBackgroundColor());
    drawerView_->setHandleColor(qv_secondaryColorForCategory(featureCategory()));
    // Picks up a setPhotoDrawerEnabled call made before the view was loaded.
    drawerView_->setInternalRecognizersEnabled(photoDrawerEnabled_);
    // Index 0 puts the drawer beneath the top bar, which was added earlier.
    root->insertSubview(drawerView_, 0);
    drawerView_->setDelegate(std::static_pointer_cast<QVDrawerViewDelegate>(self()));
    qv_logPhotoDrawerLayoutFailure(drawerView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    // The constraints stop one item plus one point short of the far edge: with 72-point items, the
    // drawer view ends 73 points before the bottom (or right) edge. updateDrawerLayout uses the
    // same sum and must stay in step.
    const pf::Size item = qv_photoDrawerItemSize(qv_photoDrawerScreen());
    pf::View& drawer = *drawerView_;
    pf::View* rootView = root.get();
    pf::View* bar = topBarView_.get();
    (void)qv_makeDefaultConstraints(
        drawer,
        [&drawer, rootView, bar, item](QVConstraintMaker& make) {
            make.add(drawer.leftAnchor().constraintEqualTo(rootView->leftAnchor()));
            make.add(drawer.rightAnchor().constraintEqualTo(rootView->rightAnchor()));
            make.add(drawer.topAnchor().constraintEqualTo(bar->bottomAnchor()));
            make.add(drawer.bottomAnchor().constraintEqualTo(rootView->bottomAnchor(), -(item.height + 1)));
        },
        [&drawer, rootView, bar, item](QVConstraintMaker& make) {
            make.add(drawer.topAnchor().constraintEqualTo(rootView->topAnchor()));
            make.add(drawer.bottomAnchor().constraintEqualTo(rootView->bottomAnchor()));
            make.add(drawer.leftAnchor().constraintEqualTo(bar->rightAnchor()));
            make.add(drawer.rightAnchor().constraintEqualTo(rootView->rightAnchor(), -(item.width + 1)));
        });
}

void QVPhotoDrawerViewController::buildPhotosViewController() {
    // These two providers are the sections of the album list, the root of the navigation stack.
    // Opening an album pushes a further grid on top.
    std::vector<std::shared_ptr<pf::Object>> providers = {
        QVQuarvelAssetCollectionProvider::provider(),
        QVMyAlbumsAssetCollectionProvider::provider(),
    };
    photosViewController_ = QVPhotoDrawerPhotosViewController::make(featureCategory(), std::move(providers));
    photosViewController_->setTitle(qv_photoDrawerLocalized("Albums"));
    photosViewController_->setDelegate(std::static_pointer_cast<QVPhotosViewControllerDelegate>(self()));
    photosViewController_->setShouldDisplayHeaderForAssetCollectionSections(true);
}

void QVPhotoDrawerViewController::buildPhotosNavigationController() {
    photosNavigationController_ = QVNavigationController::make(photosViewController_, QVPhotoDrawerToolbar::make());
    photosNavigationController_->setDelegate(std::static_pointer_cast<pf::NavigationControllerDelegate>(self()));
    const auto& bar = photosNavigationController_->navigationBar();
    bar->setBarTintColor(qv_backgroundColor());
    // A single fully transparent pixel takes the place of the bar's shadow image; if it cannot be
    // made, the bar keeps the shadow it has.
    auto clear = pf::Image::withMat(cv::Mat(1, 1, CV_8UC4, cv::Scalar(0, 0, 0, 0)), 1);
    if (clear.ok()) bar->setShadowImage(*clear);
    // Without a key window the title font is chosen for a default-constructed mode.
    auto window = qv_keyWindow();
    bar->setTitleTextAttributes(
        qv_photoDrawerTopBarFontForSplitScreenMode(window ? qv_splitScreenMode(*window) : QVSplitScreenMode{}),
        qv_activeColor());

    const std::shared_ptr<QVView>& content = drawerView_->contentView();
    qv_addChildViewController(*this, photosNavigationController_, *content);
    pf::View& navigation = *photosNavigationController_->view();
    qv_logPhotoDrawerLayoutFailure(navigation.setTranslatesAutoresizingMaskIntoConstraints(false));
    // The navigation starts where the handle strip ends. The handle itself is lent out to the
    // screen's toolbars layer, so the edge is pinned to the content area (which reaches over the
    // handle strip by the handle's depth) rather than to the handle view.
    const double handle = qv_drawerHandleHeight(qv_photoDrawerScreen());
    pf::View* contentView = content.get();
    (void)qv_makeDefaultConstraints(
        navigation,
        [&navigation, contentView, handle](QVConstraintMaker& make) {
            make.add(navigation.topAnchor().constraintEqualTo(contentView->topAnchor(), handle));
            make.add(navigation.leftAnchor().constraintEqualTo(contentView->leftAnchor()));
            make.add(navigation.rightAnchor().constraintEqualTo(contentView->rightAnchor()));
            make.add(navigation.bottomAnchor().constraintEqualTo(contentView->bottomAnchor()));
        },
        [&navigation, contentView, handle](QVConstraintMaker& make) {
            make.add(navigation.leftAnchor().constraintEqualTo(contentView->leftAnchor(), handle));
            make.add(navigation.topAnchor().constraintEqualTo(contentView->topAnchor()));
            make.add(navigation.bottomAnchor().constraintEqualTo(contentView->bottomAnchor()));
            make.add(navigation.rightAnchor().constraintEqualTo(contentView->rightAnchor()));
        });
}

void QVPhotoDrawerViewController::buildCameraViewController() {
    // Both a section switch and openCamera come through here; a camera that is already there is
    // kept.
    if (cameraViewController_) return;
    cameraViewController_ = QVCameraViewController::make(featureCategory());
    cameraViewController_->setDelegate(std::static_pointer_cast<QVCameraViewControllerDelegate>(self()));
    const std::shared_ptr<QVView>& content = drawerView_->contentView();
    // Placed below the grids, so the camera shows through as the navigation view fades out.
    qv_insertChildViewControllerBelow(*this, cameraViewController_, *content, *photosNavigationController_->view());
    pf::View& camera = *cameraViewController_->view();
    qv_logPhotoDrawerLayoutFailure(camera.setTranslatesAutoresizingMaskIntoConstraints(false));
    qv_logPhotoDrawerLayoutFailure(pf::LayoutConstraint::activate({
        camera.topAnchor().constraintEqualTo(content->topAnchor()),
        camera.leftAnchor().constraintEqualTo(content->leftAnchor()),
        camera.bottomAnchor().constraintEqualTo(content->bottomAnchor()),
        camera.rightAnchor().constraintEqualTo(content->rightAnchor()),
    }));
}

// Can be called repeatedly: closing after a shot may reach it from the drawer's state change and
// again from the completion, and the later call finds nothing to do.
void QVPhotoDrawerViewController::removeCameraViewController() {
    if (!cameraViewController_) return;
    qv_removeChildViewController(cameraViewController_);
    // The camera may still be held elsewhere for a while, so it is cut off from this controller
    // before the reference is dropped.
    cameraViewController_->setDelegate(nullptr);
    cameraViewController_.reset();
}

// Layout.

void QVPhotoDrawerViewController::viewWillTransitionToSize(
    pf::Size size, const std::shared_ptr<pf::TransitionCoordinator>& coordinator) {
    std::weak_ptr<QVPhotoDrawerViewController> weak = self();
    // Run alongside the transition so that the insets and title font change together with the
    // rotation or resize. With no coordinator this step is skipped.
    if (coordinator)
        (void)coordinator->animateAlongsideTransition([weak](pf::TransitionContext&) {
            if (auto me = weak.lock()) {
                me->updateDrawerLayout();
                me->updateNavigationBarAttributes();
            }
        });
    QVViewController::viewWillTransitionToSize(size, coordinator);
}

void QVPhotoDrawerViewController::traitCollectionDidChange(const pf::TraitCollection& previous) {
    QVViewController::traitCollectionDidChange(previous);
    // Covers a change of size class, which may swap the bottom and right layouts. Before the view
    // is loaded the call returns at once.
    updateDrawerLayout();
}

double QVPhotoDrawerViewController::cameraCategoryBarOverlap() const {
    // The camera is a screen of its own and covers the main screen whole: its content reaches
    // over the category bar, which fades out under it, on every screen size. Left short of it on
    // the middle phone sizes, the camera showed a band of the main screen's toolbar (a sliver of
    // its photo strip, where a new shot's thumbnail appeared) under its own bottom bar.
    return qv_categoryBarHeight(qv_photoDrawerScreen());
}

// Chooses the edge the drawer sits on and how far its content reaches beyond its bounds. Called on
// section, trait and size changes, since all three feed into the result.
void QVPhotoDrawerViewController::updateDrawerLayout() {
    if (!drawerView_) return;
    const pf::Screen& screen = qv_photoDrawerScreen();
    const pf::Size item = qv_photoDrawerItemSize(screen);
    const double handle = qv_drawerHandleHeight(screen);
    const double overlap = currentSection_ == QVPhotoDrawerSectionCamera ? cameraCategoryBarOverlap() : 0;
    qv_verticalRegular(
        traitCollection(),
        [&] {
            drawerView_->setLayout(QVDrawerViewLayoutBottom);
            // Negative insets extend the content. With 72-point items the far inset is -73 in
            // Photos, which makes up for the 73 points the constraint leaves free; the camera goes
            // further by the category bar's height. The near inset reaches over the handle strip.
            drawerView_->setContentInsets({-handle, 0, -(item.height + overlap + 1), 0});
        },
        [&] {
            drawerView_->setLayout(QVDrawerViewLayoutRight);
            drawerView_->setContentInsets({0, -handle, 0, -(item.width + overlap + 1)});
        });
}

void QVPhotoDrawerViewController::updateNavigationBarAttributes() {
    if (!photosNavigationController_) return;
    const auto& bar = photosNavigationController_->navigationBar();
    auto window = qv_keyWindow();
    // The size change is meant to alter the font alone, so the title's present colour is read back
    // and passed in again; the active colour serves while there is no title label.
    const pf::Color color = bar->titleLabel() ? bar->titleLabel()->textColor() : qv_activeColor();
    bar->setTitleTextAttributes(
        qv_photoDrawerTopBarFontForSplitScreenMode(window ? qv_splitScreenMode(*window) : QVSplitScreenMode{}), color);
}

// Album stack.

std::shared_ptr<QVPhotoDrawerNavigationState> QVPhotoDrawerViewController::navigationState() const {
    // Reads the stack from the live controllers, bottom first. Index 0 is the album list, which
    // setNavigationState keeps as its base, so it is left out. Before the view is loaded the
    // result is an empty stack, not the waiting state.
    QVPhotoDrawerNavigationState::ProvidersStack stack;
    if (photosNavigationController_) {
        const auto& controllers = photosNavigationController_->viewControllers();
        for (std::size_t i = 1; i < controllers.size(); ++i)
            if (auto grid = std::dynamic_pointer_cast<QVPhotosViewController>(controllers[i]))
                stack.push_back(grid->assetCollectionProviders());
    }
    return QVPhotoDrawerNavigationState::navigationStateWithProvidersStack(std::move(stack));
}

void QVPhotoDrawerViewController::setNavigationState(const std::shared_ptr<QVPhotoDrawerNavigationState>& state) {
    if (!photosNavigationController_) {
        // Not loaded yet: the state waits for the view.
        navigationStateToSet_ = state;
        return;
    }
    (void)photosNavigationController_->popToRootViewController(false);
    // By now the stack is back at the album list, so a null state or one without levels leaves the
    // list showing.
    if (!state) return;
    for (const auto& level : state->providersStack()) pushPhotosViewControllerWithProviders(level, false);
}

// Used for restoring a stack as well as for opening an album; it needs the navigation controller
// to exist.
void QVPhotoDrawerViewController::pushPhotosViewControllerWithProviders(
    std::vector<std::shared_ptr<pf::Object>> providers, bool animated) {
    auto level = QVPhotoDrawerPhotosViewController::make(featureCategory(), std::move(providers));
    level->setDelegate(std::static_pointer_cast<QVPhotosViewControllerDelegate>(self()));
    photosNavigationController_->pushViewController(level, animated);
}

void QVPhotoDrawerViewController::photosViewControllerDidSelectAssetCollectionProvider(
    QVPhotosViewController& grid, const std::shared_ptr<pf::Object>& provider) {
    // The grid being left stays in the stack beneath the new one, so its selection is cleared
    // before moving on.
    grid.clearSelectedAssets();
    pushPhotosViewControllerWithProviders({provider}, true);
}

void QVPhotoDrawerViewController::willShowViewController(pf::NavigationController& navigationController,
                                                         pf::ViewController& controller, bool) {
    const auto& stack = navigationController.viewControllers();
    // The album list does not count as an open album: going back to it leaves the active albums as
    // the last grid set them.
    if (stack.size() <= 1 || &controller == stack.front().get()) return;
    auto* grid = dynamic_cast<QVPhotosViewController*>(&controller);
    if (!grid || !activeAlbums_) return;
    pf::Array providers;
    for (const auto& provider : grid->assetCollectionProviders()) providers.push_back(pf::Value(provider));
    activeAlbums_->setActiveAlbumProviders(providers);
}

// Sections and camera.

void QVPhotoDrawerViewController::setCurrentSection(QVPhotoDrawerSection section) {
    // Stops repeated layout and delegate calls when the section does not change, as when a drawer
    // closes while already in Photos.
    if (section == currentSection_) return;
    // Stored before anything else, because updateDrawerLayout reads it to decide whether to add
    // the camera overlap. This method does not fade or build views; its callers do that.
    currentSection_ = section;
    updateDrawerLayout();
    if (topBarView_) topBarView_->setSelectedSection(section);
    if (auto delegate = this->delegate()) delegate->photoDrawerDidChangeCurrentSection(*this, section);
}

void QVPhotoDrawerViewController::photoDrawerTopBarView(QVPhotoDrawerTopBarView&, QVPhotoDrawerSection section) {
    // Must come first: the event and the switch below both read the current section.
    setCurrentSection(section);
    postShownEvent();
    switchSectionToCurrentSection();
}

void QVPhotoDrawerViewController::switchSectionToCurrentSection() {
    std::weak_ptr<QVPhotoDrawerViewController> weak = self();
    if (currentSection_ == QVPhotoDrawerSectionPhotos) {
        // The camera stays in place during the fade and is taken down in the completion, so it can
        // fade out instead of vanishing.
        pf::View::animateWithDuration(
            SectionSwitchDuration,
            [weak] {
                if (auto me = weak.lock()) {
                    me->hideCamera();
                    me->showPhotos();
                }
            },
            [weak](bool) {
                auto me = weak.lock();
                // A switch back to the camera during the fade keeps the camera.
                if (me && me->currentSection_ == QVPhotoDrawerSectionPhotos) me->removeCameraViewController();
            });
    } else {
        // Built before the animation starts, so there is a view under the grids as they fade.
        buildCameraViewController();
        pf::View::animateWithDuration(SectionSwitchDuration, [weak] {
            if (auto me = weak.lock()) {
                me->showCamera();
                me->hidePhotos();
            }
        });
    }
}

void QVPhotoDrawerViewController::showPhotos() {
    photosNavigationController_->view()->setAlpha(1);
    // The handle view is shared by both sections: opaque over the grids, at CameraHandleAlpha over
    // the camera.
    drawerView_->handleView()->setAlpha(1);
}

void QVPhotoDrawerViewController::hidePhotos() {
    photosNavigationController_->view()->setAlpha(0);
}

void QVPhotoDrawerViewController::showCamera() {
    if (cameraViewController_) cameraViewController_->view()->setAlpha(1);
    drawerView_->handleView()->setAlpha(CameraHandleAlpha);
}

void QVPhotoDrawerViewController::hideCamera() {
    drawerView_->handleView()->setAlpha(1);
    // Callers may come here after the camera is gone, for instance once a closing drawer has
    // already removed it.
    if (cameraViewController_) cameraViewController_->view()->setAlpha(0);
}

void QVPhotoDrawerViewController::postShownEvent() {
    QVEventBus::post(QVVisibilityChangedEvent::itemShown(
        QVVisibilityChangedEvent::PhotoDrawer, currentSection_ == QVPhotoDrawerSectionCamera ? "Camera" : "Photos"));
}

// Opens the drawer directly in the camera section, without the cross-fade used when switching
// inside an open drawer. Does nothing before the view is loaded.
void QVPhotoDrawerViewController::openCamera() {
    if (!drawerView_) return;
    buildCameraViewController();
    // Settles the camera's first layout now; otherwise the animation below would pick it up and
    // the camera's own views would move into place on screen.
    cameraViewController_->view()->layoutIfNeeded();
    setCurrentSection(QVPhotoDrawerSectionCamera);
    // Done at once, outside the animation, so the grids are not seen while the drawer slides open.
    hidePhotos();
    std::weak_ptr<QVPhotoDrawerViewController> weak = self();
    pf::View::animateWithDuration(
        OpenCameraDuration,
        [weak] {
            auto me = weak.lock();
            if (!me) return;
            // The drawer's own animation is turned off so that its movement takes the duration of
            // the surrounding one; layoutIfNeeded then applies pending constraint changes inside
            // the block.
            me->drawerView_->openViewAnimated(false);
            me->drawerView_->layoutIfNeeded();
            me->drawerView_->handleView()->setAlpha(CameraHandleAlpha);
        },
        [weak](bool) {
            auto me = weak.lock();
            // The camera may have been removed while the drawer was opening, hence the second
            // check.
            if (me && me->cameraViewController_) me->cameraViewController_->view()->setAlpha(1);
        });
}

void QVPhotoDrawerViewController::cameraViewControllerDidSelectAsset(QVCameraViewController&,
                                                                     const std::shared_ptr<pf::Object>& asset) {
    std::weak_ptr<QVPhotoDrawerViewController> weak = self();
    // The rest waits for the drawer to close. The asset is captured by value and so stays alive
    // until then, while this controller is held weakly and may be gone.
    drawerView_->closeViewAnimated(true, [weak, asset](bool) {
        auto me = weak.lock();
        if (!me) return;
        me->hideCamera();
        me->removeCameraViewController();
        std::vector<std::shared_ptr<pf::Object>> providers = {
            QVPhotosAssetCollectionProvider::providerWithCameraRoll()};
        // Leaves the drawer with the camera roll as its single level, and the active albums name
        // the same provider, before the delegate learns of the asset.
        me->setNavigationState(QVPhotoDrawerNavigationState::navigationStateWithProvidersStack({providers}));
        if (me->activeAlbums_) me->activeAlbums_->setActiveAlbumProviders({pf::Value(providers.front())});
        if (auto delegate = me->delegate()) delegate->photoDrawerAssetSelected(*me, asset);
    });
}

void QVPhotoDrawerViewController::cameraViewControllerNeedsToClose(QVCameraViewController&) {
    // Just starts the closing; drawerViewStateChanged takes the camera down when the drawer
    // reports that it is closed.
    closePhotoDrawerAnimated(true);
}

// Showing, hiding and dragging.

void QVPhotoDrawerViewController::openPhotoDrawerAnimated(bool animated) {
    if (drawerView_) drawerView_->openViewAnimated(animated);
}

void QVPhotoDrawerViewController::closePhotoDrawerAnimated(bool animated) {
    if (drawerView_) drawerView_->closeViewAnimated(animated);
}

// Lets a drag that starts on another view move the drawer. The drawer view must exist already. The
// recognizer is also kept in a list, through which enabling, hiding and the destructor reach it.
void QVPhotoDrawerViewController::addDrawerPanRecognizerToView(pf::View& target) {
    auto recognizer = pf::PanGestureRecognizer::make();
    // The recognizer sits on a view that may outlive the drawer, so the handler checks that the
    // drawer is still there.
    std::weak_ptr<QVDrawerView> weakDrawer = drawerView_;
    recognizer->addTarget(drawerView_, [weakDrawer](pf::GestureRecognizer& pan) {
        if (auto drawer = weakDrawer.lock()) drawer->didPan(pan);
    });
    target.addGestureRecognizer(recognizer);
    recognizer->setDelegate(std::static_pointer_cast<pf::GestureRecognizerDelegate>(self()));
    recognizer->setEnabled(photoDrawerEnabled_);
    drawerGestureRecognizers_.push_back(std::move(recognizer));
}

bool QVPhotoDrawerViewController::gestureRecognizerShouldBegin(pf::GestureRecognizer& recognizer) {
    // Lets a pan move the drawer only when it runs mainly along the drawer's axis. In vertically
    // regular traits a velocity of (40, -300) begins, as 300 exceeds 40, while (300, 40) does not.
    // Equal speeds, including zero, do not begin. Recognizers other than pans are let through.
    auto* pan = dynamic_cast<pf::PanGestureRecognizer*>(&recognizer);
    if (!pan) return true;
    auto view = pan->view();
    const pf::Point velocity = pan->velocityInView(view.get());
    bool begin = false;
    qv_verticalRegular(
        traitCollection(), [&] { begin = std::fabs(velocity.y) > std::fabs(velocity.x); },
        [&] { begin = std::fabs(velocity.x) > std::fabs(velocity.y); });
    return begin;
}

void QVPhotoDrawerViewController::setPhotoDrawerEnabled(bool enabled) {
    // Remembered as well as applied, because the drawer view and later recognizers read it when
    // they are created.
    photoDrawerEnabled_ = enabled;
    if (drawerView_) drawerView_->setInternalRecognizersEnabled(enabled);
    for (const auto& recognizer : drawerGestureRecognizers_) recognizer->setEnabled(enabled);
}

void QVPhotoDrawerViewController::showPhotoDrawer() {
    view()->setHidden(false);
    // The handle is lent to another layer, so hiding or showing this controller's view does not
    // affect it and it has to be switched separately.
    if (auto handle = handleView()) handle->setHidden(false);
    for (const auto& recognizer : drawerGestureRecognizers_) recognizer->setEnabled(true);
}

void QVPhotoDrawerViewController::hidePhotoDrawer() {
    view()->setHidden(true);
    // Closed without animation, since the view is already hidden.
    closePhotoDrawerAnimated(false);
    if (auto handle = handleView()) handle->setHidden(true);
    for (const auto& recognizer : drawerGestureRecognizers_) recognizer->setEnabled(false);
}

bool QVPhotoDrawerViewController::shouldAutorotate() const {
    // The camera decides about rotation while its section is current and its controller exists.
    if (currentSection_ == QVPhotoDrawerSectionCamera && cameraViewController_)
        return cameraViewController_->shouldAutorotate();
    // The grids allow every orientation.
    return true;
}

// Drawer view callbacks.

bool QVPhotoDrawerViewController::shouldFadeCameraButton() const {
    // Outside the main category the Camera button fades along with the Photos button. In the main
    // category it depends on screen height: 667 is nearest to 736 and keeps the button visible,
    // 1366 is nearest to 1024 and fades it.
    if (featureCategory() != QVCategory(QVCategoryMain)) return true;
    return qv_boolForHeight(qv_photoDrawerScreen(), qv_heightTable({{736, pf::Value(false)}, {1024, pf::Value(true)}}));
}

void QVPhotoDrawerViewController::drawerViewOpenPercentageChanged(QVDrawerView&, double percentage) {
    // The buttons stay invisible through the first half of the opening and fade in over the
    // second: 0.5 gives 0, 0.75 gives 0.5 and 1 gives 1.
    const double alpha = percentage <= 0.5 ? 0 : 2 * (percentage - 0.5);
    topBarView_->setPhotosButtonAlpha(alpha);
    if (shouldFadeCameraButton()) topBarView_->setCameraButtonAlpha(alpha);
    // In the camera section the handle's alpha goes in a straight line from 1 when closed to
    // CameraHandleAlpha when fully open, so it ends at the value showCamera sets.
    if (currentSection_ == QVPhotoDrawerSectionCamera)
        drawerView_->handleView()->setAlpha(CameraHandleAlpha * percentage + (1 - percentage));
    if (auto delegate = this->delegate()) delegate->photoDrawerOpenPercentageChanged(*this, percentage);
}

void QVPhotoDrawerViewController::drawerViewStateChanged(QVDrawerView& drawer) {
    if (drawer.state() == QVDrawerViewStateClosed) {
        // The section is reset first, so the layout loses the camera overlap and the delegate
        // hears of the section change before it hears of the closing. The next opening then starts
        // in Photos unless openCamera asks otherwise.
        setCurrentSection(QVPhotoDrawerSectionPhotos);
        hideCamera();
        showPhotos();
        removeCameraViewController();
        if (auto delegate = this->delegate()) delegate->photoDrawerDidClose(*this);
        QVEventBus::post(QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::PhotoDrawer));
    } else {
        // A state other than closed counts as shown, and the event names the section current at
        // that moment, so openCamera sets the section before it opens the drawer.
        postShownEvent();
        if (auto delegate = this->delegate()) delegate->photoDrawerDidOpen(*this);
    }
}

void QVPhotoDrawerViewController::drawerViewHandleTapped(QVDrawerView& drawer) {
    // A tap on the handle scrolls the visible grid to its top, which makes sense just while the
    // drawer is open on Photos. setCurrentSection keeps the top bar's selection in step with the
    // section.
    if (!drawer.isOpen() || topBarView_->selectedSection() != QVPhotoDrawerSectionPhotos) return;
    scrollToTop(photosNavigationController_->topViewController());
}

void QVPhotoDrawerViewController::scrollToTop(const std::shared_ptr<pf::ViewController>& controller) {
    // A controller that is not a photo grid, or a null one, fails the cast and is ignored.
    if (auto grid = std::dynamic_pointer_cast<QVPhotosViewController>(controller)) grid->scrollToTop();
}

// Picking in a grid.

void QVPhotoDrawerViewController::photosViewControllerDidSelectAsset(QVPhotosViewController& grid,
                                                                     const std::shared_ptr<pf::Object>& asset) {
    // With multiple selection a tap only adds to or changes the selection, so the drawer stays
    // open and the delegate is not called from here.
    if (grid.allowsMultipleSelection()) return;
    std::weak_ptr<QVPhotoDrawerViewController> weak = self();
    // Held separately from the controller: the grid may have been popped by the time the drawer
    // has closed, and its selection is cleared even if this controller is gone.
    std::weak_ptr<QVPhotosViewController> weakGrid =
        std::static_pointer_cast<QVPhotosViewController>(grid.shared_from_this());
    drawerView_->closeViewAnimated(true, [weak, weakGrid, asset](bool) {
        if (auto picked = weakGrid.lock()) picked->clearSelectedAssets();
        auto me = weak.lock();
        if (!me) return;
        // Told after the closing ends, so the delegate's work on the picked asset does not start
        // during the animation.
        if (auto delegate = me->delegate()) delegate->photoDrawerAssetSelected(*me, asset);
    });
}
