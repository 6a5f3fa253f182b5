/*
 * Builds the photo drawer and the mutex over the screen's drawers. The mutex is given the drawers
 * that exist at the moment it is made, so the help drawer, the photo drawer and the colour picker
 * have to be created before createMutexBehavior runs. Without a photo drawer, showing and hiding
 * do nothing and the navigation state is null.
 */
#include "app/feature/screen/QVFeatureDrawers.h"

#include <algorithm>

#include "app/feature/behaviors/QVDrawerMutexBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/library/drawer/QVPhotoDrawerBehavior.h"
#include "app/library/items/QVFeaturePhotosCategory.h"

void QVFeatureDrawers::createPhotoDrawerBehaviorIfNeeded() {
    const auto& model = screen_.model();
    const auto& categories = model->categories();
    // Comparing the class objects by address is what makes the match exact; a dynamic cast would
    // accept derived categories too. Null entries are skipped.
    const bool hasPhotos = std::any_of(categories.begin(), categories.end(), [](const QVFeatureItemCollectionPtr& c) {
        return c && &c->objectClass() == &QVFeaturePhotosCategory::staticClass();
    });
    if (!hasPhotos) return;
    const auto& navigation = screen_.initialNavigationState();
    photoDrawerBehavior_ =
        QVPhotoDrawerBehavior::initWithModel(model, navigation ? navigation->photoDrawerState() : nullptr,
                                             std::static_pointer_cast<pf::ViewController>(screen_.shared_from_this()),
                                             screen_.toolbarsViewController(), screen_.topBar());
    // The drawer starts hidden, whatever state it was built with, until showPhotoDrawer is called.
    photoDrawerBehavior_->hidePhotoDrawer();
}

void QVFeatureDrawers::showPhotoDrawer() {
    if (photoDrawerBehavior_) photoDrawerBehavior_->showPhotoDrawer();
}

void QVFeatureDrawers::hidePhotoDrawer() {
    if (photoDrawerBehavior_) photoDrawerBehavior_->hidePhotoDrawer();
}

std::shared_ptr<QVPhotoDrawerNavigationState> QVFeatureDrawers::photoDrawerNavigationState() const {
    return photoDrawerBehavior_ ? photoDrawerBehavior_->navigationState() : nullptr;
}

void QVFeatureDrawers::createMutexBehavior() {
    // The order decides which drawer wins when two are dragged at once: the earlier.
    std::vector<std::shared_ptr<QVDrawerBehavior>> drawers;
    // Absent drawers are left out, so the rest move up: with neither help nor photo drawer, the
    // colour picker comes first.
    if (const auto& help = screen_.helpDrawerBehavior()) drawers.push_back(help);
    if (photoDrawerBehavior_) drawers.push_back(photoDrawerBehavior_);
    if (const auto& picker = screen_.colorPicker()) drawers.push_back(picker);
    for (auto& drawer : screen_.mutuallyExclusiveDrawerBehaviors()) drawers.push_back(std::move(drawer));
    mutexBehavior_ = QVDrawerMutexBehavior::make(std::move(drawers));
}
