#include "MVEngine/gpu/MVGLTexturePool.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLDeletionQueue.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVGLPixelFormat.h"
#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVGLTexture.h"

namespace {

struct MVGLTexturePoolEntry {
    std::weak_ptr<pf::GLSharegroup> sharegroup;
    MVGLTexturePool::Key key;
    unsigned version = 0;
    unsigned name = 0;
    std::size_t bytes = 0;
    std::vector<std::shared_ptr<MVGLSync>> uses;
    // Kept for the next texture of its key (MVGLTexturePool::reserve): others make room first.
    bool reserved = false;
};

// Textures are released on any thread; the pool is shared by all of them.
// Never destroyed: textures may still go away while the program exits.
std::mutex& texturePoolLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<MVGLTexturePoolEntry>& texturePoolEntries() {
    static auto* entries = new std::vector<MVGLTexturePoolEntry>;
    return *entries;
}

std::shared_ptr<pf::GLSharegroup> currentTexturePoolGroup() {
    auto context = MVGLContext::currentContext();
    return context ? context->sharegroup() : nullptr;
}

unsigned currentTexturePoolVersion() {
    auto context = MVGLContext::currentContext();
    return context ? context->version() : 0;
}

// Entries of groups that went away name nothing any more: their group deleted them.
void dropTexturePoolOrphans(std::vector<MVGLTexturePoolEntry>& entries) {
    std::erase_if(entries, [](const MVGLTexturePoolEntry& entry) { return entry.sharegroup.expired(); });
}

// Drops the group's oldest entries until it keeps no more than the pool's capacity: ordinary entries
// first, reserved ones only when those alone are too many.
std::vector<MVGLTexturePoolEntry> makeTexturePoolRoom(std::vector<MVGLTexturePoolEntry>& entries,
                                                      const std::shared_ptr<pf::GLSharegroup>& group) {
    std::size_t kept = 0, keptBytes = 0;
    for (const auto& entry : entries)
        if (entry.sharegroup.lock() == group) {
            ++kept;
            keptBytes += entry.bytes;
        }
    std::vector<MVGLTexturePoolEntry> dropped;
    for (const bool reserved : {false, true})
        for (auto it = entries.begin();
             (kept > MVGLTexturePool::capacity || keptBytes > MVGLTexturePool::capacityBytes) && it != entries.end();) {
            if (it->reserved != reserved || it->sharegroup.lock() != group) {
                ++it;
                continue;
            }
            --kept;
            keptBytes -= it->bytes;
            dropped.push_back(std::move(*it));
            it = entries.erase(it);
        }
    return dropped;
}

// Marks the entry reserved; the group's oldest reservation beyond the few kept becomes an
// ordinary entry again.
void reserveTexturePoolEntry(std::vector<MVGLTexturePoolEntry>& entries, MVGLTexturePoolEntry& entry) {
    entry.reserved = true;
    std::size_t reservations = 0;
    const auto group = entry.sharegroup.lock();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->reserved && it->sharegroup.lock() == group && ++reservations > MVGLTexturePool::reservedCapacity)
            it->reserved = false;
}

void releaseTexturePoolEntries(std::vector<MVGLTexturePoolEntry>&& entries) {
    for (auto& entry : entries) MVGLDeletionQueue::releaseShared(MVGLObjectType::Texture, entry.name, entry.sharegroup);
}

// Storage dropped to make room, deleted on the group's GPU queue when the caller is another thread
// of the group: freeing a photo-sized texture's memory costs its thread milliseconds, and a screen
// that goes releases more textures at once on the main thread than the pool keeps. What the queue
// does not get to (a failed or dropped block) is released wherever the holder goes.
struct MVGLTexturePoolDropped {
    std::vector<MVGLTexturePoolEntry> entries;
    ~MVGLTexturePoolDropped() { releaseTexturePoolEntries(std::move(entries)); }
};

void releaseDroppedTexturePoolEntries(std::vector<MVGLTexturePoolEntry>&& entries) {
    if (entries.empty()) return;
    if (auto queue = MVGPUQueue::injectedQueueForCurrentSharegroup()) {
        auto dropped = std::make_shared<MVGLTexturePoolDropped>();
        dropped->entries = std::move(entries);
        queue->runAsync([dropped] { releaseTexturePoolEntries(std::exchange(dropped->entries, {})); });
        return;
    }
    releaseTexturePoolEntries(std::move(entries));
}

struct MVGLTexturePoolOffer {
    bool active = false;
    unsigned name = 0;
    MVGLTexturePool::Key key;
    std::size_t bytes = 0;
    std::vector<std::shared_ptr<MVGLSync>> uses;
};

thread_local MVGLTexturePoolOffer texturePoolOffer;

}  // namespace

MVGLTexturePool::Offer::Offer(unsigned name, const Key& key, std::size_t bytes,
                              std::vector<std::shared_ptr<MVGLSync>> pendingUses) {
    texturePoolOffer = MVGLTexturePoolOffer{true, name, key, bytes, std::move(pendingUses)};
}

MVGLTexturePool::Offer::~Offer() {
    texturePoolOffer = MVGLTexturePoolOffer{};
}

bool MVGLTexturePool::parkOffered(unsigned name) {
    if (!texturePoolOffer.active || texturePoolOffer.name != name) return false;
    // Taken out first: parking may release another texture, which must be deleted.
    MVGLTexturePoolOffer offer = std::move(texturePoolOffer);
    texturePoolOffer = MVGLTexturePoolOffer{};
    return park(offer.name, offer.key, offer.bytes, std::move(offer.uses));
}

bool MVGLTexturePool::park(unsigned name, const Key& key, std::size_t bytes,
                           std::vector<std::shared_ptr<MVGLSync>> pendingUses) {
    return parkInGroup(name, key, bytes, std::move(pendingUses), false);
}

bool MVGLTexturePool::parkInGroup(unsigned name, const Key& key, std::size_t bytes,
                                  std::vector<std::shared_ptr<MVGLSync>> pendingUses, bool reserved) {
    auto group = currentTexturePoolGroup();
    if (!group || name == 0 || bytes < minimumBytes) return false;
    std::erase(pendingUses, nullptr);
    pendingUses.push_back(MVGLSync::insert());
    MVGLTexturePoolEntry entry{group, key, currentTexturePoolVersion(), name, bytes, std::move(pendingUses)};
    std::vector<MVGLTexturePoolEntry> dropped;
    {
        std::lock_guard guard(texturePoolLock());
        auto& entries = texturePoolEntries();
        dropTexturePoolOrphans(entries);
        entries.push_back(std::move(entry));
        if (reserved) reserveTexturePoolEntry(entries, entries.back());
        // The oldest of the group make room (the newest, just parked, stays when it alone fits).
        dropped = makeTexturePoolRoom(entries, group);
    }
    // Deleted outside the lock: the deletion queue takes locks of its own.
    releaseDroppedTexturePoolEntries(std::move(dropped));
    return true;
}

unsigned MVGLTexturePool::take(const Key& key) {
    auto group = currentTexturePoolGroup();
    if (!group) return 0;
    MVGLTexturePoolEntry found;
    {
        std::lock_guard guard(texturePoolLock());
        auto& entries = texturePoolEntries();
        dropTexturePoolOrphans(entries);
        const unsigned version = currentTexturePoolVersion();
        // Storage whose last uses by another context have not all completed is left for later:
        // a wait on the GPU does not order two contexts everywhere (llvmpipe rasterizes each
        // context's flushed commands on threads of its own, and a fence not yet flushed orders
        // nothing), and this context's writes could land before the other's earlier reads.
        const auto usesDone = [](const MVGLTexturePoolEntry& entry) {
            return std::all_of(entry.uses.begin(), entry.uses.end(), [](const std::shared_ptr<MVGLSync>& use) {
                return use->insertedByCurrentContext() || use->isSignaled();
            });
        };
        auto it = std::find_if(entries.rbegin(), entries.rend(), [&](const MVGLTexturePoolEntry& entry) {
            return entry.key == key && entry.version == version && entry.sharegroup.lock() == group && usesDone(entry);
        });
        if (it == entries.rend()) return 0;
        found = std::move(*it);
        entries.erase(std::next(it).base());
    }
    for (const auto& use : found.uses) use->waitOnGPU();
    return found.name;
}

unsigned MVGLTexturePool::takeCleared(const Key& key) {
    const unsigned name = take(key);
    if (name == 0) return 0;
    auto context = MVGLContext::currentContext();
    bool complete = false;
    // A framebuffer of its own, made and deleted here in the current context: the storage is no
    // texture object's yet, so the context's framebuffer pool has no entry for it.
    context->executeAndPreserveState([&](MVGLContext& current) {
        GLint previousFramebuffer = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (complete) {
            glViewport(0, 0, key.width, key.height);
            current.setScissorTestEnabled(false);
            current.setColorMask({true, true, true, true});
            current.clearWithColor(MVVector4{0, 0, 0, 0});
        }
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
        glDeleteFramebuffers(1, &framebuffer);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    });
    if (complete) return name;
    // Storage that cannot be cleared here is not handed out: the caller allocates anew.
    MVGLDeletionQueue::releaseShared(MVGLObjectType::Texture, name, context->sharegroup());
    return 0;
}

bool MVGLTexturePool::reserve(int width, int height, const MVGLPixelFormat& pixelFormat) {
    auto context = MVGLContext::currentContext();
    if (!context || width <= 0 || height <= 0) return false;
    const Key key{width, height, pixelFormat.value(), 0};
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * pixelFormat.bytesPerPixel();
    if (bytes < minimumBytes) return false;
    auto group = context->sharegroup();
    {
        // Storage kept already is what the next texture of the key takes: it stays for it.
        std::lock_guard guard(texturePoolLock());
        auto& entries = texturePoolEntries();
        auto kept = std::find_if(entries.rbegin(), entries.rend(), [&](const MVGLTexturePoolEntry& entry) {
            return entry.key == key && entry.version == context->version() && entry.sharegroup.lock() == group;
        });
        if (kept != entries.rend()) {
            reserveTexturePoolEntry(entries, *kept);
            return false;
        }
    }
    // Only this allocation's error counts below.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    MVGLTexture::allocateStorageOfTextureNamedUnchecked(name, cv::Size(width, height), pixelFormat);
    if (glGetError() != GL_NO_ERROR || !parkInGroup(name, key, bytes, {}, true)) {
        MVGLDeletionQueue::releaseShared(MVGLObjectType::Texture, name, group);
        return false;
    }
    // Made before this returns: the pool hands storage to another context only once its fences
    // have signalled.
    MVGLSync::insert()->clientWait();
    return true;
}

std::size_t MVGLTexturePool::parkedCount() {
    auto group = currentTexturePoolGroup();
    if (!group) return 0;
    std::lock_guard guard(texturePoolLock());
    return static_cast<std::size_t>(
        std::count_if(texturePoolEntries().begin(), texturePoolEntries().end(),
                      [&](const MVGLTexturePoolEntry& entry) { return entry.sharegroup.lock() == group; }));
}

std::size_t MVGLTexturePool::reservedCount() {
    auto group = currentTexturePoolGroup();
    if (!group) return 0;
    std::lock_guard guard(texturePoolLock());
    return static_cast<std::size_t>(
        std::count_if(texturePoolEntries().begin(), texturePoolEntries().end(), [&](const MVGLTexturePoolEntry& entry) {
            return entry.reserved && entry.sharegroup.lock() == group;
        }));
}

void MVGLTexturePool::purge() {
    auto group = currentTexturePoolGroup();
    if (!group) return;
    std::vector<MVGLTexturePoolEntry> dropped;
    {
        std::lock_guard guard(texturePoolLock());
        auto& entries = texturePoolEntries();
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->sharegroup.lock() == group) {
                dropped.push_back(std::move(*it));
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
    }
    releaseTexturePoolEntries(std::move(dropped));
}
