/*
 * Makes GL sampler objects and lends one to a texture unit for the length of a block. make() sets
 * the filters and wrap mode once; sampleTextureNamed() records the unit's bindings, swaps in the
 * texture and sampler, and puts the old ones back from a guard's destructor.
 */
#include "MVEngine/gpu/MVSampler.h"

#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLDeletionQueue.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVKit/MVAssert.h"

std::shared_ptr<MVSampler> MVSampler::make(MVTextureInterpolation minFilter, MVTextureInterpolation magFilter,
                                           unsigned wrap) {
    auto context = MVGLContext::currentContext();
    MVAssert(context, "A sampler needs a current context");
    std::shared_ptr<MVSampler> sampler(new MVSampler());
    GLuint name = 0;
    glGenSamplers(1, &name);
    MVGLCheck("Sampler creation failed");
    sampler->name_ = name;
    sampler->sharegroup_ = context->sharegroup();
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));
    return sampler;
}

MVSampler::~MVSampler() {
    if (name_ != 0) MVGLDeletionQueue::releaseShared(MVGLObjectType::Sampler, name_, sharegroup_);
}

void MVSampler::sampleTextureNamed(unsigned texture, unsigned unit, const std::function<void()>& block) const {
    MVParameterAssert(block);
    struct Restore {
        GLint activeUnit = GL_TEXTURE0, texture = 0, sampler = 0;
        GLuint unit;
        explicit Restore(GLuint unit) : unit(unit) {
            glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
            // GL answers the two binding queries below for the active unit, so the unit is
            // switched first, after the caller's active unit has been saved.
            glActiveTexture(GL_TEXTURE0 + unit);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
            glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        }
        ~Restore() {
            // The block may have left another unit active, and glBindTexture acts on the active
            // one. The caller's unit therefore comes back last.
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindSampler(unit, static_cast<GLuint>(sampler));
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
            glActiveTexture(static_cast<GLenum>(activeUnit));
        }
    } restore(unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Takes the plain index, such as 2, where glActiveTexture takes GL_TEXTURE0 + 2.
    glBindSampler(unit, name_);
    block();
}
