/*
 * Keeps a per-thread stack of frames that scopes animation settings and completion groups. begin
 * and commit push and pop transaction frames, while view animations push and pop frames that carry
 * only a group, and the two kinds must be closed in strict reverse order. A setting is read from
 * the innermost transaction that has one and otherwise gets its default; the current group comes
 * from the nearest frame of either kind that holds one.
 */
#include "platform/ui/render/Transaction.h"

#include <stdexcept>
#include <vector>

namespace pf {

void CompletionGroup::animationStopped(bool finished) {
    if (pending_ > 0) --pending_;
    allFinished_ = allFinished_ && finished;
    fireIfDone();
}

void CompletionGroup::close() {
    closed_ = true;
    fireIfDone();
}

// Both close and animationStopped end here, so whichever happens last fires the handler.
void CompletionGroup::fireIfDone() {
    if (fired_ || !closed_ || pending_ > 0) return;
    fired_ = true;
    if (handler_) {
        // fired_ is already set and the handler moved out, so a handler that calls back into the
        // group stops at the guard above, and its captures are released after the call.
        auto handler = std::move(handler_);
        handler(allFinished_);
    }
}

namespace {

struct Frame {
    std::optional<bool> disableActions;
    std::optional<double> duration;
    // The outer optional says whether this frame set a curve; an empty inner one is an explicit
    // choice of the default curve and hides a curve set by an outer transaction.
    std::optional<std::optional<TimingFunction>> timing;
    std::shared_ptr<CompletionGroup> group;  // made when a completion block is set
    bool isTransaction;                      // false: a group pushed by a view animation
};

thread_local std::vector<Frame> tStack;

template <class T, class F>
T lookup(F field, T fallback) {
    for (auto it = tStack.rbegin(); it != tStack.rend(); ++it)
        if (it->isTransaction && ((*it).*field)) return *((*it).*field);
    return fallback;
}

Frame* innermostTransaction() {
    for (auto it = tStack.rbegin(); it != tStack.rend(); ++it)
        if (it->isTransaction) return &*it;
    return nullptr;
}

}  // namespace

void Transaction::begin() {
    tStack.push_back(Frame{{}, {}, {}, nullptr, true});
}

void Transaction::commit() {
    if (tStack.empty() || !tStack.back().isTransaction)
        throw std::logic_error("Transaction::commit without a matching begin");
    // The frame is popped before close, because the handler may run right there and must see the
    // enclosing settings.
    auto group = std::move(tStack.back().group);
    tStack.pop_back();
    if (group) group->close();
}

bool Transaction::disableActions() {
    return lookup(&Frame::disableActions, false);
}

void Transaction::setDisableActions(bool disable) {
    if (Frame* f = innermostTransaction()) f->disableActions = disable;
}

double Transaction::animationDuration() {
    return lookup(&Frame::duration, 0.25);
}

void Transaction::setAnimationDuration(double seconds) {
    if (Frame* f = innermostTransaction()) f->duration = seconds;
}

TimingFunction Transaction::animationTimingFunction() {
    auto f = lookup(&Frame::timing, std::optional<TimingFunction>());
    return f ? *f : TimingFunction::named(TimingFunction::Name::Default);
}

void Transaction::setAnimationTimingFunction(std::optional<TimingFunction> function) {
    if (Frame* f = innermostTransaction()) f->timing = std::optional<std::optional<TimingFunction>>(function);
}

void Transaction::setCompletionBlock(std::function<void()> block) {
    Frame* f = innermostTransaction();
    if (!f) return;
    auto handler = [block = std::move(block)](bool) {
        if (block) block();
    };
    if (f->group)
        f->group->setHandler(std::move(handler));
    else
        f->group = std::make_shared<CompletionGroup>(std::move(handler));
}

std::shared_ptr<CompletionGroup> Transaction::currentCompletionGroup() {
    for (auto it = tStack.rbegin(); it != tStack.rend(); ++it)
        if (it->group) return it->group;
    return nullptr;
}

void Transaction::pushCompletionGroup(std::shared_ptr<CompletionGroup> group) {
    tStack.push_back(Frame{{}, {}, {}, std::move(group), false});
}

void Transaction::popCompletionGroup() {
    if (tStack.empty() || tStack.back().isTransaction)
        throw std::logic_error("Transaction::popCompletionGroup without a matching push");
    tStack.pop_back();
}

}  // namespace pf
