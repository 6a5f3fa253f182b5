#pragma once

#include <memory>
#include <vector>

#include "app/foundation/views/QVViewController.h"
#include "app/menu/screen/QVMenuDetailPresenter.h"
#include "platform/foundation/Result.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/runtime/ClassDescription.h"

namespace pf {
class NavigationController;
class SplitViewController;
class View;
}  // namespace pf
class QVMTLLoader;
class QVMenuModel;
class QVMenuViewController;
class QVMenuTopViewController;
class QVWindowLifecycleEvent;

class QVMenuTopViewControllerDelegate {
public:
    virtual ~QVMenuTopViewControllerDelegate() = default;
    virtual void menuViewControllerDidClose(QVMenuTopViewController& controller) = 0;
    // The menu has left the screen, however it was dismissed (its exit button, or a screen inside
    // it that asked the menu to go). Optional.
    virtual void menuViewControllerWasDismissed(QVMenuTopViewController&) {}
};

// The whole settings menu as the main screen presents it: a split view whose master column is a
// navigation stack over the root menu screen ("QVMenuTop") and whose detail column is a second
// stack that receives the screens the root opens.
//
// The split is taken from the window's width: where the device is horizontally regular and the
// window at least RegularMinimumWidth points wide, the two columns stand side by side, the master
// at the width of the column table with a one-point divider after it; otherwise (phones, narrow
// split screen) the menu is one stack, every screen pushed above the root, and the divider hidden.
// A category row of the root replaces the detail stack; any other screen is pushed onto the
// detail stack (it becomes its first screen when the stack is empty). Going from one column to
// two moves the screens above the root into the detail column; going back folds them onto the
// master stack. A change of the window's split-screen mode rebuilds the menu at its root.
//
// The exit button at the root tells the delegate; the presenter dismisses the menu. Once the menu
// has been dismissed by any road, the delegate hears it. Main thread.
class QVMenuTopViewController : public QVViewController, public QVMenuDetailPresenter {
    PF_CLASS(QVMenuTopViewController, pf::Object)
public:
    static constexpr double RegularMinimumWidth = 678;
    static constexpr double DividerWidth = 1;

    static std::shared_ptr<QVMenuTopViewController> make();
    ~QVMenuTopViewController() override;

    // The root menu file ("QVMenuTop") read and checked as a menu screen takes it. A file that
    // cannot be read or shown is the error, naming the file and what in it is wrong; nothing is
    // raised.
    static pf::Result<std::shared_ptr<QVMenuModel>> loadRootModel(const QVMTLLoader& loader);
    // A root model read beforehand: the menu is built over it instead of reading the file again.
    void setRootModel(std::shared_ptr<QVMenuModel> model) { rootModel_ = std::move(model); }

    std::shared_ptr<QVMenuTopViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVMenuTopViewControllerDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<pf::SplitViewController>& childSplitViewController() const { return split_; }
    const std::shared_ptr<pf::NavigationController>& splitMasterController() const { return master_; }
    const std::shared_ptr<pf::NavigationController>& splitDetailController() const { return detail_; }
    const std::shared_ptr<pf::View>& dividerView() const { return divider_; }
    const std::shared_ptr<QVMenuViewController>& rootController() const { return root_; }
    // The screens of the detail column, first to top; empty while it shows nothing.
    std::vector<std::shared_ptr<pf::ViewController>> detailScreens() const;

    // Whether the menu shows two columns now.
    bool isExpanded() const;

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;
    void viewDidDisappear(bool animated) override;
    bool prefersStatusBarHidden() const { return true; }
    unsigned supportedInterfaceOrientations() const override;

    void exitPressed();
    void reloadModel();
    void handleWindowLifecycleEvent(const std::shared_ptr<QVWindowLifecycleEvent>& event);

    // The master column's width for a view width, from the column table (nearest key). Only in
    // regular width: otherwise the menu is not split, and asking is a programming error.
    double primaryColumnWidthForWidth(double width) const;
    static double primaryColumnWidthForViewWidth(double width);
    // The exit button's image insets on the current screen.
    static pf::EdgeInsets backButtonImageInsets();

    // QVMenuDetailPresenter.
    void showMenuDetailViewController(const std::shared_ptr<pf::ViewController>& controller,
                                      const QVMenuCell* sender) override;

private:
    std::shared_ptr<QVMenuTopViewController> self();
    void createMainSettingsController();
    void createSplitViewController();
    void createMasterAndDetailViewControllers();
    void createDividerView();
    void updateDividerViewConstraints();
    void setupSplitScreenModeChangeObservation();
    void adjustSplitViewForWidth(double width);
    // Arranges the columns for the current width: collapses or separates when it changed.
    void applyExpansion(bool expanded);
    bool wantsExpansion() const;

    std::weak_ptr<QVMenuTopViewControllerDelegate> delegate_;
    std::shared_ptr<pf::SplitViewController> split_;
    std::shared_ptr<pf::NavigationController> master_, detail_;
    // The detail stack's stand-in root while it shows nothing (a navigation stack is never empty).
    std::shared_ptr<pf::ViewController> emptyDetail_;
    std::shared_ptr<pf::View> divider_;
    std::shared_ptr<QVMenuViewController> root_;
    std::shared_ptr<QVMenuModel> rootModel_;
    std::shared_ptr<QVMTLLoader> modelLoader_;
    bool expanded_ = false;
};
