/*
 * Each attachment keeps a weak list of the pools to notify when its GL object goes.
 */
#include "MVEngine/gpu/MVFboAttachment.h"

#include "MVEngine/gpu/MVFboPool.h"

void MVFboWritableAttachment::addFramebufferPool(const std::shared_ptr<MVFboPool>& pool) {
    std::lock_guard guard(poolsLock_);
    std::erase_if(pools_,
                  [&](const std::weak_ptr<MVFboPool>& known) { return known.expired() || known.lock() == pool; });
    pools_.push_back(pool);
}

void MVFboWritableAttachment::forgetPooledFramebuffers() {
    std::vector<std::weak_ptr<MVFboPool>> pools;
    {
        std::lock_guard guard(poolsLock_);
        // The list is taken out under the lock and walked after it, so forgetAttachment() locks a
        // pool without this lock held.
        pools.swap(pools_);
    }
    for (const auto& weakPool : pools)
        if (auto pool = weakPool.lock()) pool->forgetAttachment(attachmentType(), name());
}
