#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/animation/TimingFunction.h"

namespace pf {

// Counts the animations started inside one transaction or one view animation, and calls its
// handler once the last of them has stopped (finished: every one of them ran to its end). The
// handler waits at least until close(), so animations added later in the same block still count.
class CompletionGroup {
public:
    using Handler = std::function<void(bool finished)>;
    explicit CompletionGroup(Handler handler) : handler_(std::move(handler)) {}

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    void animationAdded() { ++pending_; }
    void animationStopped(bool finished);
    // No more animations join; fires now when none is pending.
    void close();
    bool isFired() const { return fired_; }

private:
    void fireIfDone();

    Handler handler_;
    int pending_ = 0;
    bool allFinished_ = true;
    bool closed_ = false;
    bool fired_ = false;
};

// Batches of layer changes on the main thread. Transactions nest; outside any explicit one the
// settings have their defaults. A setting made inside a transaction lasts until its commit.
// Layer changes are shown at the next frame whatever the transaction, so commit only ends the
// settings' scope and arms the completion handler.
class Transaction {
public:
    static void begin();
    // Ends the innermost transaction; committing without one is a programming error
    // (std::logic_error).
    static void commit();

    // Whether property changes start implicit animations (actions).
    static bool disableActions();
    static void setDisableActions(bool disable);
    // The duration and pace of implicit animations: 0.25 s and the default curve unless set.
    static double animationDuration();
    static void setAnimationDuration(double seconds);
    static TimingFunction animationTimingFunction();
    static void setAnimationTimingFunction(std::optional<TimingFunction> function);
    // Called once every animation added during the innermost transaction has stopped (at once at
    // commit when none was added). Setting it outside a transaction does nothing.
    static void setCompletionBlock(std::function<void()> block);

    // The group that animations added now belong to: the innermost open view animation or
    // transaction with a completion handler, if any.
    static std::shared_ptr<CompletionGroup> currentCompletionGroup();
    // View animations open their own groups around their blocks.
    static void pushCompletionGroup(std::shared_ptr<CompletionGroup> group);
    static void popCompletionGroup();
};

}  // namespace pf
