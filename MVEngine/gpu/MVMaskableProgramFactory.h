#pragma once

#include <optional>
#include <string>

#include "MVEngine/gpu/MVProgramFactory.h"

// The uniforms that the maskable factory adds: the mask, whose red channel is the blend weight,
// and the unprocessed input (added only when the shader does not hold the input colour itself).
inline constexpr const char* kMVMaskableProgramMaskUniformName = "_mask";
inline constexpr const char* kMVMaskableProgramInputUniformName = "_input";

// Builds programs whose fragment shader blends its result with the unprocessed input through a
// mask: gl_FragColor = mix(input, gl_FragColor, mask.r), sampled at the varying
// samplingVaryingName. The input is the shader's own variable inputColorVariableName when one is
// named, else the texture "_input".
class MVMaskableProgramFactory : public MVProgramFactory {
public:
    explicit MVMaskableProgramFactory(std::optional<std::string> inputColorVariableName = std::nullopt)
        : inputColorVariableName_(std::move(inputColorVariableName)) {}

    std::shared_ptr<MVProgram> programWithSources(const std::string& vertexSource,
                                                  const std::string& fragmentSource) const override;
    std::shared_ptr<MVProgramFactory> copy() const override { return std::make_shared<MVMaskableProgramFactory>(*this); }

    const std::optional<std::string>& inputColorVariableName() const { return inputColorVariableName_; }
    const std::string& samplingVaryingName() const { return samplingVaryingName_; }
    void setSamplingVaryingName(std::string name) { samplingVaryingName_ = std::move(name); }

    // The rewrite: sampler declarations after the leading directive lines, the blend before the
    // last "}" (the end of main). A source without "}" fails an assertion.
    std::string addMaskingToFragmentSource(const std::string& source) const;
    // Just past the last directive line (#version, #extension, #define, #pragma) of the source's
    // leading lines, where blank and comment lines may stand between them; 0 when it has none.
    static std::size_t uniformInsertLocationForFragmentSource(const std::string& source);

private:
    void addSamplerForUniformName(const std::string& name, std::string& source) const;
    void addMixingToFragmentSource(std::string& source) const;
    std::string mixingCode() const;

    std::optional<std::string> inputColorVariableName_;
    std::string samplingVaryingName_ = "vTexcoord";
};
