/*
 * Compiles one GL shader during construction and tracks the single program it is attached to.
 * boundProgram_ decides whether attaching and detaching do anything; it is a plain pointer that
 * detach() follows, so the program has to outlive the attachment.
 */
#include "MVEngine/gpu/MVShader.h"

#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVKit/MVLogger.h"

MVShader::MVShader(unsigned type, const std::string& source) : type_(type) {
    compileSource(source);
}

MVShader::~MVShader() {
    // GL only marks an attached shader for deletion, so detaching first lets the delete take
    // effect.
    detach();
    if (name_) glDeleteShader(name_);
}

void MVShader::compileSource(const std::string& source) {
    name_ = glCreateShader(type_);
    MVGLCheck("Shader creation failed");
    const char* text = source.c_str();
    glShaderSource(name_, 1, &text, nullptr);
    glCompileShader(name_);
    GLint status = 0;
    glGetShaderiv(name_, GL_COMPILE_STATUS, &status);
    if (!status) {
        // The reason names the stage and the whole source; the compiler's log goes to the log
        // beside it, which is what a developer reads first.
        GLint length = 0;
        glGetShaderiv(name_, GL_INFO_LOG_LENGTH, &length);
        // GL's length counts the terminating null and is 0 when there is no log; the buffer then
        // still has one byte.
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetShaderInfoLog(name_, length, nullptr, log.data());
        MVLogError("Shader compiler output: %s", log.c_str());
        MVGLException::raise(kMVGLShaderCompilationFailedException, "Failed compiling shader: type: %d, source: %s",
                             static_cast<int>(type_), source.c_str());
    }
}

void MVShader::attachToProgram(MVProgram& program) {
    if (boundProgram_) return;
    glAttachShader(program.name(), name_);
    boundProgram_ = &program;
}

void MVShader::detach() {
    if (!boundProgram_) return;
    glDetachShader(boundProgram_->name(), name_);
    boundProgram_ = nullptr;
}

void MVShader::attachToProgramAndExecute(MVProgram& program, const std::function<void()>& block) {
    // An existing attachment belongs to whoever made it, so it stays in place after the block,
    // even when it is to a program other than the one passed.
    if (boundProgram_) {
        if (block) block();
        return;
    }
    attachToProgram(program);
    try {
        if (block) block();
    } catch (...) {  // detaches the shader, then passes the exception on
        detach();
        throw;
    }
    detach();
}
