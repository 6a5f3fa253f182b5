#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Rect.h"
#include "platform/runtime/Object.h"
#include "platform/ui/views/Application.h"
#include "platform/ui/controllers/ViewController.h"

namespace pf {

class DisplayLink;
class View;

enum class TransitionKey { From, To };

// What an animator is given for one transition between two controllers: the container view in
// which the views move, the controllers and views going out (From) and coming in (To), where they
// start and end, and completeTransition, which the animator must call once its animation has
// ended. Interactive transitions are driven by percentages and end with finish or cancel.
//
// The machinery that runs the transition (presentation, navigation) makes the context. It may
// let the context hold the application's interaction ignoring until the end, and may give it a
// deadline: a transition that has not completed by then is ended as cancelled (an animator that
// never calls completeTransition would otherwise leave the application deaf). The deadline runs in
// frames delivered, not in clock time, so that a stall of the main thread (a large photo loading)
// does not cancel a healthy transition; when it comes, completions already due (of animations
// that have just finished) run first. The end is reported once; later calls of
// completeTransition do nothing.
class TransitionContext : public Object {
public:
    // What a transition may take beyond its duration before it is given up.
    static constexpr double CompletionGrace = 2.0;

    struct Parts {
        std::shared_ptr<View> container;
        std::shared_ptr<ViewController> from, to;
        // The views the animator moves: a view that the transition does not touch is empty.
        std::shared_ptr<View> fromView, toView;
        // Null rects where the machinery does not know the frame.
        Rect fromInitialFrame = Rect::null(), fromFinalFrame = Rect::null();
        Rect toInitialFrame = Rect::null(), toFinalFrame = Rect::null();
        bool animated = true;
        bool interactive = false;
        ModalPresentationStyle presentationStyle = ModalPresentationStyle::FullScreen;
    };
    // Told once, with whether the transition completed (false: cancelled).
    using EndHandler = std::function<void(bool completed)>;

    TransitionContext(Parts parts, EndHandler onEnd);
    ~TransitionContext() override;

    const std::shared_ptr<View>& containerView() const { return parts_.container; }
    std::shared_ptr<ViewController> viewControllerForKey(TransitionKey key) const;
    std::shared_ptr<View> viewForKey(TransitionKey key) const;
    Rect initialFrameForViewController(const ViewController* controller) const;
    Rect finalFrameForViewController(const ViewController* controller) const;
    bool isAnimated() const { return parts_.animated; }
    bool isInteractive() const { return parts_.interactive; }
    ModalPresentationStyle presentationStyle() const { return parts_.presentationStyle; }

    // Reports the end of the transition: completed when didComplete is true and the transition
    // was not cancelled.
    void completeTransition(bool didComplete);
    bool isCompleted() const { return ended_; }
    bool transitionWasCancelled() const { return cancelled_; }

    // Interactive transitions: progress from 0 to 1, then finish or cancel; the animator still
    // reports the end with completeTransition.
    void updateInteractiveTransition(double percentComplete);
    void finishInteractiveTransition();
    void cancelInteractiveTransition();
    double percentComplete() const { return percent_; }

    // For the machinery. Interaction events are ignored from here until the end.
    void ignoreInteractionUntilEnd();
    // Ends the transition as cancelled when it has not completed within the frames that `seconds`
    // hold at the display's rate, counted from now.
    void setDeadline(double seconds);
    // Ends the transition now as cancelled (unless it has ended), logging why.
    void abandon(const std::string& reason);

private:
    void end(bool completed);

    Parts parts_;
    EndHandler onEnd_;
    std::unique_ptr<Application::IgnoringScope> ignoring_;
    double percent_ = 0;
    bool ended_ = false;
    bool cancelled_ = false;
    std::uint64_t deadlineGeneration_ = 0;
    std::shared_ptr<DisplayLink> deadlineLink_;
};

}  // namespace pf
