#pragma once

#include <memory>

class QVDrawerMutexBehavior;
class QVFeatureViewController;
class QVPhotoDrawerBehavior;
class QVPhotoDrawerNavigationState;

// The drawers of a feature screen: the photo drawer of a model with a photos category, shown
// and hidden with its category, and the mutex that lets one drawer at a time be dragged (the help
// drawer, the photo drawer, the colour picker and the feature's own, in that order).
//
// The screen owns it; the feature's own drawers come from the screen's
// mutuallyExclusiveDrawerBehaviors hook. Main thread only.
class QVFeatureDrawers {
public:
    explicit QVFeatureDrawers(QVFeatureViewController& screen) : screen_(screen) {}
    QVFeatureDrawers(const QVFeatureDrawers&) = delete;
    QVFeatureDrawers& operator=(const QVFeatureDrawers&) = delete;

    // Only for a photos category of exactly that class: a derived class brings its own drawer.
    void createPhotoDrawerBehaviorIfNeeded();
    const std::shared_ptr<QVPhotoDrawerBehavior>& photoDrawerBehavior() const { return photoDrawerBehavior_; }
    void showPhotoDrawer();
    void hidePhotoDrawer();
    // The photo drawer's state for the next screen; empty without a photo drawer.
    std::shared_ptr<QVPhotoDrawerNavigationState> photoDrawerNavigationState() const;

    void createMutexBehavior();
    const std::shared_ptr<QVDrawerMutexBehavior>& mutexBehavior() const { return mutexBehavior_; }

private:
    QVFeatureViewController& screen_;
    std::shared_ptr<QVPhotoDrawerBehavior> photoDrawerBehavior_;
    std::shared_ptr<QVDrawerMutexBehavior> mutexBehavior_;
};
