#pragma once

#include <functional>
#include <memory>

#include "MVEngine/gpu/MVTexture.h"

namespace pf {
class GLSharegroup;
}

// A GL sampler object (OpenGL ES 3): sampling parameters of its own that replace those of the
// texture bound on the unit it is bound to. It lets a context sample a texture with parameters of
// its choosing while the texture's own parameters stay as they are, for example a texture another
// context of the share group keeps setting meanwhile. Samplers are shared by the contexts of a
// share group and deleted in it.
class MVSampler {
public:
    // Made with the current context; `wrap` is GL's wrap mode for both axes.
    static std::shared_ptr<MVSampler> make(MVTextureInterpolation minFilter, MVTextureInterpolation magFilter,
                                           unsigned wrap);
    ~MVSampler();
    MVSampler(const MVSampler&) = delete;
    MVSampler& operator=(const MVSampler&) = delete;

    // Runs the block with the texture named `texture` bound on texture unit `unit` (0 for the
    // first) and sampled through this sampler. The active unit, the unit's texture and its sampler
    // are as before afterwards, also when the block throws.
    void sampleTextureNamed(unsigned texture, unsigned unit, const std::function<void()>& block) const;
    unsigned name() const { return name_; }

private:
    MVSampler() = default;

    unsigned name_ = 0;
    std::weak_ptr<pf::GLSharegroup> sharegroup_;
};
