/*
 * Builds a screen's photo drawer once, then passes messages both ways between the screen and the
 * drawer's view controller. Calls from the screen are forwarded to the controller if one was
 * built; reports from the drawer arrive through the photoDrawer... methods and change the bars
 * around it. The open percentage and the current section are stored as they arrive, and the camera
 * updaters work out the toolbars' look from both, so each must be stored before an updater runs.
 */
#include "app/library/drawer/QVPhotoDrawerBehavior.h"

#include <typeinfo>

#include "MVKit/MVAssert.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/views/QVContainerViewController.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/toolbars/bars/QVCategoryBarView.h"
#include "app/library/drawer/QVPhotoDrawerNavigationState.h"
#include "app/library/items/QVFeaturePhotoItem.h"
#include "app/library/items/QVFeaturePhotosCategory.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace {
// The screens keep their drawers below their toolbars, and the toolbars below their top bar.
constexpr std::size_t kPhotoDrawerContainer = 5;
constexpr std::size_t kPhotoDrawerHandleContainer = 6;
}  // namespace

void QVPhotoDrawerBehavior::describe(pf::ClassDescription<QVPhotoDrawerBehavior>& d) {
    // The same key string is passed to changeValue in setDrawerInteractionInProgress; the two must
    // stay equal for observers of the property to hear its changes.
    d.property("drawerInteractionInProgress", &QVPhotoDrawerBehavior::isDrawerInteractionInProgress);
}

std::shared_ptr<QVPhotoDrawerBehavior> QVPhotoDrawerBehavior::initWithModel(
    std::shared_ptr<QVFeature> model, std::shared_ptr<QVPhotoDrawerNavigationState> navigationState,
    const std::shared_ptr<pf::ViewController>& containerViewController,
    std::shared_ptr<QVToolbarsViewController> toolbarsViewController, std::shared_ptr<pf::View> topBar) {
    // The object must already be owned by a shared_ptr when the drawer is built, because building
    // calls shared_from_this(). The model and toolbars are stored first because building reads
    // them from the fields.
    auto behavior = std::make_shared<QVPhotoDrawerBehavior>();
    behavior->model_ = std::move(model);
    behavior->toolbarsViewController_ = std::move(toolbarsViewController);
    behavior->topBar_ = std::move(topBar);
    behavior->buildPhotoDrawerInViewController(containerViewController, navigationState);
    // The field starts as false, so this returns without notifying anyone unless a report during
    // building had already set it to true.
    behavior->setDrawerInteractionInProgress(false);
    return behavior;
}

void QVPhotoDrawerBehavior::buildPhotoDrawerInViewController(
    const std::shared_ptr<pf::ViewController>& container,
    const std::shared_ptr<QVPhotoDrawerNavigationState>& navigationState) {
    std::shared_ptr<QVFeaturePhotosCategory> photosCategory;
    if (model_)
        for (const auto& category : model_->categories()) {
            // Null entries are skipped, and the first match ends the search, so a second photos
            // category would be ignored.
            if (!category) continue;
            // A subclass of the photos category is some other kind of section: exact class only.
            const auto& section = *category;
            if (typeid(section) == typeid(QVFeaturePhotosCategory)) {
                // The static cast needs no check of its own: the typeid comparison has just proved
                // the exact class.
                photosCategory = std::static_pointer_cast<QVFeaturePhotosCategory>(category);
                break;
            }
        }
    // Leaves photoDrawerViewController_ null, which the other methods test for. It comes before
    // the assertions, so a screen whose model has no photos category needs neither view containers
    // nor toolbars.
    if (!photosCategory) return;

    auto* containers = dynamic_cast<QVContainerViewController*>(container.get());
    MVParameterAssert(containers, "The photo drawer needs a screen with view containers");
    MVParameterAssert(toolbarsViewController_, "The photo drawer needs the screen's toolbars");

    photoDrawerViewController_ = QVPhotoDrawerViewController::initWithPhotosCategory(photosCategory, navigationState);
    // Set before the drawer joins the screen, so that a report made while it is being added
    // already reaches this object.
    photoDrawerViewController_->setDelegate(std::static_pointer_cast<QVPhotoDrawerBehavior>(shared_from_this()));
    containers->qv_addChildViewController(photoDrawerViewController_, kPhotoDrawerContainer);

    pf::View& drawer = *photoDrawerViewController_->view();
    pf::View* root = container->view().get();
    QVToolbarsViewController* toolbars = toolbarsViewController_.get();
    (void)drawer.setTranslatesAutoresizingMaskIntoConstraints(false);
    (void)qv_makeDefaultConstraints(
        drawer,
        [&drawer, root, toolbars](QVConstraintMaker& make) {
            // In this set the drawer spans the root's width and ends at the top of the category
            // bar, which therefore stays uncovered.
            make.add(drawer.topAnchor().constraintEqualTo(root->topAnchor()));
            make.add(drawer.leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(drawer.rightAnchor().constraintEqualTo(root->rightAnchor()));
            make.add(drawer.bottomAnchor().constraintEqualTo(toolbars->categoryBarTopConstraint()));
        },
        [&drawer, root, toolbars](QVConstraintMaker& make) {
            // In this set the drawer spans the root's height and ends at the left edge of the
            // category bar instead. Both closures capture only a reference and raw pointers, so
            // they keep none of these views or controllers alive.
            make.add(drawer.leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(drawer.topAnchor().constraintEqualTo(root->topAnchor()));
            make.add(drawer.bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            make.add(drawer.rightAnchor().constraintEqualTo(toolbars->categoryBarLeftConstraint()));
        });

    containers->qv_addSubview(photoDrawerViewController_->handleView(), kPhotoDrawerHandleContainer);
    photoDrawerViewController_->addDrawerPanRecognizerToView(*toolbarsViewController_->view());
}

std::shared_ptr<QVPhotoDrawerNavigationState> QVPhotoDrawerBehavior::navigationState() const {
    return photoDrawerViewController_ ? photoDrawerViewController_->navigationState() : nullptr;
}

void QVPhotoDrawerBehavior::setNavigationState(const std::shared_ptr<QVPhotoDrawerNavigationState>& state) {
    if (photoDrawerViewController_) photoDrawerViewController_->setNavigationState(state);
}

void QVPhotoDrawerBehavior::openCamera() {
    if (photoDrawerViewController_) photoDrawerViewController_->openCamera();
}

void QVPhotoDrawerBehavior::hidePhotoDrawer() {
    // The drawer is told to hide while it may still be enabled, and is disabled afterwards.
    // showPhotoDrawer mirrors the order: it enables first, then shows.
    if (photoDrawerViewController_) photoDrawerViewController_->hidePhotoDrawer();
    setIsHidden(true);
}

void QVPhotoDrawerBehavior::showPhotoDrawer() {
    setIsHidden(false);
    if (photoDrawerViewController_) photoDrawerViewController_->showPhotoDrawer();
}

// Moves nothing on screen: it records the flag, even without a drawer, and recomputes whether the
// drawer may be dragged. hidePhotoDrawer and showPhotoDrawer do the visible part.
void QVPhotoDrawerBehavior::setIsHidden(bool hidden) {
    isHidden_ = hidden;
    updatePhotoDrawerEnabled();
}

void QVPhotoDrawerBehavior::setDrawerInteractionEnabled(bool enabled) {
    drawerInteractionEnabled_ = enabled;
    updatePhotoDrawerEnabled();
}

// The two flags are kept apart so that neither overwrites the other. With interaction disabled,
// hiding and then showing the drawer gives false && true, so it stays disabled.
void QVPhotoDrawerBehavior::updatePhotoDrawerEnabled() {
    if (photoDrawerViewController_)
        photoDrawerViewController_->setPhotoDrawerEnabled(drawerInteractionEnabled_ && !isHidden_);
}

void QVPhotoDrawerBehavior::setDrawerInteractionInProgress(bool inProgress) {
    // The drawer reports every frame of a drag; observers (the screen's drawer mutex) hear only
    // the changes.
    if (inProgress == drawerInteractionInProgress_) return;
    changeValue("drawerInteractionInProgress", [&] { drawerInteractionInProgress_ = inProgress; });
}

// A drawer that is not open does not restrict rotation. isOpen_ changes only with the did-open and
// did-close reports, so during a first drag the answer is still true.
bool QVPhotoDrawerBehavior::shouldAutorotate() const {
    if (!isOpen_ || !photoDrawerViewController_) return true;
    return photoDrawerViewController_->shouldAutorotate();
}

void QVPhotoDrawerBehavior::setCurrentSection(QVPhotoDrawerSection section) {
    // Stored before the early return and before the updaters, which read the field and not the
    // argument.
    currentSection_ = section;
    if (!toolbarsViewController_) return;
    const pf::Screen& screen = *pf::Screen::mainScreen();
    const bool camera = section == QVPhotoDrawerSectionCamera;
    // This also switches translucency off when the camera is left, since the percentage report
    // touches that mode only while the camera is the current section.
    if (qv_cameraTranslucentToolbar(screen)) toolbarsViewController_->setTranslucentMode(camera);
    updateToolbarsForCamera(qv_cameraHiddenCategoryBar(screen));
    updateCategoryBarForCamera();
}

void QVPhotoDrawerBehavior::updateToolbarsForCamera(bool hideWhileOpening) {
    // The camera open all the way is a screen of its own over the whole main screen: the
    // screen's toolbars, above the drawer, go while it is up (on a tablet from the moment the
    // camera is chosen), so that nothing of their strip shows under the camera's bottom bar.
    if (!toolbarsViewController_) return;
    const bool camera = currentSection_ == QVPhotoDrawerSectionCamera;
    // Computed afresh on each call, so changing from the camera to another section brings the
    // toolbars back. With the camera at 0.6 they stay visible unless hideWhileOpening is true; at
    // 1 they are hidden either way.
    toolbarsViewController_->view()->setHidden(camera && (hideWhileOpening || openPercentage_ >= 1));
}

void QVPhotoDrawerBehavior::updateCategoryBarForCamera() {
    // The camera is a screen of its own: the screen's category names under it fade out as it
    // opens and come back as it closes.
    if (!toolbarsViewController_ || !toolbarsViewController_->categoryBar()) return;
    const bool camera = currentSection_ == QVPhotoDrawerSectionCamera;
    // With the camera a quarter open (0.25) the bar has alpha 0.75. Another section resets it to
    // 1, whatever the percentage.
    toolbarsViewController_->categoryBar()->setAlpha(camera ? 1 - openPercentage_ : 1);
}

// The drawer's reports.

void QVPhotoDrawerBehavior::photoDrawerDidOpen(QVPhotoDrawerViewController&) {
    // Updated before the delegate is called, so a delegate that asks isOpen() or
    // shouldAutorotate() gets the new state. The delegate is held weakly; the local shared_ptr
    // keeps it alive during the call.
    isOpen_ = true;
    if (auto delegate = this->delegate()) delegate->photoDrawerBehaviorDrawerDidOpen(*this);
}

void QVPhotoDrawerBehavior::photoDrawerDidClose(QVPhotoDrawerViewController&) {
    isOpen_ = false;
    if (auto delegate = this->delegate()) delegate->photoDrawerBehaviorDrawerDidClose(*this);
}

// Compares by value, not by pointer: the picked asset is wrapped in a front, and that is tested
// with isEqual against the front of each photo item. If nothing matches, the selection stays as it
// is.
void QVPhotoDrawerBehavior::photoDrawerAssetSelected(QVPhotoDrawerViewController&,
                                                     const std::shared_ptr<pf::Object>& asset) {
    if (!model_ || !asset || !toolbarsViewController_) return;
    auto front = QVAssetFront::frontWithSourceAsset(asset);
    QVFeatureItemPtr match;
    model_->enumerateItemsWithBlock([&](const QVFeatureItemPtr& item, bool& stop) {
        auto photo = std::dynamic_pointer_cast<QVFeaturePhotoItem>(item);
        if (photo && photo->assetFront() && photo->assetFront()->isEqual(*front)) {
            // Setting stop asks the enumeration to end here; otherwise a later equal item would
            // replace the match.
            match = item;
            stop = true;
        }
    });
    if (match) toolbarsViewController_->selectItem(match, true, true);
}

void QVPhotoDrawerBehavior::photoDrawerOpenPercentageChanged(QVPhotoDrawerViewController&, double percentage) {
    // Must come first: both camera updaters below read this field.
    openPercentage_ = percentage;
    updateCategoryBarForCamera();
    if (topBar_) {
        // The top bar fades twice as fast as the drawer opens: 0.2 gives alpha 0.6, and from 0.5
        // on it is 0. A negative percentage matches no branch and leaves the alpha unchanged.
        if (percentage == 0)
            topBar_->setAlpha(1);
        else if (percentage > 0 && percentage < 0.5)
            topBar_->setAlpha(1 - 2 * percentage);
        else if (percentage >= 0.5)
            topBar_->setAlpha(0);
    }
    if (toolbarsViewController_) {
        toolbarsViewController_->setToolbarVisibilityPercentage(1 - percentage);
        if (currentSection_ == QVPhotoDrawerSectionCamera) {
            const pf::Screen& screen = *pf::Screen::mainScreen();
            if (qv_cameraTranslucentToolbar(screen)) toolbarsViewController_->setTranslucentMode(percentage == 1);
        }
        updateToolbarsForCamera(false);
    }
    // Runs last, so observers are told after the bars have been updated, and also when there is no
    // top bar or toolbars. Reports of 0.2, 0.6 and 0 make two changes: to true at 0.2 and to false
    // at 0.
    setDrawerInteractionInProgress(percentage > 0);
}

void QVPhotoDrawerBehavior::photoDrawerDidChangeCurrentSection(QVPhotoDrawerViewController&,
                                                               QVPhotoDrawerSection section) {
    setCurrentSection(section);
}
