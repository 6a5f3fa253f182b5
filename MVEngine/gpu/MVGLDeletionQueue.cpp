#include "MVEngine/gpu/MVGLDeletionQueue.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLTexturePool.h"
#include "platform/graphics/GLSharegroup.h"

namespace {

struct PendingObject {
    MVGLObjectType type;
    std::uintptr_t name;
};

// The pending objects of one owner (a share group or a context). The owner is held weakly and
// compared on use, so a list left by an owner that has gone never applies to a new owner at the
// same address.
struct PendingList {
    std::weak_ptr<void> owner;
    std::vector<PendingObject> objects;
};

struct Queues {
    std::mutex lock;
    std::map<const void*, PendingList> lists;
    // Objects waiting anywhere; lets the common case (nothing waits) skip the lock.
    std::atomic<std::size_t> waiting{0};
};

Queues& queues() {
    static Queues* instance = new Queues();  // never destroyed: released objects may outlive statics
    return *instance;
}

void deleteNow(const PendingObject& object, MVGLContext& context) {
    auto name = static_cast<GLuint>(object.name);
    switch (object.type) {
        case MVGLObjectType::Texture:
            glDeleteTextures(1, &name);
            break;
        case MVGLObjectType::Buffer:
            glDeleteBuffers(1, &name);
            break;
        case MVGLObjectType::Renderbuffer:
            glDeleteRenderbuffers(1, &name);
            break;
        case MVGLObjectType::Program:
            glDeleteProgram(name);
            break;
        case MVGLObjectType::Sampler:
            glDeleteSamplers(1, &name);
            break;
        case MVGLObjectType::Sync: {
            auto sync = reinterpret_cast<GLsync>(object.name);
            if (glIsSync(sync)) glDeleteSync(sync);
            break;
        }
        case MVGLObjectType::Framebuffer:
            glDeleteFramebuffers(1, &name);
            break;
        case MVGLObjectType::VertexArray:
            context.executeForOpenGLES2([&] { MVGLExtensionFunctions::shared().deleteVertexArraysOES(1, &name); },
                                        [&] { glDeleteVertexArrays(1, &name); });
            break;
    }
}

void enqueue(const std::shared_ptr<void>& owner, const PendingObject& object) {
    Queues& q = queues();
    std::lock_guard guard(q.lock);
    PendingList& list = q.lists[owner.get()];
    if (list.owner.lock() != owner) {
        q.waiting -= list.objects.size();
        list.objects.clear();
        list.owner = owner;
    }
    list.objects.push_back(object);
    ++q.waiting;
}

// Takes the pending objects of the owner, dropping a stale list at its address.
std::vector<PendingObject> take(const std::shared_ptr<void>& owner) {
    Queues& q = queues();
    std::lock_guard guard(q.lock);
    auto it = q.lists.find(owner.get());
    if (it == q.lists.end()) return {};
    std::vector<PendingObject> objects;
    q.waiting -= it->second.objects.size();
    if (it->second.owner.lock() == owner) objects = std::move(it->second.objects);
    q.lists.erase(it);
    // Lists of owners that have gone are dropped along the way.
    for (auto stale = q.lists.begin(); stale != q.lists.end();) {
        if (stale->second.owner.expired()) {
            q.waiting -= stale->second.objects.size();
            stale = q.lists.erase(stale);
        } else {
            ++stale;
        }
    }
    return objects;
}

}  // namespace

void MVGLDeletionQueue::releaseShared(MVGLObjectType type, std::uintptr_t name,
                                      const std::weak_ptr<pf::GLSharegroup>& sharegroup) {
    if (name == 0) return;
    auto group = sharegroup.lock();
    if (!group) return;
    auto context = MVGLContext::currentContext();
    if (context && context->sharegroup() == group) {
        // A large texture may wait in its group's pool for the next texture like it instead.
        if (type == MVGLObjectType::Texture && MVGLTexturePool::parkOffered(static_cast<unsigned>(name))) return;
        deleteNow({type, name}, *context);
        return;
    }
    enqueue(group, {type, name});
}

void MVGLDeletionQueue::releaseOwned(MVGLObjectType type, unsigned name, const std::weak_ptr<MVGLContext>& context) {
    if (name == 0) return;
    auto owner = context.lock();
    if (!owner) return;
    auto current = MVGLContext::currentContext();
    if (current == owner) {
        deleteNow({type, name}, *owner);
        return;
    }
    enqueue(owner, {type, name});
}

void MVGLDeletionQueue::deletePendingObjectsOfCurrentContext() {
    if (queues().waiting.load() == 0) return;
    auto context = MVGLContext::currentContext();
    if (!context) return;
    for (const PendingObject& object : take(context->sharegroup())) deleteNow(object, *context);
    for (const PendingObject& object : take(context)) deleteNow(object, *context);
}

std::size_t MVGLDeletionQueue::pendingCount(const std::shared_ptr<pf::GLSharegroup>& sharegroup) {
    Queues& q = queues();
    std::lock_guard guard(q.lock);
    auto it = q.lists.find(sharegroup.get());
    return it == q.lists.end() || it->second.owner.lock() != sharegroup ? 0 : it->second.objects.size();
}

std::size_t MVGLDeletionQueue::pendingCount(const std::shared_ptr<MVGLContext>& context) {
    Queues& q = queues();
    std::lock_guard guard(q.lock);
    auto it = q.lists.find(context.get());
    return it == q.lists.end() || it->second.owner.lock() != context ? 0 : it->second.objects.size();
}
