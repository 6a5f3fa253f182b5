#include "MVEngine/gpu/MVContextLoan.h"

#include <exception>
#include <set>
#include <string>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"

struct MVContextLoan::State {
    std::mutex lock;
    std::condition_variable finishedCondition;
    bool started = false;
    bool cancelled = false;
    bool finished = false;
    pf::Status status;
};

namespace {

std::mutex& lentContextsLock() {
    static std::mutex lock;
    return lock;
}

std::set<const MVGLContext*>& lentContexts() {
    static std::set<const MVGLContext*> contexts;
    return contexts;
}

void setLent(const MVGLContext& context, bool lent) {
    std::lock_guard<std::mutex> guard(lentContextsLock());
    if (lent)
        lentContexts().insert(&context);
    else
        lentContexts().erase(&context);
}

pf::Error lentWorkFailed(const std::string& cause) {
    return pf::Error("MVContextLoan", 1, "The work on the lent context failed: " + cause);
}

}  // namespace

std::shared_ptr<MVContextLoan> MVContextLoan::lend(const std::shared_ptr<MVGPUQueue>& queue, Work work,
                                                   Completion completion) {
    MVParameterAssert(queue && work);
    auto context = MVGLContext::currentContext();
    MVAssert(context != nullptr, "Only a current context can be lent");
    std::shared_ptr<MVContextLoan> loan(new MVContextLoan());
    loan->state_ = std::make_shared<State>();
    loan->context_ = context;
    loan->completion_ = std::move(completion);
    // The owner's thread keeps a context of the sharegroup, for whatever it makes meanwhile (its
    // other layers, textures); the lent one is released from it here, before the queue takes it.
    loan->standIn_ = MVGLContext::make(context->sharegroup());
    setLent(*context, true);
    MVGLContext::setCurrentContext(loan->standIn_);
    loan->outstanding_ = true;
    loan->lent_ = true;

    const std::weak_ptr<MVContextLoan> weakLoan = loan;
    auto state = loan->state_;
    queue->runAsync([state, context, weakLoan, work = std::move(work)] {
        {
            std::lock_guard<std::mutex> guard(state->lock);
            if (state->cancelled) return;
            state->started = true;
        }
        pf::Status status;
        try {
            MVGLContext::setCurrentContext(context);
            work();
            // Every command of the work has run before the owner sees its result.
            MVGLSync::insert()->clientWait();
        } catch (const std::exception& exception) {
            // The lent work runs on another thread: its failure comes back as a status.
            status = lentWorkFailed(exception.what());
        } catch (...) {
            status = lentWorkFailed("an unknown exception");
        }
        try {
            // Released here, so that the owner's thread can make it current again.
            MVGLContext::setCurrentContext(nullptr);
        } catch (const std::exception& exception) {  // releasing the context runs on that thread too: nothing escapes
            MVLogError("Releasing a lent context failed: %s", exception.what());
        }
        {
            std::lock_guard<std::mutex> guard(state->lock);
            state->status = std::move(status);
            state->finished = true;
        }
        state->finishedCondition.notify_all();
        // Back to the owner's thread, whatever the queue's completion queue is.
        pf::DispatchQueue::main()->async([weakLoan] {
            if (auto loan = weakLoan.lock()) loan->finish();
        });
    });
    return loan;
}

bool MVContextLoan::isContextLent(const MVGLContext& context) {
    std::lock_guard<std::mutex> guard(lentContextsLock());
    return lentContexts().count(&context) > 0;
}

bool MVContextLoan::isAnyContextLent() {
    std::lock_guard<std::mutex> guard(lentContextsLock());
    return !lentContexts().empty();
}

MVContextLoan::~MVContextLoan() {
    drain();
}

void MVContextLoan::drain() {
    if (!outstanding_) return;
    outstanding_ = false;
    completion_ = nullptr;
    if (!lent_) return;
    {
        std::unique_lock<std::mutex> guard(state_->lock);
        if (!state_->started)
            state_->cancelled = true;
        else
            state_->finishedCondition.wait(guard, [&] { return state_->finished; });
    }
    takeBack();
}

void MVContextLoan::waitUntilFinished() {
    if (!lent_) return;
    {
        std::unique_lock<std::mutex> guard(state_->lock);
        state_->finishedCondition.wait(guard, [&] { return state_->finished; });
    }
    takeBack();
}

void MVContextLoan::takeBack() {
    lent_ = false;
    MVGLContext::setCurrentContext(context_);
    setLent(*context_, false);
    standIn_.reset();
    pf::NotificationCenter::defaultCenter()->post(MVGLContextReturnedNotification, context_);
}

void MVContextLoan::finish() {
    if (!outstanding_) return;
    pf::Status status;
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        // The completion is queued after the block has run; a cancelled block never queues one.
        if (!state_->finished) return;
        status = state_->status;
    }
    outstanding_ = false;
    if (lent_) takeBack();
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) completion(status);
}
