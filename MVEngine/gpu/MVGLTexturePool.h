#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class MVGLSync;
class MVGLPixelFormat;

// The storage of large GL textures that went away, kept per share group for the next texture of
// the same size, pixel format and levels. Allocating a full-size texture costs far more than
// filling one: the driver hands out fresh memory that the system faults in page by page. Pooled
// storage still holds its last user's pixels, so its contents are defined before anything reads
// them: a texture whose every texel is about to be replaced (a copy, a full upload) takes it as it
// is; any other new texture takes it cleared to transparent black, as fresh storage comes. The
// pool keeps at most `capacity` textures and `capacityBytes` of storage per group, newest handed
// out first; the oldest make room, storage reserved for a coming texture (reserve) only once no
// other is left, and one dropped is deleted in its own share group like any released texture. A
// group that goes away takes its textures with it.
class MVGLTexturePool {
public:
    // What a kept texture's storage is: level 0's size, the pixel format's value and the levels.
    struct Key {
        int width = 0;
        int height = 0;
        std::uint64_t pixelFormat = 0;
        int maxMipmapLevel = 0;
        bool operator==(const Key&) const = default;
    };
    // Smaller storage is cheap to allocate and is not kept.
    static constexpr std::size_t minimumBytes = std::size_t{1} << 20;
    // A few photo-sized working textures (the output, an auxiliary, a copy) and their mask.
    static constexpr std::size_t capacity = 8;
    static constexpr std::size_t capacityBytes = std::size_t{256} << 20;
    // The reservations kept per group (a photo's texture and its mask's); an older one is kept as
    // any other storage.
    static constexpr std::size_t reservedCapacity = 2;

    // Keeps the texture `name` of the current context's share group. `pendingUses` are the fences
    // behind its last uses from other contexts (empty ones are skipped); a fence behind this
    // context's commands is added, so that whoever takes the texture writes after every earlier
    // use of it. False, and nothing kept, without a current context or for storage below the
    // minimum: the caller then releases the texture itself.
    static bool park(unsigned name, const Key& key, std::size_t bytes,
                     std::vector<std::shared_ptr<MVGLSync>> pendingUses);
    // Offers the storage of the texture `name`, which is about to be released on this thread:
    // while the offer lives, the release keeps the texture in the pool instead of deleting it,
    // when the texture's group is the current one (the deletion queue asks parkOffered()).
    class Offer {
    public:
        Offer(unsigned name, const Key& key, std::size_t bytes, std::vector<std::shared_ptr<MVGLSync>> pendingUses);
        ~Offer();
        Offer(const Offer&) = delete;
        Offer& operator=(const Offer&) = delete;
    };
    // For the deletion queue, about to delete the texture `name` of the current context's group:
    // true when an offer of this thread kept it instead.
    static bool parkOffered(unsigned name);

    // A kept texture of the current share group with the key, kept by a context of the current
    // context's version (whose internal formats it has), or 0. Storage whose earlier uses by other
    // contexts have not all completed is not handed out. The texture is bound nowhere, its
    // contents are undefined, and the current context waits on the GPU for its earlier uses.
    static unsigned take(const Key& key);
    // take(), then the storage's level 0 cleared to transparent black in the current context, for
    // a texture that is not about to be overwritten whole. 0 when nothing is kept under the key.
    static unsigned takeCleared(const Key& key);
    // Allocates level-0 storage of the size and pixel format in the current context and keeps it,
    // unless the group keeps such storage already, then waits until that context has made it: a
    // texture made afterwards in another context of the group takes it without the driver
    // allocating and zeroing the memory on that context's thread (a full-size photo texture costs
    // a few hundred milliseconds there on a software renderer). Run on a background context, ahead
    // of the texture. The storage, or that of the key kept already, is then the last the group
    // drops to make room, until a texture takes it or later reservations outnumber
    // reservedCapacity: a screen that goes, releasing more textures than the pool keeps, leaves
    // it for the next. False when nothing was made (no current context, storage too small,
    // already kept).
    static bool reserve(int width, int height, const MVGLPixelFormat& pixelFormat);
    // The textures the current context's share group keeps.
    static std::size_t parkedCount();
    // Of those, the ones reserved for a coming texture.
    static std::size_t reservedCount();
    // Deletes every texture the current context's share group keeps.
    static void purge();

private:
    static bool parkInGroup(unsigned name, const Key& key, std::size_t bytes,
                            std::vector<std::shared_ptr<MVGLSync>> pendingUses, bool reserved);
};
