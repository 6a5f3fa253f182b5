#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/camera/QVCameraViewController.h"
#include "app/feature/collections/QVCategory.h"
#include "app/foundation/views/QVViewController.h"
#include "app/library/drawer/QVDrawerView.h"
#include "app/library/drawer/QVPhotoDrawerTopBarView.h"
#include "app/library/grid/QVPhotosViewController.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/input/GestureRecognizer.h"

class QVActiveAlbums;
class QVFeaturePhotosCategory;
class QVNavigationController;
class QVPhotoDrawerNavigationState;
class QVPhotoDrawerPhotosViewController;
class QVPhotoDrawerViewController;
namespace pf {
class PanGestureRecognizer;
}

class QVPhotoDrawerViewControllerDelegate {
public:
    virtual ~QVPhotoDrawerViewControllerDelegate() = default;
    virtual void photoDrawerDidOpen(QVPhotoDrawerViewController& drawer) = 0;
    virtual void photoDrawerDidClose(QVPhotoDrawerViewController& drawer) = 0;
    // The asset adopts QVAsset (a grid's own asset object, or the camera's).
    virtual void photoDrawerAssetSelected(QVPhotoDrawerViewController& drawer,
                                          const std::shared_ptr<pf::Object>& asset) = 0;
    // From 0 (closed) to 1 (open), after every move of the drawer.
    virtual void photoDrawerOpenPercentageChanged(QVPhotoDrawerViewController& /*drawer*/, double /*percentage*/) {}
    virtual void photoDrawerDidChangeCurrentSection(QVPhotoDrawerViewController& /*drawer*/,
                                                    QVPhotoDrawerSection /*section*/) {}
};

// The pull-up photo drawer: a drawer docked at the bottom (the right edge in a vertically compact
// layout) under a Camera/Photos bar, holding a navigation stack of photo grids whose root lists
// the albums, and the camera while the Camera section is up. A photo picked in a grid or in the
// camera closes the drawer and goes to the delegate. The grid level the user looks at becomes the
// active albums, and the stack above the root can be read and applied as a navigation state so
// that another screen's drawer opens where this one was left. Every close ends in the Photos
// section with no camera. The root view lets touches through wherever none of its views is.
// Main thread only.
class QVPhotoDrawerViewController : public QVViewController,
                                    public QVDrawerViewDelegate,
                                    public QVCameraViewControllerDelegate,
                                    public QVPhotosViewControllerDelegate,
                                    public QVPhotoDrawerTopBarViewDelegate,
                                    public pf::GestureRecognizerDelegate,
                                    public pf::NavigationControllerDelegate {
public:
    static constexpr double SectionSwitchDuration = 0.15;
    static constexpr double OpenCameraDuration = 0.3;
    static constexpr double CameraHandleAlpha = 0.6;

    // A null state opens on the default state (the camera roll above the album list). The active
    // albums come from the default injector.
    static std::shared_ptr<QVPhotoDrawerViewController> initWithPhotosCategory(
        std::shared_ptr<QVFeaturePhotosCategory> photosCategory,
        std::shared_ptr<QVPhotoDrawerNavigationState> navigationState);
    QVPhotoDrawerViewController(std::shared_ptr<QVFeaturePhotosCategory> photosCategory,
                                std::shared_ptr<QVPhotoDrawerNavigationState> navigationState,
                                std::shared_ptr<QVActiveAlbums> activeAlbums);
    ~QVPhotoDrawerViewController() override;

    std::shared_ptr<QVPhotoDrawerViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVPhotoDrawerViewControllerDelegate>& delegate) { delegate_ = delegate; }

    QVPhotoDrawerSection currentSection() const { return currentSection_; }
    void setCurrentSection(QVPhotoDrawerSection section);
    const std::shared_ptr<QVFeaturePhotosCategory>& photosCategory() const { return photosCategory_; }
    // The feature category of the photos category's model (Main when it has none).
    QVCategory featureCategory() const;
    const std::shared_ptr<QVActiveAlbums>& activeAlbums() const { return activeAlbums_; }
    const std::shared_ptr<QVPhotoDrawerNavigationState>& navigationStateToSet() const { return navigationStateToSet_; }

    const std::shared_ptr<QVPhotoDrawerTopBarView>& topBarView() const { return topBarView_; }
    const std::shared_ptr<QVDrawerView>& drawerView() const { return drawerView_; }
    const std::shared_ptr<QVPhotoDrawerPhotosViewController>& photosViewController() const {
        return photosViewController_;
    }
    const std::shared_ptr<QVNavigationController>& photosNavigationController() const {
        return photosNavigationController_;
    }
    const std::shared_ptr<QVCameraViewController>& cameraViewController() const { return cameraViewController_; }
    const std::vector<std::shared_ptr<pf::PanGestureRecognizer>>& drawerGestureRecognizers() const {
        return drawerGestureRecognizers_;
    }
    std::shared_ptr<QVDrawerHandleView> handleView() const;

    bool photoDrawerEnabled() const { return photoDrawerEnabled_; }
    void setPhotoDrawerEnabled(bool enabled);

    // The grid levels above the root, bottom first; applying pops to the root and pushes each
    // level without animation (null pushes nothing).
    std::shared_ptr<QVPhotoDrawerNavigationState> navigationState() const;
    void setNavigationState(const std::shared_ptr<QVPhotoDrawerNavigationState>& state);
    void pushPhotosViewControllerWithProviders(std::vector<std::shared_ptr<pf::Object>> providers, bool animated);

    void openCamera();
    void openPhotoDrawerAnimated(bool animated);
    void closePhotoDrawerAnimated(bool animated);
    // Visibility is independent of open and closed: hiding also closes at once and stops the pans
    // added on other views.
    void showPhotoDrawer();
    void hidePhotoDrawer();
    // A pan on the view drags the drawer (along the drawer's axis only).
    void addDrawerPanRecognizerToView(pf::View& view);

    bool shouldAutorotate() const;
    bool shouldFadeCameraButton() const;
    double cameraCategoryBarOverlap() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillTransitionToSize(pf::Size size,
                                  const std::shared_ptr<pf::TransitionCoordinator>& coordinator) override;
    void traitCollectionDidChange(const pf::TraitCollection& previous) override;

    // QVDrawerViewDelegate
    void drawerViewOpenPercentageChanged(QVDrawerView& drawer, double percentage) override;
    void drawerViewStateChanged(QVDrawerView& drawer) override;
    void drawerViewHandleTapped(QVDrawerView& drawer) override;
    // QVCameraViewControllerDelegate
    void cameraViewControllerDidSelectAsset(QVCameraViewController& camera,
                                            const std::shared_ptr<pf::Object>& asset) override;
    void cameraViewControllerNeedsToClose(QVCameraViewController& camera) override;
    // QVPhotosViewControllerDelegate
    void photosViewControllerDidSelectAsset(QVPhotosViewController& grid,
                                            const std::shared_ptr<pf::Object>& asset) override;
    void photosViewControllerDidSelectAssetCollectionProvider(QVPhotosViewController& grid,
                                                              const std::shared_ptr<pf::Object>& provider) override;
    // QVPhotoDrawerTopBarViewDelegate
    void photoDrawerTopBarView(QVPhotoDrawerTopBarView& view, QVPhotoDrawerSection sectionButtonPressed) override;
    // pf::GestureRecognizerDelegate
    bool gestureRecognizerShouldBegin(pf::GestureRecognizer& recognizer) override;
    // pf::NavigationControllerDelegate
    void willShowViewController(pf::NavigationController& navigationController, pf::ViewController& controller,
                                bool animated) override;

private:
    std::shared_ptr<QVPhotoDrawerViewController> self();
    void buildViews();
    void buildTopBarView();
    void buildDrawerView();
    void buildPhotosViewController();
    void buildPhotosNavigationController();
    void buildCameraViewController();
    void removeCameraViewController();
    void updateDrawerLayout();
    void updateNavigationBarAttributes();
    void switchSectionToCurrentSection();
    void showPhotos();
    void hidePhotos();
    void showCamera();
    void hideCamera();
    void postShownEvent();
    void scrollToTop(const std::shared_ptr<pf::ViewController>& controller);

    std::weak_ptr<QVPhotoDrawerViewControllerDelegate> delegate_;
    QVPhotoDrawerSection currentSection_ = QVPhotoDrawerSectionCamera;
    std::shared_ptr<QVFeaturePhotosCategory> photosCategory_;
    std::shared_ptr<QVActiveAlbums> activeAlbums_;
    std::shared_ptr<QVPhotoDrawerNavigationState> navigationStateToSet_;
    std::shared_ptr<QVPhotoDrawerTopBarView> topBarView_;
    std::shared_ptr<QVDrawerView> drawerView_;
    std::shared_ptr<QVPhotoDrawerPhotosViewController> photosViewController_;
    std::shared_ptr<QVNavigationController> photosNavigationController_;
    std::shared_ptr<QVCameraViewController> cameraViewController_;
    std::vector<std::shared_ptr<pf::PanGestureRecognizer>> drawerGestureRecognizers_;
    bool photoDrawerEnabled_ = true;
};
