#pragma once

#include <memory>

#include "platform/foundation/Result.h"
#include "platform/runtime/Object.h"

namespace pf {

// The group of GL contexts that share textures, buffers, programs and sync objects. Every
// context holds its group, and the group holds a context of its own that is never made current,
// so that the shared objects live as long as the group does and a new context can join it even
// after every other member has gone.
class GLSharegroup : public Object {
public:
    ~GLSharegroup() override;

    // A new, empty group.
    static Result<std::shared_ptr<GLSharegroup>> make();

    // The EGL context that new members name as the one they share with.
    void* shareHandle() const { return root_; }

    std::string description() const override;

private:
    explicit GLSharegroup(void* root) : root_(root) {}
    void* root_;
};

}  // namespace pf
