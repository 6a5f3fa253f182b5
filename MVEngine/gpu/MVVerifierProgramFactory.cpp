/*
 * Delegates the build to the basic factory, then looks up each required uniform in the finished
 * program and asserts on the first one missing; an empty set demands nothing.
 */
#include "MVEngine/gpu/MVVerifierProgramFactory.h"

#include "MVEngine/gpu/MVProgram.h"
#include "MVKit/MVAssert.h"

std::shared_ptr<MVProgram> MVVerifierProgramFactory::programWithSources(const std::string& vertexSource,
                                                                        const std::string& fragmentSource) const {
    auto program = MVBasicProgramFactory::programWithSources(vertexSource, fragmentSource);
    for (const std::string& uniform : uniforms_)
        MVParameterAssert(program->containsUniform(uniform), "Program must contain the uniform '%s'", uniform.c_str());
    return program;
}
