#pragma once

#include <memory>

#include "app/feature/behaviors/QVDrawerBehavior.h"
#include "app/library/drawer/QVPhotoDrawerViewController.h"
#include "platform/runtime/ClassDescription.h"

class QVFeature;
class QVPhotoDrawerBehavior;
class QVPhotoDrawerNavigationState;
class QVToolbarsViewController;
namespace pf {
class View;
class ViewController;
}  // namespace pf

// Told when the drawer of a screen opens and closes. Both methods are optional.
class QVPhotoDrawerBehaviorDelegate {
public:
    virtual ~QVPhotoDrawerBehaviorDelegate() = default;
    virtual void photoDrawerBehaviorDrawerDidOpen(QVPhotoDrawerBehavior& /*behavior*/) {}
    virtual void photoDrawerBehaviorDrawerDidClose(QVPhotoDrawerBehavior& /*behavior*/) {}
};

// The screen's side of the photo drawer, for a screen whose model has a photos category: it puts
// the drawer in the screen's drawer layer (container 5) and lends the drawer's handle to the
// toolbars' layer (container 6), lets pans on the toolbars drag the drawer, fades the screen's
// top bar and slides its toolbars away as the drawer opens, adapts the toolbars while the camera
// shows, and turns a picked photo into the selection of the matching photo item of the toolbars.
// Without a photos category (found by exact class) there is no drawer and every drawer message
// does nothing. "drawerInteractionInProgress" is observable: true while the drawer is anywhere
// but closed. Main thread only.
class QVPhotoDrawerBehavior : public pf::Object, public QVPhotoDrawerViewControllerDelegate, public QVDrawerBehavior {
    PF_CLASS(QVPhotoDrawerBehavior, pf::Object)
public:
    // The container must adopt QVContainerViewController (else invalid argument) and have its
    // view loaded, with the toolbars' view already in it.
    static std::shared_ptr<QVPhotoDrawerBehavior> initWithModel(
        std::shared_ptr<QVFeature> model, std::shared_ptr<QVPhotoDrawerNavigationState> navigationState,
        const std::shared_ptr<pf::ViewController>& containerViewController,
        std::shared_ptr<QVToolbarsViewController> toolbarsViewController, std::shared_ptr<pf::View> topBar);
    QVPhotoDrawerBehavior() = default;

    const std::shared_ptr<QVFeature>& model() const { return model_; }
    const std::shared_ptr<QVToolbarsViewController>& toolbarsViewController() const { return toolbarsViewController_; }
    const std::shared_ptr<QVPhotoDrawerViewController>& photoDrawerViewController() const {
        return photoDrawerViewController_;
    }
    const std::shared_ptr<pf::View>& topBar() const { return topBar_; }
    bool isOpen() const { return isOpen_; }
    bool isHidden() const { return isHidden_; }
    void setIsHidden(bool hidden);
    QVPhotoDrawerSection currentSection() const { return currentSection_; }
    void setCurrentSection(QVPhotoDrawerSection section);
    std::shared_ptr<QVPhotoDrawerBehaviorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVPhotoDrawerBehaviorDelegate>& delegate) { delegate_ = delegate; }

    // Null without a drawer.
    std::shared_ptr<QVPhotoDrawerNavigationState> navigationState() const;
    void setNavigationState(const std::shared_ptr<QVPhotoDrawerNavigationState>& state);

    void openCamera();
    void hidePhotoDrawer();
    void showPhotoDrawer();
    // The drawer can be dragged exactly while interaction is enabled and the drawer not hidden.
    void updatePhotoDrawerEnabled();
    bool shouldAutorotate() const;

    // QVDrawerBehavior
    bool isDrawerInteractionEnabled() const override { return drawerInteractionEnabled_; }
    void setDrawerInteractionEnabled(bool enabled) override;
    bool isDrawerInteractionInProgress() const override { return drawerInteractionInProgress_; }

    // QVPhotoDrawerViewControllerDelegate
    void photoDrawerDidOpen(QVPhotoDrawerViewController& drawer) override;
    void photoDrawerDidClose(QVPhotoDrawerViewController& drawer) override;
    void photoDrawerAssetSelected(QVPhotoDrawerViewController& drawer,
                                  const std::shared_ptr<pf::Object>& asset) override;
    void photoDrawerOpenPercentageChanged(QVPhotoDrawerViewController& drawer, double percentage) override;
    void photoDrawerDidChangeCurrentSection(QVPhotoDrawerViewController& drawer, QVPhotoDrawerSection section) override;

    static void describe(pf::ClassDescription<QVPhotoDrawerBehavior>& d);

private:
    // Fades the category bar out while the camera section opens.
    void updateCategoryBarForCamera();
    // Hides the screen's toolbars while the camera is open all the way, or from its start with
    // `hideWhileOpening`.
    void updateToolbarsForCamera(bool hideWhileOpening);
    void buildPhotoDrawerInViewController(const std::shared_ptr<pf::ViewController>& container,
                                          const std::shared_ptr<QVPhotoDrawerNavigationState>& navigationState);
    void setDrawerInteractionInProgress(bool inProgress);

    std::shared_ptr<QVFeature> model_;
    std::shared_ptr<QVToolbarsViewController> toolbarsViewController_;
    std::shared_ptr<QVPhotoDrawerViewController> photoDrawerViewController_;
    std::shared_ptr<pf::View> topBar_;
    bool drawerInteractionInProgress_ = false;
    bool isOpen_ = false;
    bool isHidden_ = false;
    double openPercentage_ = 0;
    QVPhotoDrawerSection currentSection_ = QVPhotoDrawerSectionCamera;
    bool drawerInteractionEnabled_ = false;
    std::weak_ptr<QVPhotoDrawerBehaviorDelegate> delegate_;
};
