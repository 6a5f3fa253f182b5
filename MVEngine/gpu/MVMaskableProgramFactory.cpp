/*
 * Turns an ordinary fragment shader into a masked one by editing its text before MVProgram links
 * it; the vertex source passes through unchanged. The edits are made on a copy of the source:
 * sampler declarations go in near the top, then the mixing code near the end. Both edits find
 * their place by scanning text, not by parsing GLSL, so they depend on how the source is laid out.
 */
#include "MVEngine/gpu/MVMaskableProgramFactory.h"

#include <string_view>

#include "MVEngine/gpu/MVProgram.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVStringWithFormat.h"

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Conditionals such as "#if" are not in the list, so they end the scan for the insert location
// like ordinary code.
bool isDirective(std::string_view line) {
    for (std::string_view directive : {"#version", "#extension", "#define", "#pragma"})
        if (startsWith(line, directive)) return true;
    return false;
}

}  // namespace

std::shared_ptr<MVProgram> MVMaskableProgramFactory::programWithSources(const std::string& vertexSource,
                                                                        const std::string& fragmentSource) const {
    return MVProgram::programWithSources(vertexSource, addMaskingToFragmentSource(fragmentSource));
}

std::string MVMaskableProgramFactory::addMaskingToFragmentSource(const std::string& source) const {
    std::string masked = source;
    // Both samplers go in at the same location, since a declaration ends the scan, so the mask's
    // line lands above the input's.
    if (!inputColorVariableName_) addSamplerForUniformName(kMVMaskableProgramInputUniformName, masked);
    addSamplerForUniformName(kMVMaskableProgramMaskUniformName, masked);
    addMixingToFragmentSource(masked);
    return masked;
}

std::size_t MVMaskableProgramFactory::uniformInsertLocationForFragmentSource(const std::string& source) {
    std::size_t location = 0;
    std::size_t start = 0;
    while (start < source.size()) {
        std::size_t end = source.find('\n', start);
        std::size_t next = end == std::string::npos ? source.size() : end + 1;
        std::string_view line(source.data() + start, (end == std::string::npos ? source.size() : end) - start);
        std::size_t indent = line.find_first_not_of(" \t\r");
        std::string_view content = indent == std::string_view::npos ? std::string_view() : line.substr(indent);
        // For "#version 100\n\nvoid main" the first line moves the location to 13, the blank line
        // leaves it there, and "void" ends the scan.
        if (isDirective(content))
            location = next;
        else if (!content.empty() && !startsWith(content, "//"))
            break;
        start = next;
    }
    return location;
}

void MVMaskableProgramFactory::addSamplerForUniformName(const std::string& name, std::string& source) const {
    std::size_t location = uniformInsertLocationForFragmentSource(source);
    // A source that ends in a directive without a line break gets one, so the declaration starts a line.
    if (location == source.size() && location > 0 && source.back() != '\n') {
        source += '\n';
        ++location;
    }
    source.insert(location, MVStringWithFormat("uniform sampler2D %s;\n", name.c_str()));
}

void MVMaskableProgramFactory::addMixingToFragmentSource(std::string& source) const {
    // The last brace has to be the one that closes main; an early return in main would skip the
    // mixing.
    std::size_t brace = source.rfind('}');
    MVAssert(brace != std::string::npos, "'}' not found in shader");
    source.insert(brace, mixingCode());
}

std::string MVMaskableProgramFactory::mixingCode() const {
    const char* mask = kMVMaskableProgramMaskUniformName;
    // The mask weighs the shader's own result: at 0 the input shows, at 1 gl_FragColor stays. With
    // input 0.8, result 0.4 and mask 0.25 the output is 0.7.
    std::string code =
        MVStringWithFormat("mediump float %sColor = texture2D(%s, %s).r;\n", mask, mask, samplingVaryingName_.c_str());
    code += "\n";
    // A named variable must still be in scope at the end of main and be a vec4, as mix() needs
    // both colours of one type.
    if (inputColorVariableName_) {
        code += MVStringWithFormat("gl_FragColor = mix(%s, gl_FragColor, %sColor);\n", inputColorVariableName_->c_str(),
                                   mask);
    } else {
        const char* input = kMVMaskableProgramInputUniformName;
        code +=
            MVStringWithFormat("lowp vec4 %sColor = texture2D(%s, %s);\n", input, input, samplingVaryingName_.c_str());
        code += "\n";
        code += MVStringWithFormat("gl_FragColor = mix(%sColor, gl_FragColor, %sColor);\n", input, mask);
    }
    return code;
}
