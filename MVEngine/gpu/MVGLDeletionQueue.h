#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pf {
class GLSharegroup;
}
class MVGLContext;

// The kinds of GL object the engine owns. Textures, buffers, renderbuffers, programs, samplers and
// sync objects are shared by every context of a share group; framebuffers and vertex arrays belong
// to the one context that made them.
enum class MVGLObjectType { Texture, Buffer, Renderbuffer, Program, Sampler, Sync, Framebuffer, VertexArray };

// The one lifetime rule for GL objects: an object remembers its share group (or, for the kinds
// that are not shared, its context). Released where that group (context) is current, it is
// deleted at once; released anywhere else (another group's context, or a thread without a
// context), it waits on the group's (context's) list of pending deletions, which is emptied the
// next time a context of the group (the context itself) is made current. A list whose group or
// context has gone is dropped: the group took its objects with it.
//
// A name alone never says which object it is: names are handed out per share group, so deleting
// by name in whatever context is current would delete another group's object of the same name.
class MVGLDeletionQueue {
public:
    // A shared object; `name` is the GL name (or, for a sync object, its handle).
    static void releaseShared(MVGLObjectType type, std::uintptr_t name,
                              const std::weak_ptr<pf::GLSharegroup>& sharegroup);
    // An object of one context.
    static void releaseOwned(MVGLObjectType type, unsigned name, const std::weak_ptr<MVGLContext>& context);
    // Deletes what waits for the calling thread's current context and its group.
    static void deletePendingObjectsOfCurrentContext();
    // Objects waiting for the group or for the context.
    static std::size_t pendingCount(const std::shared_ptr<pf::GLSharegroup>& sharegroup);
    static std::size_t pendingCount(const std::shared_ptr<MVGLContext>& context);
};
