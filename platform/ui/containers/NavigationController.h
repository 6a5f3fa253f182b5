#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/views/Application.h"
#include "platform/ui/containers/NavigationBar.h"
#include "platform/ui/widgets/Toolbar.h"
#include "platform/ui/controllers/ViewController.h"

namespace pf {

class NavigationController;
class ScreenEdgePanGestureRecognizer;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController&, ViewController&, bool /*animated*/) {}
    virtual void didShowViewController(NavigationController&, ViewController&, bool /*animated*/) {}
};

// A stack of controllers of which the top one shows, under a navigation bar for its navigation
// item and above a toolbar for its toolbar items (hidden unless asked for; the owner may give a
// toolbar of its own class). Pushing slides the new screen in from the right while the old one
// drifts left; popping does the opposite; a pan from the left edge pops interactively: the top
// screen follows the finger, and on release the pop completes when it went past half the width
// or was flicked right, else it slides back. The pushed and popped controllers appear and
// disappear with the transition (a pop that slides back reverses them), and interaction events
// are ignored while a non-interactive transition runs. A push or pop asked for during a transition
// is ignored (logged).
class NavigationController : public ViewController {
public:
    static constexpr double TransitionDuration = 0.35;
    // The drift of the screen underneath, as a share of the width.
    static constexpr double ParallaxShare = 0.3;
    static constexpr double PopVelocity = 500;  // points per second

    static std::shared_ptr<NavigationController> make(std::shared_ptr<ViewController> root,
                                                      std::shared_ptr<Toolbar> toolbar = nullptr);
    NavigationController(std::shared_ptr<ViewController> root, std::shared_ptr<Toolbar> toolbar = nullptr);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
    std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }

    virtual void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    std::shared_ptr<ViewController> popViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController& controller, bool animated);
    bool isTransitioning() const { return transitioning_; }

    const std::shared_ptr<NavigationBar>& navigationBar() const { return bar_; }
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    const std::shared_ptr<Toolbar>& toolbar() const { return toolbar_; }
    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden, bool animated = false);
    const std::shared_ptr<ScreenEdgePanGestureRecognizer>& interactivePopGestureRecognizer() const { return edgePan_; }

    std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    virtual void setDelegate(const std::shared_ptr<NavigationControllerDelegate>& delegate) { delegate_ = delegate; }

    // The area the top screen fills: under the bar, above the toolbar.
    Rect contentFrame() const;
    // Called when the top controller's toolbar items change.
    void topItemsChanged();

    void loadView() override;
    double barsCoveringTop() const override;
    double barsCoveringBottom() const override;
    void viewDidLayoutSubviews() override;
    bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    // Moves from the top screen to `to`: a push when `push`, else a pop of everything above `to`.
    void transition(const std::shared_ptr<ViewController>& to, bool push, bool animated);
    void finishTransition(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                          bool push, bool completed, bool animated);
    void handleEdgePan();
    void showTopItems();
    void adopt(const std::shared_ptr<ViewController>& controller);
    void dismiss(const std::shared_ptr<ViewController>& controller);

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<Toolbar> toolbar_;
    std::shared_ptr<View> container_;
    std::shared_ptr<ScreenEdgePanGestureRecognizer> edgePan_;
    // Lets the edge pan begin only when there is a screen to pop.
    class EdgePanGate;
    std::shared_ptr<EdgePanGate> edgePanGate_;
    std::weak_ptr<NavigationControllerDelegate> delegate_;
    bool barHidden_ = false, toolbarHidden_ = true;
    bool transitioning_ = false;
    std::unique_ptr<Application::IgnoringScope> ignoring_;
    // The controller whose view shows in the container.
    std::shared_ptr<ViewController> showing_;
    // The interactive pop under way: the screen underneath that shows.
    std::shared_ptr<ViewController> interactiveTarget_;
};

}  // namespace pf
