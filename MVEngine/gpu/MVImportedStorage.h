#pragma once

#include <cstddef>
#include <opencv2/core/types.hpp>

#include "MVEngine/gpu/MVGLPixelFormat.h"

// Level-0 storage of a large texture, allocated in a context of a share group of its own and
// brought into the current context's group through an EGL image. The software renderer holds a
// share group's texture lock while it allocates and zeroes a texture's memory (tens of
// milliseconds for a 4096-pixel square), and every draw of the group waits for that lock: a
// full-size texture made on the GPU queue's thread held the window's frames up for as long.
// Allocated in another group, only that group's lock is held; the texture's group takes the
// finished storage in a moment.
//
// The storage contexts are the process's own, one per OpenGL ES version (so that the internal
// formats are those of the texture's context), each in a group of its own; one is current only
// inside a call, on one thread at a time. Its source texture is deleted there, in its own group, as
// soon as the image is made, and the image is destroyed as soon as the texture has taken it: the
// storage is then the texture's alone and goes with it, deleted (or pooled) in the texture's group
// like any other.
class MVImportedStorage {
public:
    // Smaller storage is quick to allocate where it is used.
    static constexpr std::size_t minimumBytes = std::size_t{4} << 20;

    // Whether level-0 storage of `bytes` for a texture of the current context is to come from
    // outside its group: storage of at least minimumBytes, asked for off the main thread (what
    // the main thread allocates holds up its frames whichever group makes it), when the way is
    // available and on.
    static bool isWorthwhile(std::size_t bytes);
    // Gives level 0 of the texture `name` of the current context storage of the size and pixel
    // format, allocated outside the current share group; its contents are those of fresh storage.
    // The texture's parameters and the context's bindings stay as they were. False, and the
    // texture unchanged, when the way is not available or a step failed (logged): the caller then
    // allocates the storage itself.
    static bool allocate(unsigned name, cv::Size size, MVGLPixelFormat pixelFormat);
    // allocate() when storage of the size and format is worth bringing in; false otherwise, and
    // the caller allocates the storage itself.
    static bool allocateIfWorthwhile(unsigned name, cv::Size size, MVGLPixelFormat pixelFormat);
    // Whether the display makes images of textures and the current context takes them as storage.
    static bool isAvailable();
    // The storage brought in so far by the process.
    static std::size_t importedCount();
    // Turns the way off or on again for the process (it is on), for a test of the storage made
    // where it is used.
    static void setEnabled(bool enabled);
};
