#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Rect.h"
#include "platform/ui/layout/TraitCollection.h"
#include "platform/ui/views/Responder.h"

namespace pf {

class BarButtonItem;
class LayoutGuide;
class NavigationController;
class NavigationItem;
class PresentationController;
class TransitionCoordinator;
class TransitioningDelegate;
class View;
class Window;

// The platform's values.
enum class ModalPresentationStyle {
    FullScreen = 0,
    Custom = 4,
    OverFullScreen = 5,
};

// Manages one view and the screen it stands for: it loads the view on first use, is told when the
// view appears, disappears and lays out, holds child controllers whose views live inside its own,
// and presents other controllers modally over it.
//
// Appearance: a controller appears when it becomes the root of a visible window, when it is
// presented, or, as a child of an appeared controller, when its view enters the window; it
// disappears the opposite ways. Each appearance is a will/did pair (animated or not) and children
// hear their parent's pairs unless the parent forwards them itself.
//
// Presentation: presenting runs a transition (see TransitionContext) in a container view over the
// window. The presented controller's transitioning delegate may supply the animator and, for the
// Custom style, the presentation controller; otherwise the presented view slides up from the
// bottom edge (or appears at once when not animated). Full-screen presentations take the
// presenting view out of the window once the presented one covers it. While a transition runs the
// application ignores interaction events; that ends when the transition completes, is cancelled,
// or has not completed within its duration and TransitionContext::CompletionGrace, whichever
// comes first (the late transition is then cancelled).
//
// Main thread only.
class ViewController : public Responder {
public:
    static std::shared_ptr<ViewController> make();
    ViewController();
    ~ViewController() override;

    // The view, made by loadView and followed by viewDidLoad on first use.
    const std::shared_ptr<View>& view();
    const std::shared_ptr<View>& viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded() { (void)view(); }
    // Replaces the view (an empty one is loaded again on next use).
    void setView(std::shared_ptr<View> view);
    // Makes the view; the default is a plain view as large as the main screen.
    virtual void loadView();
    virtual void viewDidLoad() {}

    // Appearance and layout, for subclasses.
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}

    // Guides of the view that keep constrained content clear of bars: the top guide spans from the
    // view's top edge down to the bottom of the bars covering it, the bottom guide from the top of
    // the bars covering its bottom down to its bottom edge. The bars are the controller's own
    // (barsCoveringTop/Bottom) and those of its parent, where its view lies under them. Made on
    // first use (loading the view) and brought up to date before each layout of the view.
    const std::shared_ptr<LayoutGuide>& topLayoutGuide();
    const std::shared_ptr<LayoutGuide>& bottomLayoutGuide();
    // The guides' lengths now (0 while the view is not loaded).
    double topLayoutGuideLength() const;
    double bottomLayoutGuideLength() const;
    // How far the controller's own bars cover its view from the top (bottom); containers with
    // bars say so.
    virtual double barsCoveringTop() const { return 0; }
    virtual double barsCoveringBottom() const { return 0; }

    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return appearance_; }
    // For containers that tell their children themselves. A begin in the direction the
    // controller is already going or has already gone does nothing, and neither does an end
    // without a begin; a begin against a running one turns it round.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    // Whether this controller's appearances reach its children by themselves.
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }

    const std::string& title() const { return title_; }
    virtual void setTitle(std::string title);

    // Containment: add the child, put its view into this one's, then tell the child
    // didMoveToParentViewController; to remove it, tell willMoveToParentViewController(nullptr),
    // take its view out, then removeFromParentViewController. Adding calls the child's
    // willMove... and removing its didMove... itself.
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* /*parent*/) {}
    virtual void didMoveToParentViewController(ViewController* /*parent*/) {}

    // Presentation. The presenting controller is the topmost ancestor of the receiver; it must
    // have a view in a window and present nothing yet, and the controller to present must be
    // neither presented nor a child. A request that cannot run is logged and changes nothing.
    // The completion is called exactly once, on the main queue: when the transition completes,
    // when it is cancelled, or when the request could not run, so that whatever the caller
    // suspended meanwhile (such as interaction) can always be resumed.
    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses the controller this one presented, or, when it presents none, this one from its
    // presenting controller. Controllers presented above the dismissed one go with it at once.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }
    // Held weakly.
    std::shared_ptr<TransitioningDelegate> transitioningDelegate() const { return transitioningDelegate_.lock(); }
    void setTransitioningDelegate(const std::shared_ptr<TransitioningDelegate>& delegate) {
        transitioningDelegate_ = delegate;
    }
    // The presentation controller while this controller is presented.
    const std::shared_ptr<PresentationController>& presentationController() const { return presentationController_; }
    // The transition this controller or an ancestor takes part in now, if any.
    std::shared_ptr<TransitionCoordinator> transitionCoordinator() const;

    // The traits of the screen of the view's window (the main screen's outside a window).
    TraitCollection traitCollection() const;

    // Size and trait changes of the window (a rotation, a split-screen resize): before the new
    // size applies, the root controller hears viewWillTransitionToSize and, when the traits
    // change, willTransitionToTraitCollection, with a coordinator to animate alongside the change
    // and to hear its end; after it, traitCollectionDidChange with the traits before. By default
    // each passes them on to its children.
    virtual void viewWillTransitionToSize(Size size, const std::shared_ptr<TransitionCoordinator>& coordinator);
    virtual void willTransitionToTraitCollection(const TraitCollection& traits,
                                                 const std::shared_ptr<TransitionCoordinator>& coordinator);
    virtual void traitCollectionDidChange(const TraitCollection& previous);

    // The nearest navigation controller that holds this controller or an ancestor in its stack.
    std::shared_ptr<NavigationController> navigationController() const;
    // What a navigation bar shows for this controller (made on first use; setTitle sets its
    // title too).
    const std::shared_ptr<NavigationItem>& navigationItem();
    // The items a navigation controller's toolbar shows while this controller is on top.
    const std::vector<std::shared_ptr<BarButtonItem>>& toolbarItems() const { return toolbarItems_; }
    void setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);

    // After the view: its superview, as the platform's responder chain goes.
    std::shared_ptr<Responder> nextResponder() const override;

private:
    friend class View;
    friend class PresentationTransition;
    std::shared_ptr<ViewController> self();
    ViewController* presentationRoot();
    void setAppearance(Appearance appearance, bool animated);
    void forwardToChildren(const std::function<void(ViewController&)>& call);
    // Called by the view.
    void viewWillMoveToWindow(Window* window);
    void viewDidMoveToWindow();
    void viewWillLayout() {
        updateLayoutGuides();
        viewWillLayoutSubviews();
    }
    void updateLayoutGuides();
    void viewDidLayout() { viewDidLayoutSubviews(); }

    std::shared_ptr<View> view_;
    std::string title_;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    Appearance appearance_ = Appearance::Disappeared;
    bool appearanceAnimated_ = false;
    bool appearanceByWindow_ = false;

    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    std::shared_ptr<PresentationController> presentationController_;
    std::weak_ptr<TransitioningDelegate> transitioningDelegate_;
    ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
    bool beingPresented_ = false, beingDismissed_ = false;
    std::shared_ptr<TransitionCoordinator> coordinator_;
    std::shared_ptr<NavigationItem> navigationItem_;
    std::vector<std::shared_ptr<BarButtonItem>> toolbarItems_;
    std::shared_ptr<LayoutGuide> topGuide_, bottomGuide_;
    // The guides' lengths at the last layout, to tell the children's views when they change.
    double guideLengths_[2] = {0, 0};
    // Where the view was when a full-screen presentation took it out of the window.
    std::weak_ptr<View> homeSuperview_;
    std::size_t homeIndex_ = 0;
    // The take-down of this controller's view after its last dismissal, while it has not run
    // (see AnimatedTransitioning::takeDownDismissedViews); run before the controller is
    // presented again.
    std::shared_ptr<std::function<void()>> pendingTakeDown_;
};

}  // namespace pf
