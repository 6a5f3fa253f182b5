/*
 * Manages a view controller's life: it loads the view on first use, keeps the layout guides in
 * step with bars and parent, passes appearance calls to children, and presents or dismisses other
 * controllers. A presentation starts from the top of the parent chain. PresentationTransition then
 * links the two controllers, builds a context, opens the appearance calls and runs the animator;
 * the state changes of the end happen in the context's end handler. While coordinator_ is set on
 * the presenting controller, further presentations and dismissals from it are refused. Appearance
 * calls come as begin and end, and the current state filters out repeated ones.
 */
#include "platform/ui/controllers/ViewController.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/LogSink.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/containers/NavigationItem.h"
#include "platform/ui/controllers/AnimatedTransitioning.h"
#include "platform/ui/controllers/PresentationController.h"
#include "platform/ui/controllers/TransitionContext.h"
#include "platform/ui/controllers/TransitionCoordinator.h"
#include "platform/ui/controllers/TransitioningDelegate.h"
#include "platform/ui/layout/LayoutEngine.h"
#include "platform/ui/layout/LayoutGuide.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"

namespace pf {

namespace {

// A full-screen presentation: the presented view covers the window, so the presenting one can go.
class FullScreenPresentationController final : public PresentationController {
public:
    using PresentationController::PresentationController;
    bool shouldRemovePresentersView() const override { return true; }
};

// The default transition: the presented view slides up from the bottom edge and, when dismissed,
// back down; without animation it is there at once (the end still comes at the next turn).
class CoverVerticalAnimator final : public AnimatedTransitioning {
public:
    explicit CoverVerticalAnimator(bool presenting) : presenting_(presenting) {}

    double transitionDuration(const TransitionContext* context) const override {
        // A null context counts as animated, so it gets 0.3 seconds.
        return context && !context->isAnimated() ? 0 : 0.3;
    }

    // Both directions move the view by one container height. In a container 480 high, a presented
    // view whose final frame starts at y 20 is first placed at y 500 and animated up to 20; a
    // dismissed view at y 20 is animated down to 500.
    void animateTransition(const std::shared_ptr<TransitionContext>& context) override {
        const auto& container = context->containerView();
        const double height = container->bounds().height();
        // The lambda holds the context by value until the animation ends. It asks about
        // cancellation at that moment, not now, so a transition cancelled on the way is reported
        // as not completed.
        auto done = [context](bool) { context->completeTransition(!context->transitionWasCancelled()); };
        if (presenting_) {
            auto to = context->viewForKey(TransitionKey::To);
            const Rect final =
                context->finalFrameForViewController(context->viewControllerForKey(TransitionKey::To).get());
            // The start frame and the insertion must take effect at once; if they were animated
            // too, the view would have no fixed place below the edge to slide up from.
            View::performWithoutAnimation([&] {
                to->setFrame(final.offsetBy(0, height));
                container->addSubview(to);
            });
            View::animateWithDuration(
                transitionDuration(context.get()), [&] { to->setFrame(final); }, done);
        } else {
            auto from = context->viewForKey(TransitionKey::From);
            // The To view is empty when the presenting view stayed in place. Otherwise it goes in
            // at index 0, behind the leaving view, so that it is uncovered as that view slides
            // down. A null final frame leaves its present frame alone.
            if (auto to = context->viewForKey(TransitionKey::To); to && to->superview() != container) {
                View::performWithoutAnimation([&] {
                    const Rect final =
                        context->finalFrameForViewController(context->viewControllerForKey(TransitionKey::To).get());
                    if (!final.isNull()) to->setFrame(final);
                    container->insertSubview(to, 0);
                });
            }
            const Rect end = from->frame().offsetBy(0, height);
            View::animateWithDuration(
                transitionDuration(context.get()), [&] { from->setFrame(end); }, done);
        }
    }

private:
    bool presenting_;
};

}  // namespace

// The presentation and dismissal transitions, which reach into both controllers.
class PresentationTransition {
public:
    static void present(const std::shared_ptr<ViewController>& presenting,
                        const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& source,
                        bool animated, std::function<void()> finish, Window& window);
    static void dismiss(const std::shared_ptr<ViewController>& presenting,
                        const std::shared_ptr<ViewController>& target, bool animated, std::function<void()> finish);
    // Takes down, without a transition, the controllers presented above and including `presented`.
    static void tearDown(const std::shared_ptr<ViewController>& presented);

private:
    // Hands both controllers a coordinator, opens their appearance transitions (`moving` appears
    // or disappears, the presenting controller does the opposite when its view goes away) and runs
    // the animator.
    static void start(ViewController& presenting, ViewController& moving, bool movingAppears, bool removes,
                      bool animated, const std::shared_ptr<TransitionContext>& context,
                      const std::shared_ptr<AnimatedTransitioning>& animator, const std::function<void()>& willBegin);
    static void run(const std::shared_ptr<TransitionContext>& context,
                    const std::shared_ptr<AnimatedTransitioning>& animator,
                    const std::shared_ptr<TransitionCoordinator>& coordinator);
    // A cancelled transition: the appearance calls opened by start() are closed the other way round.
    static void revertAppearance(ViewController& moving, bool movingAppeared, ViewController* presenting) {
        // After a cancelled presentation the moving controller is still Appearing: begin with
        // false takes it to Disappearing, and end takes it to Disappeared. It thus hears
        // viewWillAppear, viewWillDisappear and viewDidDisappear, but no viewDidAppear.
        moving.beginAppearanceTransition(!movingAppeared, false);
        moving.endAppearanceTransition();
        if (!presenting) return;
        presenting->beginAppearanceTransition(movingAppeared, false);
        presenting->endAppearanceTransition();
    }
    // The common end of either transition, whether it completed or not.
    static void endTransition(ViewController& moving, ViewController* presenting, AnimatedTransitioning& animator,
                              bool completed, const std::function<void()>& finish) {
        // Both controllers let go of the coordinator before any completion runs, because
        // presentViewController and dismissViewController refuse while coordinator_ is set, and a
        // completion may well want to call them. The local pointer keeps the coordinator alive
        // meanwhile. The order is coordinator completions, then the animator, then the caller's
        // finish.
        auto coordinator = moving.coordinator_;
        moving.coordinator_.reset();
        if (presenting) presenting->coordinator_.reset();
        if (coordinator) coordinator->transitionDidEnd();
        animator.animationEnded(completed);
        finish();
    }
    // The links are cleared together, since presentViewController tests presented_ and
    // presentingViewController() to decide whether either controller is taken.
    static void unlink(ViewController& presenting, ViewController& presented) {
        presenting.presented_.reset();
        presented.presenting_.reset();
        presented.presentationController_.reset();
    }
    // Undoes the removal made when a presentation completed. The superview may have lost subviews
    // since, so the index is capped: a view remembered at index 3 goes in at 2 when two subviews
    // are left. Without a remembered superview nothing moves, and clearing it makes a second call
    // do nothing.
    static void putBackHome(ViewController& presenting) {
        auto& view = presenting.view_;
        auto home = presenting.homeSuperview_.lock();
        if (!view || !home) return;
        home->insertSubview(view, std::min(presenting.homeIndex_, home->subviews().size()));
        presenting.homeSuperview_.reset();
    }
};

// The coordinator is set on both controllers before the appearance calls, so that viewWillAppear,
// viewWillDisappear and the presentation controller's own hook can already find it and add
// animations. Those wait in the coordinator until run() has started the animator. The presenting
// controller gets appearance calls only when its view goes away or comes back.
void PresentationTransition::start(ViewController& presenting, ViewController& moving, bool movingAppears, bool removes,
                                   bool animated, const std::shared_ptr<TransitionContext>& context,
                                   const std::shared_ptr<AnimatedTransitioning>& animator,
                                   const std::function<void()>& willBegin) {
    auto coordinator = std::make_shared<TransitionCoordinator>(context, animator->transitionDuration(context.get()));
    presenting.coordinator_ = coordinator;
    moving.coordinator_ = coordinator;
    moving.beginAppearanceTransition(movingAppears, animated);
    if (removes) presenting.beginAppearanceTransition(!movingAppears, animated);
    willBegin();
    run(context, animator, coordinator);
}

void PresentationTransition::run(const std::shared_ptr<TransitionContext>& context,
                                 const std::shared_ptr<AnimatedTransitioning>& animator,
                                 const std::shared_ptr<TransitionCoordinator>& coordinator) {
    context->ignoreInteractionUntilEnd();
    context->setDeadline(coordinator->transitionDuration() + TransitionContext::CompletionGrace);
    try {
        animator->animateTransition(context);
    } catch (...) {  // cancels the transition, then passes the exception on
        context->abandon("A transition's animator failed; the transition is cancelled.");
        throw;
    }
    coordinator->startAnimations();
}

// Expects the checks of presentViewController to have passed: neither controller is taken and the
// presenting view is in `window`. It chooses the presentation controller and the animator, links
// the controllers, loads the view, installs the container and describes the move in Parts. What
// follows the animation is in the end handler, which keeps the links on completion and undoes them
// on cancellation.
void PresentationTransition::present(const std::shared_ptr<ViewController>& presenting,
                                     const std::shared_ptr<ViewController>& presented,
                                     const std::shared_ptr<ViewController>& source, bool animated,
                                     std::function<void()> finish, Window& window) {
    // The view of the last dismissal leaves its old container before it goes into a new one.
    if (auto pending = std::exchange(presented->pendingTakeDown_, nullptr))
        if (auto run = std::exchange(*pending, nullptr)) run();
    auto delegate = presented->transitioningDelegate();
    std::shared_ptr<PresentationController> controller;
    // The delegate is asked for a presentation controller only in the Custom style. If it gives
    // none, Custom gets the base PresentationController, not the full-screen one.
    if (presented->presentationStyle_ == ModalPresentationStyle::Custom && delegate)
        controller = delegate->presentationControllerForPresentedViewController(presented, presenting, source);
    if (!controller) {
        if (presented->presentationStyle_ == ModalPresentationStyle::FullScreen)
            controller = std::make_shared<FullScreenPresentationController>(presented, presenting);
        else
            controller = std::make_shared<PresentationController>(presented, presenting);
    }
    std::shared_ptr<AnimatedTransitioning> animator =
        delegate ? delegate->animationControllerForPresentedController(presented, presenting, source) : nullptr;
    if (!animator) animator = std::make_shared<CoverVerticalAnimator>(true);

    // Linked before the view loads, so that code in viewDidLoad can already see who presents the
    // controller.
    presenting->presented_ = presented;
    presented->presenting_ = presenting;
    presented->presentationController_ = controller;
    presented->beingPresented_ = true;
    presented->loadViewIfNeeded();
    const auto& container = controller->installContainer(window);
    // Asked once and captured by the end handler: the appearance call opened for the presenting
    // controller in start() must be closed under the same answer, or it would be left half open.
    const bool removes = controller->shouldRemovePresentersView();

    TransitionContext::Parts parts;
    parts.container = container;
    parts.from = presenting;
    parts.to = presented;
    parts.fromView = removes ? presenting->view_ : nullptr;
    if (presenting->view_) {
        // Animators work in the container's coordinates, so the presenting view's bounds are
        // converted to them. The view is not expected to move, hence the same rect for start and
        // end.
        parts.fromInitialFrame = presenting->view_->convertRectToView(presenting->view_->bounds(), container.get());
        parts.fromFinalFrame = parts.fromInitialFrame;
    }
    parts.toView = controller->presentedView();
    parts.toFinalFrame = controller->frameOfPresentedViewInContainerView();
    parts.animated = animated;
    parts.presentationStyle = presented->presentationStyle_;

    // The handler holds the presented controller, the presentation controller and the animator
    // until the end, but the presenting controller only weakly. It may be gone by then, so each
    // use of it below is guarded.
    std::weak_ptr<ViewController> weakPresenting = presenting;
    auto context = std::make_shared<TransitionContext>(
        parts, [weakPresenting, presented, controller, animator, removes, finish = std::move(finish)](bool completed) {
            auto presentingNow = weakPresenting.lock();
            controller->presentationTransitionDidEnd(completed);
            if (completed) {
                // The presenting view leaves only now, because it was still visible beside the
                // arriving view during the animation. Its superview and index are noted before the
                // removal, since they can't be read afterwards; putBackHome uses them at
                // dismissal.
                if (removes && presentingNow && presentingNow->view_) {
                    auto& view = presentingNow->view_;
                    if (auto home = view->superview()) {
                        const auto& siblings = home->subviews();
                        presentingNow->homeSuperview_ = home;
                        // With subviews A, view, B the index is 1.
                        presentingNow->homeIndex_ =
                            std::size_t(std::find(siblings.begin(), siblings.end(), view) - siblings.begin());
                        view->removeFromSuperview();
                    }
                }
                presented->endAppearanceTransition();
                if (removes && presentingNow) presentingNow->endAppearanceTransition();
            } else {
                // A cancelled presentation leaves nothing behind: view and container are taken out
                // and the links cleared, so the controller can be presented again.
                if (auto view = controller->presentedView()) view->removeFromSuperview();
                controller->removeContainer();
                if (presentingNow) unlink(*presentingNow, *presented);
                revertAppearance(*presented, true, removes ? presentingNow.get() : nullptr);
            }
            // Cleared after the appearance calls, so viewDidAppear still finds the flag set, and
            // before endTransition, so completions find it cleared.
            presented->beingPresented_ = false;
            endTransition(*presented, presentingNow.get(), *animator, completed, finish);
        });
    start(*presenting, *presented, true, removes, animated, context, animator,
          [&] { controller->presentationTransitionWillBegin(); });
}

// Expects `target` to be linked to `presenting` and to have the presentation controller that
// present() gave it; what `target` itself presented must have been taken down. The links stay
// until the transition completes, so a cancelled dismissal leaves the target presented as before.
void PresentationTransition::dismiss(const std::shared_ptr<ViewController>& presenting,
                                     const std::shared_ptr<ViewController>& target, bool animated,
                                     std::function<void()> finish) {
    auto controller = target->presentationController_;
    auto delegate = target->transitioningDelegate();
    std::shared_ptr<AnimatedTransitioning> animator =
        delegate ? delegate->animationControllerForDismissedController(target) : nullptr;
    if (!animator) animator = std::make_shared<CoverVerticalAnimator>(false);
    const bool removes = controller->shouldRemovePresentersView();
    auto container = controller->containerView();
    // Without a container, the window is taken from the target's own view and a container is
    // installed there for the transition. If the view is in no window either, there is nothing to
    // animate, and finish is still called.
    if (!container) {
        auto window = target->view_ ? target->view_->window() : nullptr;
        if (!window) {
            // Nothing shows: take it down without a transition.
            tearDown(target);
            finish();
            return;
        }
        container = controller->installContainer(*window);
    }

    TransitionContext::Parts parts;
    parts.container = container;
    parts.from = target;
    parts.to = presenting;
    parts.fromView = controller->presentedView();
    if (parts.fromView) parts.fromInitialFrame = parts.fromView->frame();
    parts.toView = removes ? presenting->view_ : nullptr;
    if (presenting->view_) parts.toFinalFrame = presenting->view_->frame();
    parts.animated = animated;
    parts.presentationStyle = target->presentationStyle_;

    target->beingDismissed_ = true;
    std::weak_ptr<ViewController> weakPresenting = presenting;
    auto context = std::make_shared<TransitionContext>(
        parts, [weakPresenting, target, controller, animator, removes, finish = std::move(finish)](bool completed) {
            auto presentingNow = weakPresenting.lock();
            controller->dismissalTransitionDidEnd(completed);
            if (completed) {
                // The dismissed view stops showing and the presenting one goes back home (a move
                // within the window); the dismissed view and the container leave the window when
                // the animator has them taken down.
                const auto dismissedView = controller->presentedView();
                // Remembered so that a view which was hidden before the dismissal is hidden again
                // after the take-down, instead of being shown by it.
                const bool wasHidden = dismissedView && dismissedView->isHidden();
                if (dismissedView) dismissedView->setHidden(true);
                if (auto container = controller->containerView()) container->setHidden(true);
                // This has to come before the container is removed: the animator may have put the
                // presenting view into the container, and it would leave the window along with it.
                if (presentingNow && removes) putBackHome(*presentingNow);
                if (presentingNow) unlink(*presentingNow, *target);
                // Shared between the animator's callback and pendingTakeDown_. Whoever comes first
                // moves the function out and runs it; the other finds it empty. If the controller
                // is presented again before the animator calls back, present() runs it, and the
                // late callback does not pull the view out of its new container.
                auto takeDown = std::make_shared<std::function<void()>>([controller, dismissedView, wasHidden] {
                    if (dismissedView) {
                        dismissedView->removeFromSuperview();
                        // Out of the window, the view is as it was; presented again, it shows.
                        dismissedView->setHidden(wasHidden);
                    }
                    controller->removeContainer();
                });
                target->pendingTakeDown_ = takeDown;
                const std::weak_ptr<ViewController> dismissed = target;
                animator->takeDownDismissedViews([takeDown, dismissed] {
                    // The field may already belong to a later dismissal, so it is cleared only if
                    // it still holds this one's function. After dismiss, present and dismiss
                    // again, the first callback must not drop the second entry.
                    if (auto owner = dismissed.lock(); owner && owner->pendingTakeDown_ == takeDown)
                        owner->pendingTakeDown_.reset();
                    // Once only: a presentation of the controller again has run it already.
                    if (auto run = std::exchange(*takeDown, nullptr)) run();
                });
                target->endAppearanceTransition();
                if (removes && presentingNow) presentingNow->endAppearanceTransition();
            } else {
                // The presenting view is taken out only if the animator had put it into the
                // container. Its remembered home is kept for the next dismissal, and the target
                // goes back through Appearing to Appeared.
                if (removes && presentingNow && presentingNow->view_ &&
                    presentingNow->view_->superview() == controller->containerView())
                    presentingNow->view_->removeFromSuperview();
                revertAppearance(*target, false, removes ? presentingNow.get() : nullptr);
            }
            target->beingDismissed_ = false;
            endTransition(*target, presentingNow.get(), *animator, completed, finish);
        });
    start(*presenting, *target, false, removes, animated, context, animator,
          [&] { controller->dismissalTransitionWillBegin(); });
}

// Works from the top down: when A presents B and B presents C, a call for B first takes C away and
// puts B's view back home if C had displaced it, and then does the same for B and A. The view is
// removed between begin and end, so viewWillDisappear comes while it is still in place.
void PresentationTransition::tearDown(const std::shared_ptr<ViewController>& presented) {
    if (presented->presented_) tearDown(presented->presented_);
    auto presenting = presented->presenting_.lock();
    auto controller = presented->presentationController_;
    const bool removes = controller && controller->shouldRemovePresentersView();
    presented->beginAppearanceTransition(false, false);
    if (controller) {
        if (auto view = controller->presentedView()) view->removeFromSuperview();
        controller->removeContainer();
    }
    presented->endAppearanceTransition();
    if (presenting) {
        if (removes) putBackHome(*presenting);
        unlink(*presenting, *presented);
    }
}

// ViewController -----------------------------------------------------------------------------------

std::shared_ptr<ViewController> ViewController::make() {
    return std::make_shared<ViewController>();
}

ViewController::ViewController() = default;

// The view may be held elsewhere and outlive the controller, so its plain pointer back must be
// cleared.
ViewController::~ViewController() {
    if (view_) view_->controller_ = nullptr;
}

// Gives an owning pointer to this controller. It throws for one that no shared_ptr holds, and in a
// constructor, where none exists yet; adding a child and presenting therefore cannot be done
// there.
std::shared_ptr<ViewController> ViewController::self() {
    auto me = std::static_pointer_cast<ViewController>(weak_from_this().lock());
    if (!me) throw std::logic_error("A view controller must be held by a std::shared_ptr");
    return me;
}

// The view is in place before viewDidLoad runs, so calls to view() from there return at once.
// loadView, on the other hand, must not call view() before it has called setView: view_ is still
// empty and loading would start over without end.
const std::shared_ptr<View>& ViewController::view() {
    if (!view_) {
        loadView();
        if (!view_) throw std::logic_error("ViewController::loadView made no view");
        // A new screen is laid out before it first shows.
        view_->setNeedsLayout();
        viewDidLoad();
    }
    return view_;
}

// Keeps each view's back pointer matched to its controller. Setting null unloads the view; the
// next call of view() loads one again and runs viewDidLoad again.
void ViewController::setView(std::shared_ptr<View> view) {
    if (view_ == view) return;
    if (view_) view_->controller_ = nullptr;
    view_ = std::move(view);
    if (view_) view_->controller_ = this;
    // The guides belonged to the old view; new ones come with the next use.
    topGuide_.reset();
    bottomGuide_.reset();
}

// Loads the view if needed. The guide gets its frame straight away, so constraints made against it
// do not have to wait for a layout pass to be right.
const std::shared_ptr<LayoutGuide>& ViewController::topLayoutGuide() {
    if (!topGuide_) {
        topGuide_ = view()->addLayoutGuide();
        updateLayoutGuides();
    }
    return topGuide_;
}

const std::shared_ptr<LayoutGuide>& ViewController::bottomLayoutGuide() {
    if (!bottomGuide_) {
        bottomGuide_ = view()->addLayoutGuide();
        updateLayoutGuides();
    }
    return bottomGuide_;
}

namespace {

// The parent's view, when this view lies inside it (its bars can cover only then).
const View* enclosingParentView(const ViewController& controller) {
    auto parent = controller.parentViewController();
    const View* view = controller.viewIfLoaded().get();
    if (!parent || !view || !parent->isViewLoaded()) return nullptr;
    const View* parentView = parent->viewIfLoaded().get();
    return view->isDescendantOfView(parentView) ? parentView : nullptr;
}

}  // namespace

double ViewController::topLayoutGuideLength() const {
    if (!view_) return 0;
    double length = barsCoveringTop();
    if (const View* parentView = enclosingParentView(*this)) {
        const double edge = parentViewController()->topLayoutGuideLength();
        // The edge of the parent's guide is moved into this view's coordinates. If the parent's
        // guide ends at y 64 and this view starts at y 20 in the parent, 44 is covered; if it
        // starts at y 100, the result is -36 and the clamp below gives 0 unless its own bars cover
        // more.
        length = std::max(length, view_->convertPointFromView({0, edge}, parentView).y - view_->bounds().minY());
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    return std::clamp(length, 0.0, std::max(0.0, view_->bounds().height()));
}

double ViewController::bottomLayoutGuideLength() const {
    if (!view_) return 0;
    double length = barsCoveringBottom();
    if (const View* parentView = enclosingParentView(*this)) {
        const double edge = parentView->bounds().height() - parentViewController()->bottomLayoutGuideLength();
        // In a parent 480 high with a bottom length of 49, the edge lies at 431. A view 460 high
        // placed at y 20 sees it at 411, so 49 is covered; a view that ends above the edge gets a
        // negative value, clamped to 0.
        length = std::max(length, view_->bounds().maxY() - view_->convertPointFromView({0, edge}, parentView).y);
    }
    return std::clamp(length, 0.0, std::max(0.0, view_->bounds().height()));
}

void ViewController::updateLayoutGuides() {
    if (!view_) return;
    const double top = topLayoutGuideLength(), bottom = bottomLayoutGuideLength();
    const Size size = view_->bounds().size;
    // Guides lie in the view's own coordinates, as its subviews' frames do.
    const Rect topFrame = Rect::make(0, 0, size.width, top);
    const Rect bottomFrame = Rect::make(0, size.height - bottom, size.width, bottom);
    // Frames are compared first, so a guide that has not changed is not set again and causes no
    // further layout work.
    bool moved = false;
    if (topGuide_ && !(topGuide_->layoutFrame() == topFrame)) {
        logLayoutFailure(topGuide_->setLayoutFrame(topFrame), "a top layout guide moved");
        moved = true;
    }
    if (bottomGuide_ && !(bottomGuide_->layoutFrame() == bottomFrame)) {
        logLayoutFailure(bottomGuide_->setLayoutFrame(bottomFrame), "a bottom layout guide moved");
        moved = true;
    }
    LayoutEngine* engine = view_->layoutEngine();
    if (moved && engine && &engine->root() != view_.get()) {
        // This pass has left the tree's root behind: what the guides hold in this view moves now,
        // not a frame later. (At the root, the engine applies right after this.)
        std::vector<LayoutItem*> pending{view_.get()};
        // An item's subitems are placed before they are taken up themselves, so a parent has its
        // frame before anything inside it is worked out.
        while (!pending.empty()) {
            LayoutItem* item = pending.back();
            pending.pop_back();
            engine->applyToSubitems(*item);
            for (LayoutItem* sub : item->layoutSubitems()) pending.push_back(sub);
        }
    }
    // Children depend on the lengths alone. A change of width moves the guides but stops here;
    // without this test, each update would mark the children for layout again.
    if (top == guideLengths_[0] && bottom == guideLengths_[1]) return;
    guideLengths_[0] = top;
    guideLengths_[1] = bottom;
    // The children's guides derive from these.
    for (const auto& child : children_)
        if (child->isViewLoaded()) child->viewIfLoaded()->setNeedsLayout();
}

// The screen's size is only a start: the flexible mask lets the view follow its superview's size
// later. view() throws if no view has been set once this returns.
void ViewController::loadView() {
    auto view = View::make(Screen::mainScreen()->bounds());
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    setView(view);
}

// The navigation item is made on first use from title_, so the title reaches it whether it is set
// before or after that.
void ViewController::setTitle(std::string title) {
    title_ = std::move(title);
    if (navigationItem_) navigationItem_->setTitle(title_);
}

const std::shared_ptr<NavigationItem>& ViewController::navigationItem() {
    if (!navigationItem_) navigationItem_ = NavigationItem::make(title_);
    return navigationItem_;
}

// The search starts at the parent, so a navigation controller does not find itself, and the
// nearest one wins when they are nested.
std::shared_ptr<NavigationController> ViewController::navigationController() const {
    for (auto parent = parent_.lock(); parent; parent = parent->parent_.lock())
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(parent)) return nav;
    return nullptr;
}

void ViewController::setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
    toolbarItems_ = std::move(items);
    // A controller lower in the stack just stores its items, as the toolbar shows those of the top
    // one.
    if (auto nav = navigationController(); nav && nav->topViewController().get() == this) nav->topItemsChanged();
}

// Events pass from here to the superview of the controller's view, not directly to the parent
// controller; without a loaded view the chain ends.
std::shared_ptr<Responder> ViewController::nextResponder() const {
    return view_ ? view_->superview() : nullptr;
}

// Never loads the view. Until the view is in a window, the traits are those of the main screen.
TraitCollection ViewController::traitCollection() const {
    auto window = view_ ? view_->window() : nullptr;
    auto screen = window ? window->screen() : Screen::mainScreen();
    return TraitCollection::fromDeviceProfile(*screen->profile());
}

// start() sets the coordinator on the two controllers of the transition; their children find it by
// walking up the parents.
std::shared_ptr<TransitionCoordinator> ViewController::transitionCoordinator() const {
    for (auto* c = this; c;) {
        if (c->coordinator_) return c->coordinator_;
        auto parent = c->parent_.lock();
        c = parent.get();
    }
    return nullptr;
}

// Appearance -------------------------------------------------------------------------------------

void ViewController::setAppearance(Appearance appearance, bool animated) {
    // The state changes before the hook is called, so a hook that asks for the same transition
    // again is stopped by the checks in beginAppearanceTransition.
    appearance_ = appearance;
    switch (appearance) {
        case Appearance::Appearing:
            viewWillAppear(animated);
            break;
        case Appearance::Appeared:
            viewDidAppear(animated);
            break;
        case Appearance::Disappearing:
            viewWillDisappear(animated);
            break;
        case Appearance::Disappeared:
            viewDidDisappear(animated);
            break;
    }
}

// Reaches only children whose loaded view lies inside this view; a child placed there later is
// handled by viewWillMoveToWindow. The list is copied because a hook may add or remove children
// during the loop.
void ViewController::forwardToChildren(const std::function<void(ViewController&)>& call) {
    if (!shouldAutomaticallyForwardAppearanceMethods() || !view_) return;
    const auto children = children_;
    for (const auto& child : children)
        if (child->view_ && child->view_->isDescendantOfView(view_.get())) call(*child);
}

// A call in the direction already taken is dropped, but one the other way is accepted halfway:
// begin with false while Appearing goes to Disappearing, without a viewDidAppear between. The view
// is loaded before viewWillAppear, and `animated` is kept because the end call has no such
// argument. The controller itself hears of the change before its children.
void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    if (isAppearing) {
        if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
        loadViewIfNeeded();
    } else if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) {
        return;
    }
    appearanceAnimated_ = animated;
    setAppearance(isAppearing ? Appearance::Appearing : Appearance::Disappearing, animated);
    forwardToChildren([&](ViewController& child) { child.beginAppearanceTransition(isAppearing, animated); });
}

// In a settled state there is nothing to close. This also absorbs the end call that follows a
// dropped begin.
void ViewController::endAppearanceTransition() {
    if (appearance_ == Appearance::Appearing)
        setAppearance(Appearance::Appeared, appearanceAnimated_);
    else if (appearance_ == Appearance::Disappearing)
        setAppearance(Appearance::Disappeared, appearanceAnimated_);
    else
        return;
    forwardToChildren([](ViewController& child) { child.endAppearanceTransition(); });
}

// Covers a child whose view enters or leaves the window while its parent is showing. When the
// parent is itself in a transition, its begin and end calls are forwarded to the child, and
// reacting here too would send them twice. A child that is already Appearing or Disappearing is
// left to whoever opened that transition.
void ViewController::viewWillMoveToWindow(Window* window) {
    auto parent = parent_.lock();
    if (!parent || !parent->shouldAutomaticallyForwardAppearanceMethods() ||
        parent->appearance_ != Appearance::Appeared)
        return;
    if (window && appearance_ == Appearance::Disappeared) {
        appearanceByWindow_ = true;
        beginAppearanceTransition(true, false);
    } else if (!window && appearance_ == Appearance::Appeared) {
        appearanceByWindow_ = true;
        beginAppearanceTransition(false, false);
    }
}

void ViewController::viewDidMoveToWindow() {
    // Closes only what viewWillMoveToWindow opened; a transition begun by a container controller
    // must be ended by it.
    if (!appearanceByWindow_) return;
    appearanceByWindow_ = false;
    endAppearanceTransition();
}

// Containment ------------------------------------------------------------------------------------

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child) throw std::invalid_argument("ViewController: cannot add a null child");
    // Walks from this controller up through its parents. If one of them became its child, the
    // loops that follow parent_ would never end.
    for (const ViewController* c = this; c;) {
        if (c == child.get()) throw std::invalid_argument("ViewController: a controller cannot become its own child");
        auto parent = c->parent_.lock();
        c = parent.get();
    }
    // Adding the same child twice changes nothing and keeps children_ free of duplicates.
    if (child->parent_.lock().get() == this) return;
    // A controller has one parent, so it leaves the old one first and hears
    // didMoveToParentViewController with null. For the new parent only
    // willMoveToParentViewController is called here, before the link is made.
    if (child->parent_.lock()) child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    children_.push_back(child);
    child->parent_ = self();
}

void ViewController::removeFromParentViewController() {
    auto parent = parent_.lock();
    if (!parent) return;
    // The parent's list may hold the last reference to this controller; without this one, it could
    // be destroyed before the calls below. The view is not touched and stays where it is.
    auto keep = self();
    auto& siblings = parent->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

// Presentation -----------------------------------------------------------------------------------

ViewController* ViewController::presentationRoot() {
    ViewController* c = this;
    while (auto parent = c->parent_.lock()) c = parent.get();
    return c;
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
    if (!controller) throw std::invalid_argument("ViewController: cannot present a null controller");
    // The completion is queued on the main queue, so it runs after the current call has returned,
    // also when the request is refused.
    auto finish = [completion = std::move(completion)] {
        if (completion) DispatchQueue::main()->async(completion);
    };
    // A refusal is logged and still calls finish, so a caller waiting for its completion is not
    // left hanging. A null controller, by contrast, throws.
    auto refuse = [&](const std::string& why) {
        log(LogLevel::Warning, "A view controller is not presented: " + why);
        finish();
    };
    auto presenting = presentationRoot()->self();
    if (controller == presenting || controller->presentingViewController() || controller->parentViewController())
        return refuse("it is presented already or is the child of another controller.");
    if (presenting->presented_) return refuse("the presenting controller presents another one already.");
    // A controller that is itself still being presented has the coordinator from start() and
    // cannot present until that transition has ended.
    if (presenting->coordinator_) return refuse("the presenting controller is in a transition.");
    auto window = presenting->view_ ? presenting->view_->window() : nullptr;
    if (!window) return refuse("the presenting controller's view is in no window.");
    PresentationTransition::present(presenting, controller, self(), animated, std::move(finish), *window);
}

// What this controller presents goes first, then the controller itself; if neither applies, the
// root of its parents is asked. When A presents B and B presents C, a call on B dismisses C, a
// call on C dismisses C, and a call on A dismisses B with C taken down beforehand.
void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    if (!presented_ && !presenting_.lock())
        if (auto* root = presentationRoot(); root != this)
            return root->dismissViewController(animated, std::move(completion));
    auto finish = [completion = std::move(completion)] {
        if (completion) DispatchQueue::main()->async(completion);
    };
    std::shared_ptr<ViewController> presenting, target;
    if (presented_) {
        presenting = self();
        target = presented_;
    } else if (auto p = presenting_.lock()) {
        presenting = p;
        target = self();
    } else {
        return finish();
    }
    // Checked before anything is taken down, so a refused dismissal changes nothing.
    if (presenting->coordinator_ || target->coordinator_) {
        log(LogLevel::Warning, "A view controller is not dismissed: it is in a transition.");
        return finish();
    }
    // Only the target gets a transition. Controllers above it go without one, which also brings
    // the target's view back if they had displaced it, so that the animator has it to move.
    if (target->presented_) PresentationTransition::tearDown(target->presented_);
    PresentationTransition::dismiss(presenting, target, animated, std::move(finish));
}

// The same size goes to each child unchanged. The copied list lets a child add or remove
// controllers while it is being told.
void ViewController::viewWillTransitionToSize(Size size, const std::shared_ptr<TransitionCoordinator>& coordinator) {
    const auto children = children_;
    for (const auto& child : children) child->viewWillTransitionToSize(size, coordinator);
}

void ViewController::willTransitionToTraitCollection(const TraitCollection& traits,
                                                     const std::shared_ptr<TransitionCoordinator>& coordinator) {
    const auto children = children_;
    for (const auto& child : children) child->willTransitionToTraitCollection(traits, coordinator);
}

// Follows containment only: a controller presented by this one is not in children_ and is not told
// from here.
void ViewController::traitCollectionDidChange(const TraitCollection& previous) {
    const auto children = children_;
    for (const auto& child : children) child->traitCollectionDidChange(previous);
}

}  // namespace pf
