#pragma once

#include <set>
#include <string>

#include "MVEngine/gpu/MVBasicProgramFactory.h"

// Builds the program as the basic factory does and demands that it has the given uniforms
// (active ones: a uniform the shaders declare but never read is dropped by the linker).
class MVVerifierProgramFactory : public MVBasicProgramFactory {
public:
    explicit MVVerifierProgramFactory(std::set<std::string> uniforms = {}) : uniforms_(std::move(uniforms)) {}

    std::shared_ptr<MVProgram> programWithSources(const std::string& vertexSource,
                                                  const std::string& fragmentSource) const override;

    const std::set<std::string>& uniforms() const { return uniforms_; }
    void setUniforms(std::set<std::string> uniforms) { uniforms_ = std::move(uniforms); }

private:
    std::set<std::string> uniforms_;
};
